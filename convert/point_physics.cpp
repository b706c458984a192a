#include "convert/point_physics.h"

double wavelength_of_energy(double kev) {
  // hc in keV·Å.
  return 12.398419843320026 / kev;
}

point_physics::point_physics(double wavelength, axis_unit from)
    : k_(wavelength * 0.07957747154594776),  // 1/(4π)
      k_inv_(1.0 / k_),
      q_divisor_(from == axis_unit::q_nm ? 10.0 : 1.0) {}

double rescale_sums::scale() const {
  double divisor = corrected_ >= 0 && corrected_ <= 1e-100 ? 1e-100 : corrected_;
  return input_ / divisor;
}

#include "convert/point_physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// 2θ from the Bragg relation written out here on its own: λ = 2d sin θ, Q = 2π/d.
TEST(point_physics_test, two_theta_and_the_jacobian) {
  const double pi = std::acos(-1.0);
  struct {
    double wavelength;
    axis_unit from;
    double q;  // in the unit `from` names
    double q_per_angstrom;
  } cases[] = {
      {1.5406, axis_unit::q_A, 2.0, 2.0},
      {1.5406, axis_unit::q_nm, 20.0, 2.0},
      {0.7107, axis_unit::q_A, 8.5, 8.5},
      {1.5406, axis_unit::q_A, 0.0, 0.0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.q);
    const point_physics physics(row.wavelength, row.from);
    double theta = physics.theta(row.q);
    double expected = std::asin(row.q_per_angstrom * row.wavelength / (4 * pi));
    EXPECT_NEAR(theta, expected, 1e-15);
    EXPECT_NEAR(point_physics::two_theta_deg(theta), 2 * expected * 180 / pi, 1e-12);
    EXPECT_NEAR(physics.jacobian(theta), 4 * pi / row.wavelength * std::cos(expected), 1e-12);
  }
  // Q in 1/nm is Q/10 in 1/Å, to the bit.
  const point_physics per_angstrom(1.5406, axis_unit::q_A);
  const point_physics per_nm(1.5406, axis_unit::q_nm);
  EXPECT_EQ(per_nm.theta(37.0), per_angstrom.theta(3.7));
  // Beyond 4π/λ there is no angle.
  EXPECT_TRUE(std::isnan(per_angstrom.theta(4 * pi / 1.5406 * 1.001)));
}

TEST(point_physics_test, wavelength_of_an_energy) {
  EXPECT_NEAR(wavelength_of_energy(8.04778), 1.5406, 1e-4);  // Cu Kα1
  EXPECT_NEAR(wavelength_of_energy(12.398419843320026), 1.0, 1e-15);
}

// The scale keeps Σ|I| over the points that have an angle and a finite corrected intensity; any
// other point counts nowhere.
TEST(point_physics_test, rescale_sums) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  rescale_sums sums;
  sums.add(10.0, 4.0, 2.0);
  sums.add(20.0, -6.0, -3.0);
  sums.add(nan, 1000.0, nan);
  sums.add(15.0, nan, nan);
  sums.add(16.0, inf, inf);
  sums.add(17.0, 1e308, -inf);  // finite as read, overflowed by the correction
  EXPECT_DOUBLE_EQ(sums.scale(), 2.0);
  // Nothing corrected to divide by: a tiny divisor instead of a division by zero.
  rescale_sums zero;
  zero.add(10.0, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(zero.scale(), 1e100);
  EXPECT_DOUBLE_EQ(rescale_sums().scale(), 0.0);
}

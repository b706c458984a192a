#include "convert/axis_unit.h"

#include "core/sstring.h"

namespace {

struct named_unit {
  const char* name;
  axis_unit unit;
};

constexpr named_unit units[] = {
    {"q_A^-1", axis_unit::q_A},
    {"q_nm^-1", axis_unit::q_nm},
    {"2th_deg", axis_unit::two_theta_deg},
    {"2th_rad", axis_unit::two_theta_rad},
    {"d_A", axis_unit::d_A},
};

}  // namespace

bool axis_unit_of_name(const char* name, axis_unit& unit) {
  for (const named_unit& u : units)
    if (c_str_equal(name, u.name)) {
      unit = u.unit;
      return true;
    }
  return false;
}

const char* axis_unit_name(axis_unit unit) {
  for (const named_unit& u : units)
    if (u.unit == unit) return u.name;
  return "";
}

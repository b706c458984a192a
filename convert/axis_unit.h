#pragma once
// The units of a pattern's axis that a conversion reads and writes, under the names that the
// reduction programs of this field write in their column lines ("q_A^-1", "2th_deg", ...).

enum class axis_unit { q_A, q_nm, two_theta_deg, two_theta_rad, d_A };

// The unit a name stands for; false for a name that is none of these.
bool axis_unit_of_name(const char* name, axis_unit& unit);
// The name of a unit, as axis_unit_of_name reads it.
const char* axis_unit_name(axis_unit unit);

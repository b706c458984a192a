#pragma once
// How long the OpenMP run time's idle threads spin before they sleep: between the steps of one
// file (reading, cutting, the sums, the lines) the team is idle for a moment many times over,
// and the run time's own default spins every idle thread for milliseconds each time.

namespace platform {

// A short spin is chosen before the run time reads its settings, where the system allows that,
// and only when the environment sets neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT: a user's own
// setting stays as it is. True when that short spin is in force.
bool idle_spin_chosen();

}  // namespace platform

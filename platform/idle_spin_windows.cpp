#include "platform/idle_spin.h"

namespace platform {

// The run time's library is started before anything of the program runs: its settings are the
// environment's.
bool idle_spin_chosen() { return false; }

}  // namespace platform

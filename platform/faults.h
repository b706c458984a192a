#pragma once
// Shared by both implementations of file_system.h: the counters of the fault seam.

#include "platform/file_system.h"

namespace platform {
// True when this call of the kind is to fail.
bool fault_due(io_call call);
}  // namespace platform

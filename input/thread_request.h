#pragma once
// The thread count that maxnumthreads.txt in the current directory asks for.

#include <cstdint>

// Its leading digits (at most nine) after comments and white space; 0 when the file is missing
// or starts otherwise. Raises (except_3*) what reading it raises.
int32_t requested_thread_count();

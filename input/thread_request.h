#pragma once
// The thread count that maxnumthreads.txt in the current directory asks for.

#include <cstdint>

// Its leading digits (at most nine) after comments and white space; 0 when the file is missing
// or starts otherwise. A raised error while reading it is shown on the console and gives 0.
int32_t requested_thread_count();

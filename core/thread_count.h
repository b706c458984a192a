#pragma once
// How many OpenMP threads the process allows. The first call decides, honouring an optional
// maxnumthreads.txt in the current directory, cut to the OpenMP maximum; it then switches on
// dynamic team sizes and lowers the default team to one thread. Later calls return the cache.

#include <cstdint>

int32_t thread_count();

// The count that maxnumthreads.txt asks for: its leading digits (at most nine) after comments
// and white space, 0 when the file is missing or starts otherwise. Supplied by the input layer,
// which can read files.
int32_t requested_thread_count();

#pragma once
// How many OpenMP threads the process allows. Start-up decides once, from the count that
// maxnumthreads.txt asks for, cut to the OpenMP maximum; deciding switches on dynamic team sizes
// and lowers the default team to one thread. thread_count() then returns the decision.

#include <cstdint>

// requested: the count asked for, 0 for none (the OpenMP maximum). Only the first call decides.
int32_t decide_thread_count(int32_t requested);

// The decided count; decides with no request when start-up has not.
int32_t thread_count();

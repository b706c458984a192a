#pragma once
// The columns of a pattern as someone else's arrays: x on the output axis, the intensity, and
// σ where known (nullptr where not). The view owns nothing; the arrays outlive it.

#include <cstdint>

struct pattern_view {
  const double* x = nullptr;
  const double* intensity = nullptr;
  const double* sigma = nullptr;
  int32_t count = 0;
};

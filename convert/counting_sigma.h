#pragma once
// σ of a pattern that brings none, taken as counting statistics: √|I| of the intensity as read,
// carried through the same factor f that makes the written intensity f·I. Only on request: a
// pattern whose values are not counts has no such σ.

#include <cmath>

inline double counting_sigma(double intensity_read, double factor) {
  return std::fabs(factor) * std::sqrt(std::fabs(intensity_read));
}

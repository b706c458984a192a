// The fast number roads against the C library they stand in for: atof_exact must give atof's
// double bit for bit, and the "%-.8g", "%-.9g" and " %-.8g\n" texts must be snprintf's. The
// input is read as text (up to a NUL), and its first eight bytes as a double.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/format_buffers.h"
#include "input/number_text.h"

namespace {

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void check_formats(double value) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%-.8g", value);
  if (std::strcmp(format_g8(value), expected) != 0) __builtin_trap();
  std::snprintf(expected, sizeof expected, "%-.9g", value);
  if (std::strcmp(format_g9(value), expected) != 0) __builtin_trap();
  std::snprintf(expected, sizeof expected, " %-.8g\n", value);
  if (std::strcmp(format_g8_line(value), expected) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double read = atof_exact(text.c_str());
  if (!same_double(read, std::atof(text.c_str()))) __builtin_trap();
  check_formats(read);
  if (size >= sizeof(double)) {
    double raw;
    std::memcpy(&raw, data, sizeof raw);
    check_formats(raw);
  }
  return 0;
}

#include "input/number_text.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

double atof_exact(const char* text) {
  // from_chars reads ordinary decimal tokens as atof does; anything it might read otherwise
  // (a sign other than '-', hexadecimal, inf and nan spellings, leading white space, overflow
  // and underflow) goes to atof itself.
  const char* p = text;
  if (*p == '-') ++p;
  bool plain_start = (*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9');
  if (!plain_start) return std::atof(text);
  double value = 0;
  std::from_chars_result r = std::from_chars(text, text + std::strlen(text), value);
  if (r.ec != std::errc()) return std::atof(text);
  if (*r.ptr == 'x' || *r.ptr == 'X') return std::atof(text);
  return value;
}

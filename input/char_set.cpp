#include "input/char_set.h"

namespace {
char_set from_white_text() {
  char_set s;
  for (const char* p = " \r\t\n"; *p != 0; ++p) s.add(static_cast<unsigned char>(*p));
  return s;
}
}  // namespace

const char_set& white_set() {
  static const char_set set = from_white_text();
  return set;
}

const char_set& token_end_set() {
  static const char_set set = [] {
    char_set s = from_white_text();
    s.bits[0] |= 0x80;
    return s;
  }();
  return set;
}

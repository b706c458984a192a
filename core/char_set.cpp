#include "core/char_set.h"

char_set make_white_set(bool and_nul) {
  char_set s;
  for (const char* p = " \r\t\n"; *p != 0; ++p) s.add(static_cast<unsigned char>(*p));
  if (and_nul) s.bits[0] |= 0x80;
  return s;
}

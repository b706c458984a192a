#include "input/text_in.h"

#include "core/char_set.h"

void sstring_in::skip_white() {
  const char_set& white = white_set();
  while (white.has(static_cast<unsigned char>(text[pos]))) ++pos;
}

void sstring_in::skip_to_end() {
  while (at_end() == 0) ++pos;
}

char next_char(sstring_in& reader) {
  if (reader.at_end()) return 0;
  return reader.text[reader.pos++];
}

void skip_field(sstring_in& reader) {
  const char_set& end = token_end_set();
  while (!end.has(static_cast<unsigned char>(reader.peek()))) ++reader.pos;
}

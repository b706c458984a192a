#pragma once
// The growable text builder: an sstring with a first reservation of 128 bytes and an append
// that doubles the needed size. Scratch text for tokens, lines, file contents and commands. A
// text past the largest 32-bit count fails the process as a failed length check does.

#include <cstdint>

#include "core/sstring.h"

class string_out {
 public:
  sstring text;

  string_out();
  // Deliberately not virtual: builders are destroyed as what they are, never through a base.
  ~string_out() = default;
  string_out(const string_out&) = delete;
  string_out& operator=(const string_out&) = delete;

  // The length of the text without its terminator, not validated.
  virtual int64_t text_length() { return int64_t{text.count} - 1; }
  // Adds the range at the end; chainable.
  string_out& append(str_range r);

  // Hands the text's storage to `target` (containers move builders, never copy them).
  void move_into(string_out& target) { text.move_into(target.text); }
};

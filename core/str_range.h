#pragma once
// A half-open pair of character pointers through which text is passed around. It owns nothing:
// it points into an sstring, a message builder or a literal, and is valid only while that lives.

#include <cstdint>
#include <cstring>

struct str_range {
  const char* begin = nullptr;
  const char* end = nullptr;

  str_range() = default;
  str_range(const char* b, const char* e) : begin(b), end(e) {}
  // A range over a NUL-terminated text, up to its NUL.
  str_range(const char* text)
      : begin(text), end(text + std::strlen(text)) {}  // NOLINT: implicit by design

  // The validated length (see chk_len_3). Not called by the command.
  int32_t length() const;
};

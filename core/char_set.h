#pragma once
// Membership of the 256 byte values in 32 bytes: byte c is a member when bit 0x80 >> (c % 8) of
// byte c / 8 is set. white_set and token_end_set are built once, on first use, and only read.

#include <cstdint>

struct char_set {
  uint8_t bits[32] = {};

  void add(unsigned char c) { bits[c >> 3] |= static_cast<uint8_t>(0x80u >> (c & 7)); }
  bool has(unsigned char c) const { return (bits[c >> 3] & (0x80u >> (c & 7))) != 0; }
};

// The characters of " \r\t\n", and with `and_nul` the NUL too.
char_set make_white_set(bool and_nul);

// Space, carriage return, tab and line feed: the only white space of the system. Inline, so
// that the per-character loops pay only the one-time guard's check, not a call.
inline const char_set& white_set() {
  static const char_set set = make_white_set(false);
  return set;
}
// white_set and NUL: what ends a token or a field.
inline const char_set& token_end_set() {
  static const char_set set = make_white_set(true);
  return set;
}

// The first character at or after p that is not white space (the NUL at the latest).
inline const char* skip_white_text(const char* p) {
  const char_set& white = white_set();
  while (white.has(static_cast<unsigned char>(*p))) ++p;
  return p;
}
// The first member of token_end_set at or after p: where a token that starts at p ends.
inline const char* find_token_end(const char* p) {
  const char_set& end = token_end_set();
  // Every member is at most a space; most token characters are above it.
  for (;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c > ' ') continue;
    if (end.has(c)) return p;
  }
}

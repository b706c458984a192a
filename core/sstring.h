#pragma once
// Owned, NUL-terminated text that never trusts its own length: every measurement (size, range,
// comparison, append) is validated by chk_len_3. Ownership follows capacity: storage is owned
// and freed exactly when capacity is not 0. Empty strings share the one byte of empty_text.

#include <cstdint>

#include "core/check.h"
#include "core/str_range.h"

// The one process-wide, writable NUL byte that every empty string points at. Only NUL is ever
// stored into it.
extern char empty_text[1];

// The storage of an sstring without the text rules: the message builder's text, the writer's
// buffer and the per-thread formatting buffers use it as it is. Fresh: no storage, count 0.
class char_buffer {
 public:
  char* data = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;

  char_buffer() = default;
  char_buffer(const char_buffer& other) { *this = other; }
  ~char_buffer() {
    if (capacity != 0) delete[] data;
  }
  // Exact-size copy: no allocation when the counts agree, exactly the source's count otherwise.
  char_buffer& operator=(const char_buffer& source);

  // count := n, growing to exactly n bytes when needed; old content is dropped on reallocation.
  void set_count(int32_t n) { grow_to(n, false); }
  // As set_count, but old content survives a reallocation.
  void set_count_keep(int32_t n) { grow_to(n, true); }
  // Storage becomes exactly n bytes (none for n <= 0, which also zeroes count).
  void set_capacity(int32_t n, bool keep);
  // One more byte slot at the end, doubling from 8 when full (held to the largest count, past
  // which it fails as a check does); returns its address.
  char* push_back();

  // Hands this buffer's storage to `target` (whose own storage is freed), leaving this one
  // owning nothing. How containers move elements instead of copying them.
  void move_into(char_buffer& target);

 private:
  void grow_to(int32_t n, bool keep);
};

class sstring : public char_buffer {
 public:
  sstring() {
    data = empty_text;
    count = 1;
  }
  sstring(str_range r) : sstring() { assign(r); }          // NOLINT: texts convert implicitly
  sstring(const char* text) : sstring(str_range(text)) {}  // NOLINT
  sstring(const sstring& other) : sstring() { *this = other; }
  sstring& operator=(const sstring& source) {
    char_buffer::operator=(source);
    return *this;
  }

  int32_t size() const;
  str_range range() const;
  // The last character, or the terminator when the text is empty. A library routine the
  // command does not call.
  char* last_char();
  // 1 when the text is r's characters. A library routine the command does not call.
  int equals(str_range r) const;
  void assign(str_range r);
  void append(str_range r);
  // The text as a NUL-terminated string (not validated).
  const char* c_str() const { return data; }
};

int32_t chk_len_3(const sstring& s);
int32_t chk_len_3(const str_range& r);

// 1 when both texts are identical up to and including their terminators.
int c_str_equal(const char* a, const char* b);
// 1 when `text` begins with `start`; an empty start always matches. Not called by the command.
int c_str_starts_with(const char* text, const char* start);

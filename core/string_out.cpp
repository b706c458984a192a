#include "core/string_out.h"

#include <cstdint>
#include <cstring>

#include "core/check.h"

string_out::string_out() {
  text.set_capacity(128, false);
  text.count = 1;
  text.data[0] = 0;
}

string_out& string_out::append(str_range r) {
  if (r.end <= r.begin) return *this;
  int32_t pos = text.size();
  int32_t a = chk_len_3(r);
  int32_t needed = checked_count(int64_t{text.count} + a);
  if (text.capacity < needed) {
    int32_t grown = grown_capacity(2 * int64_t{needed}, needed);
    // Fill the new storage before freeing the old, which the range may point into.
    char* fresh = new char[static_cast<size_t>(grown)];
    std::memcpy(fresh, text.data, static_cast<size_t>(pos));
    std::memcpy(fresh + pos, r.begin, static_cast<size_t>(a));
    if (text.capacity != 0) delete[] text.data;
    text.data = fresh;
    text.capacity = grown;
  } else {
    std::memmove(text.data + pos, r.begin, static_cast<size_t>(a));
  }
  text.count = needed;
  text.data[needed - 1] = 0;
  return *this;
}

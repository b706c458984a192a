// The listing parser over arbitrary text, as list_files hands it the loaded ravelmap.tmp
// (loading has already turned NUL bytes into spaces).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/list_files.h"
#include "core/char_set.h"
#include "core/dyn_array.h"
#include "core/sstring.h"
#include "input/text_in.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == 0) c = ' ';
  sstring_in listing;
  listing.set_text(text.c_str());
  dyn_array<sstring> names;
  parse_listing(listing, names);
  // The whole listing is read, at most one name comes from a line, and a name is one line
  // without its trailing white space.
  if (!listing.at_end()) __builtin_trap();
  int32_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  if (names.count > lines) __builtin_trap();
  const char_set& white = white_set();
  for (int32_t i = 0; i < names.count; ++i) {
    int32_t n = chk_len_3(names[i]);
    if (std::strchr(names[i].data, '\n') != nullptr) __builtin_trap();
    if (n > 0 && white.has(static_cast<unsigned char>(names[i].data[n - 1]))) __builtin_trap();
  }
  return 0;
}

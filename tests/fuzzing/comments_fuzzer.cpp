// Comment removal followed by token reading, as loading and reading a data file do them: the
// text is cleaned of NUL bytes first (loading turns them into spaces), stripped of apostrophe
// and block comments in place, then read token by token to its end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/char_set.h"
#include "core/except_3.h"
#include "input/file_reader.h"
#include "input/text_in.h"
#include "input/tokens.h"

namespace {

void require(bool fact) {
  if (!fact) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string original(reinterpret_cast<const char*>(data), size);
  for (char& c : original)
    if (c == 0) c = ' ';
  std::string text = original;
  try {
    remove_comments(&text[0]);
  } catch (except_3* e) {
    delete e;
    return 0;
  }
  // Comments are only ever blanked out, and every one of them is: no apostrophe and no "/*"
  // is left behind, and the text keeps its length.
  require(text.size() == size && text.find('\0') == std::string::npos);
  for (size_t i = 0; i < size; ++i) require(text[i] == original[i] || text[i] == ' ');
  require(text.find('\'') == std::string::npos && text.find("/*") == std::string::npos);

  sstring_in reader;
  reader.set_text(text.c_str());
  const char_set& end = token_end_set();
  for (;;) {
    int32_t before = reader.pos;
    string_out& token = read_token(reader);
    const int32_t n = chk_len_3(token.text);
    if (n == 0) break;
    // A token is a run of text between white space, and it moves the reader past itself.
    for (int32_t i = 0; i < n; ++i)
      require(!end.has(static_cast<unsigned char>(token.text.data[i])));
    require(reader.pos > before && std::memcmp(text.c_str() + reader.pos - n, token.text.data,
                                               static_cast<size_t>(n)) == 0);
  }
  require(reader.at_end() == 1);
  return 0;
}

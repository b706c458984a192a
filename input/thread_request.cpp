#include "input/thread_request.h"

#include <cctype>
#include <cstdlib>

#include "core/string_out.h"
#include "input/file_reader.h"

int32_t requested_thread_count() {
  string_out path;
  path.append("maxnumthreads.txt");
  str_range name = path.text.range();
  if (!file_exists(name)) return 0;
  file_reader reader(name, open_on_create | load_on_open | strip_comments);
  reader.skip_white();
  char digits[10];
  int32_t n = 0;
  while (n < 9) {
    char c = next_char(reader);
    if (c == 0 || !std::isdigit(static_cast<unsigned char>(c))) break;
    digits[n++] = c;
  }
  digits[n] = 0;
  return std::atoi(digits);
}

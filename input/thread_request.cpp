#include "input/thread_request.h"

#include <cctype>
#include <cstdlib>

#include "core/except_3.h"
#include "core/string_out.h"
#include "input/file_reader.h"
#include "output/text_out.h"

int32_t requested_thread_count() {
  string_out path;
  path.append("maxnumthreads.txt");
  str_range name = path.text.range();
  if (!file_exists(name)) return 0;
  try {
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
  } catch (except_3* e) {
    // Raised before the command starts, with nobody else to catch it: say it and go on with
    // the OpenMP maximum, as for a file without digits.
    current_out().write_text(e->text.data).end_line();
    delete e;
    return 0;
  }
}

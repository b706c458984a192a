// Fails one internal check the way the library meets it, for tests that need the process to
// end: core_check_probe MODE [TRACE_FILE]. Writes "start\n" on the console first, and "after\n"
// if the process is still running after the failing call.
//   nul       a string holding a NUL inside its length, measured by size
//   append    a non-empty range appended to a string holding a NUL
//   negative  a range whose end lies before its begin, measured
//   released  a string whose storage was released, measured
//   logged    one record of its own ("first record"), then as nul
//   full_array  push_back on an array of doubles whose count is the largest there is
//   full_text   push_back on a text whose count is the largest there is
//   parallel  records from four threads, 25 each, and a normal exit

#include <omp.h>

#include <cstdint>
#include <cstring>

#include "core/dyn_array.h"
#include "core/sstring.h"
#include "core/trace_log.h"
#include "output/text_out.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc > 2) trace_log_redirect_for_testing(argv[2]);
  const char* mode = argv[1];
  current_out().write_text("start").end_line();

  sstring text("abcdef");
  if (std::strcmp(mode, "nul") == 0) {
    text.data[2] = 0;
    text.size();
  } else if (std::strcmp(mode, "append") == 0) {
    text.data[5] = 0;
    text.append("x");
  } else if (std::strcmp(mode, "negative") == 0) {
    str_range backwards(text.data + 3, text.data + 1);
    backwards.length();
  } else if (std::strcmp(mode, "released") == 0) {
    text.set_capacity(0, false);
    text.size();
  } else if (std::strcmp(mode, "logged") == 0) {
    trace_log("first record");
    text.data[0] = 0;
    text.range();
  } else if (std::strcmp(mode, "full_array") == 0) {
    // The fields claim the largest count over a small storage: growing must fail before it
    // allocates or touches an element.
    dyn_array<double> values;
    values.push_back(1.0);
    values.capacity = values.count = INT32_MAX;
    values.push_back(2.0);
  } else if (std::strcmp(mode, "full_text") == 0) {
    text.capacity = text.count = INT32_MAX;
    text.push_back();
  } else if (std::strcmp(mode, "parallel") == 0) {
    // Start-up left dynamic team sizes on, which may shrink the team to one thread.
    omp_set_dynamic(0);
#pragma omp parallel num_threads(4)
    for (int i = 0; i < 25; ++i) trace_log("parallel");
    return 0;
  } else {
    return 2;
  }
  current_out().write_text("after").end_line();
  return 0;
}

#include "core/check.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/trace_log.h"

void fail_check(check_failure kind) {
  if (kind == check_failure::negative_length) {
    trace_log("chk_len_3(T & a)  w_len < 0");
  } else {
    trace_log("chk_len_3(T & a)");
    std::cout << "chk_len_3(T & a)" << '\n';
  }
  // The normal exit path, so registered clean-up runs and the console line is flushed.
  std::exit(1);
}

int32_t check_text(const char* p, int64_t w_len) {
  if (w_len < 0 || w_len > INT32_MAX) fail_check(check_failure::negative_length);
  if (w_len > 0 && std::memchr(p, 0, static_cast<size_t>(w_len)) != nullptr)
    fail_check(check_failure::embedded_terminator);
  return static_cast<int32_t>(w_len);
}

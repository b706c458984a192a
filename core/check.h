#pragma once
// Internal consistency checks. A failed check is not an error to be handled: it records one
// trace record, tells the user when a text held a NUL, and ends the process with exit code 1.

#include <cstdint>

enum class check_failure { negative_length, embedded_terminator };

[[noreturn]] void fail_check(check_failure kind);

// Validates a text of w_len bytes at p: a negative length or a NUL among the bytes fails the
// process; otherwise returns w_len. The measuring core behind every chk_len_3.
int32_t check_text(const char* p, int64_t w_len);

// Counts that growth asks for, checked before they can wrap the 32-bit fields (a line of a
// gigabyte doubles past them): a count beyond the largest fails the process as a length out
// of range does. checked_count returns n itself; grown_capacity returns `wanted` (the doubled
// storage) held to the largest count, after checking `needed`, the count that must fit.
inline int32_t checked_count(int64_t n) {
  if (n < 0 || n > INT32_MAX) fail_check(check_failure::negative_length);
  return static_cast<int32_t>(n);
}
inline int32_t grown_capacity(int64_t wanted, int64_t needed) {
  checked_count(needed);
  return static_cast<int32_t>(wanted < INT32_MAX ? wanted : INT32_MAX);
}

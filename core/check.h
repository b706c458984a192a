#pragma once
// Internal consistency checks. A failed check is not an error to be handled: it records one
// trace record, tells the user when a text held a NUL, and ends the process with exit code 1.

#include <cstdint>

enum class check_failure { negative_length, embedded_terminator };

[[noreturn]] void fail_check(check_failure kind);

// Validates a text of w_len bytes at p: a negative length or a NUL among the bytes fails the
// process; otherwise returns w_len. The measuring core behind every chk_len_3.
int32_t check_text(const char* p, int64_t w_len);

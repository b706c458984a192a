#pragma once
// The process-wide, append-only diagnostic trace: numbered, time-stamped one-line records in the
// file "\x8\t0.txt" (x8\t0.txt at the root of the current drive). Safe to call from any thread.

// Appends one record with the message and flushes the file. When the file cannot be created
// the record is dropped; the caller goes on.
void trace_log(const char* message);

// Test seam: the trace goes to `path` instead of the fixed file. Call before the first record.
void trace_log_redirect_for_testing(const char* path);

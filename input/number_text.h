#pragma once
// Numbers read from text exactly as the C library's atof reads them (longest decimal prefix,
// 0 for none), in the "C" locale the command runs in, but without atof's cost on plain tokens.

double atof_exact(const char* text);

// True when the whole of a non-empty text is one number as the C library reads it (leading
// white space not allowed); value := that number. "12.5," or "abc" are not numbers.
bool read_whole_number(const char* text, double& value);

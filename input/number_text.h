#pragma once
// Numbers read from text exactly as the C library's atof reads them (longest decimal prefix,
// 0 for none), in the "C" locale the command runs in, but without atof's cost on plain tokens.

double atof_exact(const char* text);

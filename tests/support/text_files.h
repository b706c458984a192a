#pragma once
// Files and texts as the tests compare them: a file's bytes, and a text's lines.

#include <string>
#include <vector>

// Every byte of the file, as it stands; empty when it cannot be read.
std::string file_bytes(const std::string& path);

// The lines of a text, split at line feeds, a carriage return before the line feed dropped (a
// Windows text file ends its lines so); a last line without a line feed counts too.
std::vector<std::string> lines_of(const std::string& text);

#pragma once
// The directory listing of a file pattern, as the command interpreter's `dir` writes it: the
// one place where the system lists a folder.

namespace platform {

// Writes into `listing_name`, in the current directory, the listing of `pattern` that the
// command interpreter's `dir` gives in its default long format. Windows hands `command_line`
// (dir "PATTERN" >"LISTING") to the interpreter; POSIX writes the same listing itself, without
// a shell. Messages such as "File Not Found" go to standard error.
void write_directory_listing(const char* command_line, const char* pattern,
                             const char* listing_name);

}  // namespace platform

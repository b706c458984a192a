// The command interpreter writes the listing: `dir` in its default long format, redirected by
// the command line itself.

#include <cstdio>
#include <cstdlib>

#include "platform/file_system.h"

namespace platform {

bool create_listing_file(const char* prefix, char* name, int32_t size) {
  if (create_unique_file(prefix, name, size)) return true;
  std::fprintf(stderr, "Access is denied.\n");
  return false;
}

bool write_directory_listing(const char* command_line, const char*, const char*) {
  // Whatever the interpreter leaves in the listing file is read; its result says nothing more.
  (void)std::system(command_line);
  return true;
}

}  // namespace platform

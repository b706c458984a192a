// The command interpreter writes the listing: `dir` in its default long format, redirected by
// the command line itself.

#include "platform/listing.h"

#include <cstdlib>

namespace platform {

void write_directory_listing(const char* command_line, const char*, const char*) {
  // Whatever the interpreter leaves in the listing file is read; its result says nothing more.
  (void)std::system(command_line);
}

}  // namespace platform

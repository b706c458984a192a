// Asks for the current directory and prints what came back, or the text of the raised error.
// With the argument "remove" it first removes its own working directory, so that the question
// has no answer.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/except_3.h"
#include "core/paths.h"
#include "core/sstring.h"
#include "input/file_reader.h"

namespace {

void probe(const char* label, void (*query)(sstring&)) {
  try {
    sstring out;
    query(out);
    std::printf("%s: %s\n", label, out.data);
  } catch (except_3* e) {
    std::printf("%s:%s\n", label, e->text.data);
    delete e;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "remove") == 0) {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec || !std::filesystem::remove(here, ec)) {
      std::fprintf(stderr, "cannot remove the working directory\n");
      return 2;
    }
  }
  probe("current_dir", current_dir);
  probe("current_dir_sep", current_dir_sep);
  // A relative name needs the current directory: no answer means no file.
  std::printf("file_exists: %d\n", file_exists("a.xy"));
  return 0;
}

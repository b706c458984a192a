#include "core/file_handle.h"

#include <cstdio>

#include "core/except_3.h"
#include "core/paths.h"
#include "platform/file_system.h"

file_handle::~file_handle() { file_handle::close(); }

int file_handle::open_named(str_range name_text, int32_t open_flags) {
  set_name(name_text);
  return open(open_flags);
}

int file_handle::open(int32_t open_flags) {
  system_separators(name);
  if (flags & create_new)
    stream = platform::create_new_file(name.data);
  else if (flags & rewrite)
    stream = platform::open_file_to_rewrite(name.data);
  else
    stream = platform::open_file(name.data, mode.data);
  if (stream != nullptr) return 1;
  if (open_flags & raise_on_failure) raise_error("Cannot open file", &name);
  if (open_flags & report_on_failure) {
    // On the console, which is standard output.
    std::fputs("Cannot open file ", stdout);
    std::fputs(name.data, stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

void file_handle::close() {
  if (stream != nullptr && !(flags & borrowed)) {
    platform::close_file(stream);
    stream = nullptr;
  }
}

void file_handle::set_name(str_range name_text) {
  name.assign(name_text);
  strip_quotes(name);
  int32_t n = name.size();
  if (n == 0) {
    current_dir_sep(directory);
  } else if (name.data[0] == '\\' || (n >= 2 && name.data[1] == ':')) {
    dir_part(name, directory);
    end_folder(directory, '\\', false);
  } else {
    sstring part;
    dir_part(name, part);
    current_dir_sep(directory);
    directory.append(part.range());
  }
}

void file_handle::default_mode() {
  if (mode.size() == 0) mode.assign("r");
}

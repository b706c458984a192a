#include "app/list_files.h"

#include "core/char_set.h"
#include "core/paths.h"
#include "input/file_reader.h"
#include "input/tokens.h"
#include "platform/file_system.h"
#include "platform/listing.h"

namespace {
const char* const listing_name = "ravelmap.tmp";
}

void remove_double_quotes(const sstring& pattern, sstring& out) {
  out = pattern;
  int32_t kept = 0;
  for (int32_t i = 0, n = out.size(); i < n; ++i)
    if (out.data[i] != '"') out.data[kept++] = out.data[i];
  out.data[kept] = 0;
  out.count = kept + 1;
}

void listing_command(const sstring& bare_pattern, string_out& command) {
  command.append("dir \"").append(bare_pattern.range()).append("\" >\"");
  command.append(listing_name).append("\"");
}

void parse_listing(sstring_in& listing, dyn_array<sstring>& names) {
  const char_set& white = white_set();
  for (;;) {
    int32_t c = listing.peek();
    if (c == 0) return;
    if (white.has(static_cast<unsigned char>(c))) {
      for (;;) {
        char d = next_char(listing);
        if (d == 0 || d == '\n') break;
      }
      continue;
    }
    for (int field = 0; field < 4; ++field) {
      listing.skip_white();
      skip_field(listing);
    }
    listing.skip_white();
    sstring* name = names.push_back();
    read_line(listing, *name);
    trim_trailing_white(*name);
  }
}

void list_files(const sstring& pattern, dyn_array<sstring>& names, sstring& dir) {
  if (file_exists(listing_name)) platform::remove_file(listing_name);
  sstring bare_pattern;
  remove_double_quotes(pattern, bare_pattern);
  string_out command;
  listing_command(bare_pattern, command);
  platform::write_directory_listing(command.text.data, bare_pattern.data, listing_name);
  // The directory in front of the names is the one that was listed: the bare pattern's.
  sstring stem, ext;
  split_path(bare_pattern, dir, stem, ext);
  file_reader listing(listing_name, open_on_create | load_on_open);
  parse_listing(listing, names);
}

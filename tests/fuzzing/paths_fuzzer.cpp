// The path routines on any text without a NUL, with the facts their callers rely on checked:
// positions inside the text, a directory that ends at the last separator, an extension that
// follows the last dot, and in-place edits that keep the text valid.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/paths.h"
#include "core/sstring.h"

namespace {

bool is_separator(char c) { return c == '/' || c == ':' || c == '\\'; }

void require(bool fact) {
  if (!fact) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  sstring path(bytes.c_str());
  const int32_t n = path.size();

  int32_t s = name_start(path);
  if (n == 0) {
    require(s == no_pos);
  } else {
    require(s >= 0 && s <= n);
    require(s == 0 || is_separator(path.data[s - 1]));
    for (int32_t i = s; i < n; ++i) require(!is_separator(path.data[i]));
  }

  int32_t d = last_dot(path);
  if (d != no_pos) {
    require(d >= 0 && d < n && path.data[d] == '.');
    require(std::strchr(path.data + d + 1, '.') == nullptr);
  } else {
    require(std::strchr(path.data, '.') == nullptr);
  }

  sstring dir_only;
  dir_part(path, dir_only);
  require(dir_only.size() == (s == no_pos ? 0 : s));
  require(std::strncmp(dir_only.data, path.data, static_cast<size_t>(dir_only.size())) == 0);

  sstring dir, name, ext;
  split_path(path, dir, name, ext);
  require(dir.equals(dir_only.range()) == 1);
  require(ext.equals(d == no_pos ? str_range("") : str_range(path.data + d + 1)) == 1);
  require(dir.size() + name.size() <= n);

  sstring changed(path);
  change_ext(changed);
  int32_t m = changed.size();
  require(m >= 3 && std::strcmp(changed.data + m - 3, ".xy") == 0);

  sstring unquoted(path);
  strip_quotes(unquoted);
  int32_t u = chk_len_3(unquoted);
  require(u == n || (n >= 2 && path.data[0] == '"' && (u == n - 1 || u == n - 2)));

  sstring dos(path);
  dos_separators(dos);
  require(chk_len_3(dos) == n && std::strchr(dos.data, '/') == nullptr);
  return 0;
}

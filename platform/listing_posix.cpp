// The directory listing that `dir "PATTERN" > ravelmap.tmp` leaves on Windows, written without
// a shell: the pattern is only ever matched against names, so no character of it can run a
// command or create a file.

#include "platform/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_name.h"

namespace platform {

namespace {

// A listed name. The reading thread writes the name; then one thread (a task of the team, on a
// large folder) writes the fields after it; all are read once the team has ended.
struct entry {
  std::string name;
  std::string lowered;  // the name in the C locale's lower case, for the order
  uint64_t head = 0;    // the order's first key: see set_order_keys
  bool is_dir = false;
  int64_t size = 0;
  time_t mtime = 0;
};

// '*' and '?' only, case-sensitively, as the file system compares names.
bool matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != 0) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

// The names of a smaller folder are looked at on one thread: a team costs more than it saves.
const size_t side_by_side_from = 512;

// Entries in reading order, in batches that never move once handed to a task of the team.
using batch = std::vector<entry>;
using batches = std::vector<std::unique_ptr<batch>>;
const size_t batch_size = 256;

// n with a comma before every group of three digits, right-aligned in `width` columns.
void put_thousands(std::string& out, int64_t n, size_t width) {
  char digits[24];
  size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
  size_t lead = count % 3;
  size_t shown = count + (count - 1) / 3;
  if (shown < width) out.append(width - shown, ' ');
  for (size_t i = 0; i < count; ++i) {
    if (i != 0 && (i + 3 - lead) % 3 == 0) out += ',';
    out += digits[i];
  }
}

std::string thousands(int64_t n) {
  std::string out;
  put_thousands(out, n, 0);
  return out;
}

bool has_control_char(const std::string& name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

// Names that the listing and the file handle would turn into another name: a double quote is
// stripped, a backslash read as a separator, and spaces around the name trimmed.
bool cannot_carry(const std::string& name) {
  return name.find_first_of("\"\\") != std::string::npos || name.front() == ' ' ||
         name.back() == ' ';
}

// The C locale's tolower, which the process keeps, without a call for every letter compared.
int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The head is the first eight bytes of the lowered name read as one number, a shorter name
// padded with zeros (which no name holds): most comparisons end there. "." and ".." take 0 and 1,
// below every other name, whose first byte is never 0.
void set_order_keys(entry& e) {
  e.lowered = e.name;
  for (char& c : e.lowered) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  e.head = 0;
  for (size_t i = 0; i < 8; ++i)
    e.head = e.head << 8 | (i < e.lowered.size() ? static_cast<unsigned char>(e.lowered[i]) : 0u);
  if (e.name == ".") e.head = 0;
  if (e.name == "..") e.head = 1;
}

// NTFS order as dir shows it: "." and ".." first, then case-insensitive, ties in byte order.
// Strings compare their bytes unsigned, a shorter one first where it is the other's start.
bool listing_order(const entry& a, const entry& b) {
  if (a.head != b.head) return a.head < b.head;
  int by_lowered = a.lowered.compare(b.lowered);
  if (by_lowered != 0) return by_lowered < 0;
  return a.name < b.name;
}

// The size, time and kind of a name, looked at from the open folder: no path to build and walk
// again for every name. A link that leads nowhere is shown as itself.
void look_at(int folder, entry& e) {
  struct stat st;
  if (fstatat(folder, e.name.c_str(), &st, 0) == 0 ||
      fstatat(folder, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    e.is_dir = S_ISDIR(st.st_mode);
    e.size = static_cast<int64_t>(st.st_size);
    e.mtime = st.st_mtime;
  }
}

void look_at_batch(int folder, batch& names) {
  for (entry& e : names) {
    set_order_keys(e);
    look_at(folder, e);
  }
}

// The next name of the folder that matches and that the listing can carry; false at the
// folder's end. A name left out is told on standard error, in reading order.
bool read_entry(DIR* d, const std::string& wildcard, entry& e) {
  while (dirent* de = readdir(d)) {
    if (!matches(wildcard.c_str(), de->d_name)) continue;
    e.name = de->d_name;
    if (has_control_char(e.name)) {
      std::fprintf(stderr, "ravelmap: a file name holding a control character is left out\n");
      continue;
    }
    if (cannot_carry(e.name)) {
      std::fprintf(stderr, "ravelmap: a file name that the listing cannot carry is left out: %s\n",
                   e.name.c_str());
      continue;
    }
    return true;
  }
  return false;
}

// Up to `most` more entries into `into`; false when the folder has ended.
bool read_entries(DIR* d, const std::string& wildcard, size_t most, batch& into) {
  entry e;
  while (into.size() < most) {
    if (!read_entry(d, wildcard, e)) return false;
    into.push_back(std::move(e));
  }
  return true;
}

// Every entry of the folder, looked at. Each look is a system call that waits on the file
// system: on a large folder the team looks at one batch while this thread reads the next, and
// each entry gets the same fields whatever the team's size.
void read_folder(DIR* d, const std::string& wildcard, int32_t threads, batches& read) {
  const int folder = dirfd(d);
  read.push_back(std::make_unique<batch>());
  batch& first = *read.back();
  bool more = read_entries(d, wildcard, side_by_side_from, first);
  if (!more || threads <= 1) {
    if (more) read_entries(d, wildcard, SIZE_MAX, first);
    look_at_batch(folder, first);
    return;
  }
  // No exception may leave the team: a failure to allocate is carried out of it.
  std::exception_ptr failed;
#pragma omp parallel num_threads(threads)
#pragma omp single
  {
    batch* handed = &first;
    try {
      for (;;) {
#pragma omp task firstprivate(handed)
        look_at_batch(folder, *handed);
        if (!more) break;
        read.push_back(std::make_unique<batch>());
        handed = read.back().get();
        handed->reserve(batch_size);
        more = read_entries(d, wildcard, batch_size, *handed);
      }
    } catch (...) {
      failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

// The entries in listing order. The heads travel with the pointers, so that most comparisons
// read neither an entry nor its strings.
std::vector<const entry*> sorted_entries(const batches& read) {
  struct keyed {
    uint64_t head;
    const entry* e;
  };
  std::vector<keyed> keys;
  for (const std::unique_ptr<batch>& b : read)
    for (const entry& e : *b) keys.push_back({e.head, &e});
  std::sort(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) {
    return a.head != b.head ? a.head < b.head : listing_order(*a.e, *b.e);
  });
  std::vector<const entry*> order;
  order.reserve(keys.size());
  for (const keyed& k : keys) order.push_back(k.e);
  return order;
}

std::string absolute_folder(const std::string& folder) {
  std::vector<char> buf(4096);
  std::string here = getcwd(buf.data(), buf.size()) != nullptr ? buf.data() : "";
  std::string abs = folder.empty() || folder[0] != '/' ? here + "/" + folder : folder;
  // Tidy "/./" and a trailing "/." so the header reads like a real folder name.
  std::string out;
  size_t i = 0;
  while (i < abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string part = abs.substr(i, j - i);
    if (!part.empty() && part != ".") out += "/" + part;
    i = j + 1;
  }
  return out.empty() ? "/" : out;
}

// printf onto the end of `out`.
template <typename... A>
void appendf(std::string& out, const char* format, A... args) {
  char line[512];
  int n = std::snprintf(line, sizeof line, format, args...);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof line) {
    out.append(line, static_cast<size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::snprintf(big.data(), big.size(), format, args...);
  out.append(big.data(), static_cast<size_t>(n));
}

// The local date and time of an entry as dir shows them ("MM/DD/YYYY  HH:MM AM"). The names of
// a folder written together share their second, so the text of the last second is kept.
class entry_dates {
 public:
  void put(std::string& out, time_t mtime) {
    if (!known || mtime != last) {
      // A time beyond the calendar shows the zero of the fields rather than stray stack bytes.
      struct tm t {};
      localtime_r(&mtime, &t);
      int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
      text.clear();
      appendf(text, "%02d/%02d/%04d  %02d:%02d %s", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, hour,
              t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
      last = mtime;
      known = true;
    }
    out += text;
  }

 private:
  bool known = false;
  time_t last = 0;
  std::string text;
};

void add_entry(std::string& out, entry_dates& dates, const entry& e) {
  dates.put(out, e.mtime);
  if (e.is_dir) {
    out += "    <DIR>          ";
  } else {
    put_thousands(out, e.size, 18);
    out += ' ';
  }
  out += e.name;
  out += '\n';
}

// The entry lines in order, into storage sized once for all of them (and the totals): the text
// of a large folder is not copied again and again as it grows.
void add_entries(std::string& text, const std::vector<const entry*>& order) {
  size_t room = text.size() + 128;
  for (const entry* e : order) room += 41 + e->name.size();
  text.reserve(room);
  entry_dates dates;
  for (const entry* e : order) add_entry(text, dates, *e);
}

// The listing into its file, every byte of it: false when a write or the close failed (a full
// disk, a file-size limit), so that a cut listing is never read as a shorter list.
bool put_listing(const char* listing_name, const std::string& text) {
  FILE* out = open_file(listing_name, "w");
  if (out == nullptr) return false;
  bool ok = write_file(text.data(), text.size(), out) == text.size();
  ok = flush_file(out) == 0 && ok;
  return close_file(out) == 0 && ok;
}

// Lists the pattern into `text`, looking at the names on up to `threads` threads.
void list_pattern(const char* pattern, std::string& text, int32_t threads) {
  std::string pat = posix_name(pattern);
  size_t split = static_cast<size_t>(pattern_folder_length(pattern));
  std::string folder = pat.substr(0, split);
  std::string wildcard = pat.substr(split);
  std::string folder_path = folder.empty() ? "." : folder;

  // A pattern that names a folder lists that folder's entries.
  struct stat st;
  std::string whole = folder + wildcard;
  if (!wildcard.empty() && wildcard.find_first_of("*?") == std::string::npos &&
      stat(whole.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    folder_path = whole;
    folder = whole + "/";
    wildcard = "*";
  }
  if (wildcard.empty()) wildcard = "*";

  text += " Volume in drive / has no label.\n";
  text += " Volume Serial Number is 0000-0000\n";
  DIR* d = opendir(folder_path.c_str());
  if (d == nullptr) {
    std::fprintf(stderr, "The system cannot find the path specified.\n");
    return;
  }
  // The header is one line: a line feed in a folder name would start an entry line.
  std::string shown = absolute_folder(folder_path);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  text += "\n Directory of " + shown + "\n\n";

  batches read;
  try {
    read_folder(d, wildcard, threads, read);
  } catch (...) {
    closedir(d);
    throw;
  }
  closedir(d);

  std::vector<const entry*> order = sorted_entries(read);
  if (order.empty()) {
    std::fprintf(stderr, "File Not Found\n");
    return;
  }
  add_entries(text, order);
  int64_t files = 0, dirs = 0, bytes = 0;
  for (const entry* e : order) {
    if (e->is_dir) {
      ++dirs;
    } else {
      ++files;
      bytes += e->size;
    }
  }
  struct statvfs vfs;
  int64_t free_bytes = statvfs(folder_path.c_str(), &vfs) == 0
                           ? static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)
                           : 0;
  appendf(text, "%16lld File(s) %14s bytes\n", static_cast<long long>(files),
          thousands(bytes).c_str());
  appendf(text, "%16lld Dir(s) %15s bytes free\n", static_cast<long long>(dirs),
          thousands(free_bytes).c_str());
}

}  // namespace

int32_t pattern_folder_length(const char* pattern) {
  int32_t n = 0;
  for (int32_t i = 0; pattern[i] != 0; ++i)
    if (pattern[i] == '\\' || pattern[i] == '/') n = i + 1;
  return n;
}

bool create_listing_file(char* name_template) {
  if (create_unique_file(name_template)) {
    // Readable as the redirection's file was, not only by its owner as a new unique file is.
    mode_t mask = umask(0);
    umask(mask);
    chmod(name_template, 0666 & ~mask);
    return true;
  }
  std::fprintf(stderr, "Access is denied.\n");
  return false;
}

const bool listing_entries_by_shape = false;

bool write_directory_listing(const char*, const char* pattern, const char* listing_name,
                             int32_t threads) {
  std::string text;
  list_pattern(pattern, text, threads);
  return put_listing(listing_name, text);
}

}  // namespace platform

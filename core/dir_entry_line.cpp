#include "core/dir_entry_line.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The number of digits at p, advancing past them.
int digit_run(const char*& p, const char* end) {
  int n = 0;
  while (p != end && is_digit(*p)) {
    ++p;
    ++n;
  }
  return n;
}

// Where the field at p ends: at a blank, a line end or the end of the line.
const char* field_end(const char* p, const char* end) {
  while (p != end && !is_blank(*p) && !is_line_end(*p)) ++p;
  return p;
}

const char* skip_blanks(const char* p, const char* end) {
  while (p != end && is_blank(*p)) ++p;
  return p;
}

// Day, month and year joined by one separator used twice: month/day/year, day.month.year,
// day/month/year or year-month-day, with one- or two-digit days and months.
bool is_date(const char* p, const char* end) {
  int first = digit_run(p, end);
  if (first == 0 || p == end) return false;
  char sep = *p++;
  if (sep != '/' && sep != '.' && sep != '-') return false;
  int second = digit_run(p, end);
  if (second < 1 || second > 2 || p == end || *p++ != sep) return false;
  int third = digit_run(p, end);
  bool day_first = first <= 2 && (third == 4 || third == 2);
  bool year_first = first == 4 && third >= 1 && third <= 2;
  return p == end && (day_first || year_first);
}

// Hours and minutes, `10:43` or `9:05`; a marker written straight after the minutes (`10:43a`)
// belongs to the time.
bool is_time(const char* p, const char* end) {
  int hours = digit_run(p, end);
  if (hours < 1 || hours > 2 || p == end || *p++ != ':') return false;
  if (digit_run(p, end) != 2) return false;
  return p == end || !is_digit(*p);
}

// <DIR>, <JUNCTION>, <SYMLINKD> and their kin.
bool is_folder_marker(const char* p, const char* end) {
  if (end - p < 3 || *p != '<' || end[-1] != '>') return false;
  for (++p; p != end - 1; ++p)
    if (*p < 'A' || *p > 'Z') return false;
  return true;
}

// The length of a thousands separator at p: a comma, a dot, or a no-break space as the console's
// code page or UTF-8 writes it; 0 for anything else. A plain space is handled apart.
int separator_length(const char* p, const char* end) {
  unsigned char c = static_cast<unsigned char>(*p);
  if (c == ',' || c == '.' || c == 0xA0 || c == 0xFF) return 1;
  if (c == 0xC2 && end - p >= 2 && static_cast<unsigned char>(p[1]) == 0xA0) return 2;
  if (c == 0xE2 && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
      static_cast<unsigned char>(p[2]) == 0xAF)
    return 3;
  return 0;
}

// A size at p: digits, in groups of three after the first when separated. Returns where it ends
// (p when there is none). A group after a plain space is taken only where that makes the size
// end in the column where `dir` ends it, 18 places after the field before it (`field_start`),
// so that a name beginning with three digits keeps them.
const char* size_end(const char* field_start, const char* p, const char* end) {
  const char* q = p;
  int first = digit_run(q, end);
  if (first == 0) return p;
  int groups = 0;
  for (;;) {
    int sep = q != end ? separator_length(q, end) : 0;
    if (sep == 0) break;
    const char* group = q + sep;
    if (digit_run(group, end) != 3) return p;
    q = group;
    ++groups;
  }
  if (groups > 0 && first > 3) return p;
  if (q != end && !is_blank(*q) && !is_line_end(*q)) return p;
  const int column = 18;
  if (q - field_start >= column || first > 3) return q;
  for (const char* r = q; r != end && *r == ' ';) {
    const char* group = r + 1;
    if (digit_run(group, end) != 3 || (group != end && !is_blank(*group) && !is_line_end(*group)))
      break;
    if (group - field_start == column) return group;
    r = group;
  }
  return q;
}

}  // namespace

bool dir_entry_name(str_range line, str_range& name) {
  const char* p = line.begin;
  const char* end = line.end;
  const char* f = field_end(p, end);
  if (!is_date(p, f)) return false;
  p = skip_blanks(f, end);
  f = field_end(p, end);
  // Some locales put their marker word before the time.
  if (!is_time(p, f)) {
    if (p == f || is_digit(*p)) return false;
    p = skip_blanks(f, end);
    f = field_end(p, end);
    if (!is_time(p, f)) return false;
  }
  bool marker_seen = false;
  for (;;) {
    const char* field_start = f;
    p = skip_blanks(f, end);
    f = field_end(p, end);
    if (p == f) return false;
    if (is_folder_marker(p, f)) break;
    if (is_digit(*p)) {
      f = size_end(field_start, p, end);
      if (f == p) return false;
      break;
    }
    // AM, PM or a locale's word for them, once.
    if (marker_seen) return false;
    marker_seen = true;
  }
  p = skip_blanks(f, end);
  while (end != p && (is_blank(end[-1]) || is_line_end(end[-1]))) --end;
  if (p == end) return false;
  name = str_range(p, end);
  return true;
}

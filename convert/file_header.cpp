#include "convert/file_header.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/char_set.h"
#include "core/except_3.h"
#include "core/format_buffers.h"
#include "core/general_format.h"
#include "core/sstring.h"
#include "input/file_reader.h"
#include "input/number_text.h"

namespace {

constexpr double kev_angstrom = 12.398419843320026;
// How far a wavelength (or energy) given on the command line may be from the file's.
constexpr double wavelength_tolerance = 5e-4;

bool is_white(char c) { return c == 0 || white_set().has(static_cast<unsigned char>(c)); }

// The values of one line of the cleaned text, and whether each is a number.
int32_t count_values(const char* p, const char* end, bool test, bool& all_numbers) {
  int32_t count = 0;
  all_numbers = true;
  for (;;) {
    while (p < end && is_white(*p)) ++p;
    if (p == end) return count;
    const char* token = p;
    while (p < end && !is_white(*p)) ++p;
    ++count;
    if (test && all_numbers && !whole_number(token, p)) all_numbers = false;
  }
}

// ---- The words of a header line ----

// A header line without the comment marks around its words and the white space after them.
str_range line_body(str_range line) {
  const char* b = line.begin;
  const char* e = line.end;
  while (b < e && (is_white(*b) || *b == '#' || *b == '\'' || *b == '*' || *b == '/')) ++b;
  while (e > b && is_white(e[-1])) --e;
  if (e - b >= 2 && e[-2] == '*' && e[-1] == '/') e -= 2;
  while (e > b && is_white(e[-1])) --e;
  return str_range(b, e);
}

// Brackets and the signs that stand between a name and its value part words as spaces do.
bool breaks_word(char c) {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case ',':
    case ';':
    case ':':
    case '=':
    case '"':
      return true;
    default:
      return is_white(c);
  }
}

void split_words(str_range line, dyn_array<str_range>& words) {
  words.count = 0;
  str_range body = line_body(line);
  const char* p = body.begin;
  for (;;) {
    while (p < body.end && breaks_word(*p)) ++p;
    if (p == body.end) return;
    const char* w = p;
    while (p < body.end && !breaks_word(*p)) ++p;
    words.push_back(str_range(w, p));
  }
}

// A word in lower case, with the spellings of Å (and the ö of Ångström) made one.
std::string folded(str_range w) {
  std::string s;
  for (const char* p = w.begin; p < w.end; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    unsigned char c1 = p + 1 < w.end ? static_cast<unsigned char>(p[1]) : 0;
    if (c >= 'A' && c <= 'Z') {
      s += static_cast<char>(c + ('a' - 'A'));
    } else if (c == 0xC3 && (c1 == 0x85 || c1 == 0xA5)) {
      s += "\xC3\xA5";
      ++p;
    } else if (c == 0xE2 && c1 == 0x84 && p + 2 < w.end && p[2] == '\xAB') {
      s += "\xC3\xA5";  // the angstrom sign
      p += 2;
    } else if (c == 0xC3 && (c1 == 0x96 || c1 == 0xB6)) {
      s += 'o';
      ++p;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

bool ends_with(const std::string& s, const char* tail, std::string& rest) {
  std::string t = tail;
  if (s.size() < t.size() || s.compare(s.size() - t.size(), t.size(), t) != 0) return false;
  rest = s.substr(0, s.size() - t.size());
  return true;
}

enum length_kind { no_length = 0, angstrom = 1, nanometre = 2 };

// The length a word names, as in "Angstroms", "1/nm", "A^-1"; reciprocal := it names its
// inverse (also set by the caller for a word after "inverse"). A lone "a" is a length only as
// an inverse: as a word it is the article.
length_kind length_of(const std::string& word, bool& reciprocal) {
  std::string s = word;
  std::string rest;
  if (s.compare(0, 2, "1/") == 0) {
    s = s.substr(2);
    reciprocal = true;
  }
  for (const char* tail : {"^-1", "**-1", "-1", "\xE2\x81\xBB\xC2\xB9"})
    if (ends_with(s, tail, rest)) {
      s = rest;
      reciprocal = true;
      break;
    }
  for (const char* name :
       {"\xC3\xA5", "angstrom", "angstroms", "\xC3\xA5ngstrom", "\xC3\xA5ngstroms"})
    if (s == name) return angstrom;
  if (s == "a" && reciprocal) return angstrom;
  for (const char* name : {"nm", "nanometre", "nanometres", "nanometer", "nanometers"})
    if (s == name) return nanometre;
  return no_length;
}

// The pyFAI names of a pattern's axis, as its column lines write them.
constexpr const char* column_names[] = {
    "q_A^-1", "q_nm^-1",  "q_m^-1",    "2th_deg", "2th_rad", "d_A",     "d_nm",
    "d_m",    "d*2_A^-2", "d*2_nm^-2", "r_mm",    "r_m",     "chi_deg", "chi_rad",
};

bool is_column_name(str_range w) {
  size_t n = static_cast<size_t>(w.end - w.begin);
  for (const char* name : column_names)
    if (std::strlen(name) == n && std::memcmp(name, w.begin, n) == 0) return true;
  return false;
}

void state_unit(file_header& h, str_range words) {
  h.states_unit = true;
  h.unit_words = words;
  // A whole line may be the statement (GSAS's bank line, Fit2D's axis), NUL bytes and all: a NUL
  // becomes a space, which no unit's name holds.
  std::string name(words.begin, words.end);
  for (char& c : name)
    if (c == 0) c = ' ';
  h.unit_known = axis_unit_of_name(name.c_str(), h.unit);
}

void state_q(file_header& h, length_kind q, str_range words) {
  h.states_unit = true;
  h.unit_known = true;
  h.unit = q == angstrom ? axis_unit::q_A : axis_unit::q_nm;
  h.unit_words = words;
}

// pyFAI's and Dioptas' column line: "q_A^-1  I", "2th_deg I sigma".
bool column_line(const dyn_array<str_range>& words) {
  if (words.count < 2 || !is_column_name(words[0])) return false;
  std::string second = folded(words[1]);
  return second == "i" || second == "intensity";
}

// GSAS's bank line, "BANK 1 1201 1201 CONS 1408.40 8.68 0 0 FXYE": what follows is 2θ in
// centidegrees or a time of flight, never Q.
bool gsas_bank_line(const dyn_array<str_range>& words) {
  if (words.count < 3 || std::string(words[0].begin, words[0].end) != "BANK") return false;
  for (const char* p = words[1].begin; p < words[1].end; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// The length of Q that a line of prose names: "Q in 1/nm", "q (A^-1)", "First column
// represents Q values (Angstroms)". Only a line that names Q, and one length: where the line
// speaks of the wavelength or the energy as well, only an inverse length counts, since a
// plain one may be the wavelength's.
length_kind prose_q(const dyn_array<str_range>& words, str_range& unit_word) {
  bool names_q = false;
  for (int32_t i = 0; i < words.count && !names_q; ++i) {
    // Most lines name no Q: they are passed over without folding their words.
    char c = *words[i].begin;
    if (c != 'q' && c != 'Q') continue;
    std::string w = folded(words[i]);
    names_q = w == "q" || w == "q-value" || w == "q-values";
  }
  if (!names_q) return no_length;
  bool names_wavelength = false;
  for (int32_t i = 0; i < words.count; ++i) {
    std::string w = folded(words[i]);
    if (w.compare(0, 10, "wavelength") == 0 || w == "lambda" || w == "\xCE\xBB" || w == "energy" ||
        w == "kev")
      names_wavelength = true;
  }
  int kinds = 0;
  for (int32_t i = 0; i < words.count; ++i) {
    bool reciprocal = i > 0 && folded(words[i - 1]) == "inverse";
    length_kind k = length_of(folded(words[i]), reciprocal);
    if (k == no_length || (names_wavelength && !reciprocal)) continue;
    kinds |= k;
    unit_word = words[i];
  }
  return kinds == angstrom || kinds == nanometre ? static_cast<length_kind>(kinds) : no_length;
}

// The first byte of a header line that is not white space (lines are never blank).
const char* line_start(str_range line) {
  const char* p = line.begin;
  while (p < line.end && is_white(*p)) ++p;
  return p;
}

bool all_digits(str_range w) {
  if (w.begin == w.end) return false;
  for (const char* p = w.begin; p < w.end; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Fit2D's header: a title, the axis ("Q (Inverse Angstroms)", "2-Theta Angle (Degrees)"), the
// intensity's name, then the count of points alone on the last header line.
bool fit2d_unit(file_header& h) {
  int32_t k = h.lines.count;
  // Fit2D writes no comment marks; a '#' header is another program's.
  if (k < 3 || *line_start(h.lines[k - 1]) == '#' || *line_start(h.lines[k - 3]) == '#')
    return false;
  dyn_array<str_range> words;
  split_words(h.lines[k - 1], words);
  if (words.count != 1 || !all_digits(words[0])) return false;
  str_range axis = line_body(h.lines[k - 3]);
  split_words(axis, words);
  if (words.count == 0) return false;
  if (words.count == 1 && is_column_name(words[0])) {
    state_unit(h, words[0]);
    return true;
  }
  str_range unit_word;
  length_kind q = prose_q(words, unit_word);
  if (q != no_length) {
    state_q(h, q, axis);
    return true;
  }
  // Any other axis with its unit in brackets is stated, and is no Q.
  if (axis.end[-1] != ')') return false;
  bool bracket = false;
  for (const char* p = axis.begin; p < axis.end; ++p) bracket = bracket || *p == '(';
  if (!bracket) return false;
  h.states_unit = true;
  h.unit_words = axis;
  h.unit_known = false;
  std::string first = folded(words[0]);
  if (first.compare(0, 7, "2-theta") == 0 || first.compare(0, 6, "2theta") == 0) {
    for (int32_t i = 1; i < words.count; ++i) {
      std::string w = folded(words[i]);
      if (w == "degrees" || w == "degree") {
        h.unit_known = true;
        h.unit = axis_unit::two_theta_deg;
      } else if (w == "radians" || w == "radian") {
        h.unit_known = true;
        h.unit = axis_unit::two_theta_rad;
      }
    }
  }
  return true;
}

// Å per unit of a wavelength's unit word; 0 for a word that is none.
double angstroms_per(const std::string& unit) {
  if (unit == "m") return 1e10;
  if (unit == "nm") return 10;
  if (unit == "pm") return 0.01;
  bool reciprocal = false;
  if (unit == "a" || length_of(unit, reciprocal) == angstrom) return reciprocal ? 0 : 1;
  return 0;
}

// A line that states the wavelength: its name first, then the number, with its unit in
// brackets before it or after it. The forms read:
//   "Wavelength: 4.066e-11 m" (pyFAI, Dioptas), "Wavelength: 1e-10" (pyFAI: metres, the
//   only unitless form read, and only for a value below 1e-6, which can be no other unit),
//   "wavelength = 0.4066 A", "Wavelength (Angstrom): 0.4066", "lambda: 0.4066 Å",
//   "Wavelength: 0.04066 nm"; "λ" for the name, and pm, are read too.
bool wavelength_line(const dyn_array<str_range>& words, double& angstroms) {
  if (words.count < 2 || words.count > 4) return false;
  char first = *words[0].begin;
  if (first != 'w' && first != 'W' && first != 'l' && first != 'L' && first != '\xCE') return false;
  std::string name = folded(words[0]);
  if (name != "wavelength" && name != "lambda" && name != "\xCE\xBB") return false;
  double scale = 0;
  double value = 0;
  int32_t i = 1;
  if (!read_whole_number(sstring(words[i]).c_str(), value)) {
    scale = angstroms_per(folded(words[i]));
    if (scale == 0 || ++i == words.count) return false;
    if (!read_whole_number(sstring(words[i]).c_str(), value)) return false;
  }
  if (++i < words.count) {
    double after = angstroms_per(folded(words[i]));
    if (after == 0 || (scale != 0 && after != scale) || ++i != words.count) return false;
    scale = after;
  }
  if (!(value > 0) || !std::isfinite(value)) return false;
  if (scale == 0) {
    if (value >= 1e-6) return false;
    scale = 1e10;
  }
  angstroms = value * scale;
  return true;
}

// The header's statements, read in one pass over its lines. The unit: the last pyFAI column
// line (the one nearest the data: a header carried over from another file may hold an older
// one), else Fit2D's axis line, else prose that names one length of Q and no other anywhere.
// The wavelength: the last line that states one.
void read_statements(file_header& h) {
  dyn_array<str_range> words;
  str_range column_word;
  bool column = false;
  str_range bank_line;  // GSAS's, which outweighs every other statement of the unit
  length_kind prose = no_length;
  bool prose_differs = false;
  str_range prose_word;
  for (int32_t i = 0; i < h.lines.count; ++i) {
    split_words(h.lines[i], words);
    if (words.count == 0) continue;
    double angstroms = 0;
    if (gsas_bank_line(words)) {
      bank_line = line_body(h.lines[i]);
    } else if (column_line(words)) {
      column = true;
      column_word = words[0];
    } else if (wavelength_line(words, angstroms) && angstroms > 0 && std::isfinite(angstroms)) {
      h.states_wavelength = true;
      h.wavelength_A = angstroms;
    } else if (!prose_differs) {
      str_range word;
      length_kind q = prose_q(words, word);
      if (q != no_length && prose != no_length && q != prose) prose_differs = true;
      if (q != no_length && prose == no_length) {
        prose = q;
        prose_word = word;
      }
    }
  }
  if (bank_line.begin != nullptr)
    state_unit(h, bank_line);
  else if (column)
    state_unit(h, column_word);
  else if (!fit2d_unit(h) && prose != no_length && !prose_differs)
    state_q(h, prose, prose_word);
}

void reset(file_header& h) {
  h.data_offset = 0;
  h.data_line = 0;
  h.values_per_line = 0;
  h.lines.count = 0;
  h.states_unit = false;
  h.unit_known = false;
  h.unit = axis_unit::q_A;
  h.unit_words = str_range();
  h.states_wavelength = false;
  h.wavelength_A = 0;
  h.changed_line = 0;
  h.changed_count = 0;
}

// ---- Messages ----

std::string number_text(double value) { return format_double("%.6g", value); }

std::string count_text(int32_t n) { return std::to_string(n); }

// The words of a raw line: a NUL among them would end the message there.
std::string words_text(str_range r) {
  std::string s(r.begin, r.end);
  for (char& c : s)
    if (c == 0) c = ' ';
  return s;
}

[[noreturn]] void raise_pieces(std::initializer_list<std::string> pieces) {
  except_3* e = nullptr;
  new_except(e);
  for (const std::string& piece : pieces) add_piece(e, piece.c_str());
  throw e;
}

}  // namespace

void read_file_header(const char* text, int64_t length, int32_t skip_lines, file_header& header,
                      char_buffer* cleaned, const sstring* name) {
  reset(header);
  if (length < 0 || length >= INT32_MAX) raise_error("File too large");
  int32_t n = static_cast<int32_t>(length);
  // The comment rules blank the text in place; the header's own words are read from the text
  // as it stands, so the rules work on a copy.
  char_buffer clean;
  clean.set_count(n + 1);
  char* c = clean.data;
  for (int32_t i = 0; i < n; ++i) c[i] = text[i] == 0 || text[i] == '\r' ? ' ' : text[i];
  c[n] = 0;
  bool mark = n >= 3 && c[0] == '\xEF' && c[1] == '\xBB' && c[2] == '\xBF';
  if (mark) c[0] = c[1] = c[2] = ' ';
  if (skip_lines > 0) blank_lines(c, n, skip_lines);
  const char* opening = unclosed_block(c, hash_comments | keep_lf);
  if (opening != nullptr) {
    // Line feeds are kept, so the copy's lines are the file's.
    if (name != nullptr) raise_unclosed_block(*name, c, opening);
    raise_error("Unclosed comment block");
  }

  header.data_offset = n;
  int32_t line = 1;
  for (int32_t b = 0; b < n; ++line) {
    int32_t e = b;
    while (e < n && c[e] != '\n') ++e;
    if (line > skip_lines) {
      bool numbers = false;
      int32_t count = count_values(c + b, c + e, header.data_line == 0, numbers);
      if (header.data_line == 0 && numbers && count >= 2) {
        header.data_line = line;
        header.data_offset = b;
        header.values_per_line = count;
      } else if (header.data_line == 0) {
        const char* from = text + (b == 0 && mark ? 3 : 0) + b;
        const char* to = text + e;
        if (to > from && to[-1] == '\r') --to;
        bool blank = true;
        for (const char* p = from; p < to && blank; ++p) blank = is_white(*p);
        if (!blank) header.lines.push_back(str_range(from, to));
      } else if (count != 0 && count != header.values_per_line) {
        header.changed_line = line;
        header.changed_count = count;
        break;
      }
    }
    b = e + 1;
  }
  read_statements(header);
  if (cleaned != nullptr) clean.move_into(*cleaned);
}

axis_unit checked_unit(const file_header& header, const char* file_name, axis_unit command_unit,
                       bool unit_switch) {
  if (!header.states_unit) return command_unit;
  bool q = header.unit_known && (header.unit == axis_unit::q_A || header.unit == axis_unit::q_nm);
  if (!q)
    raise_pieces({"File", file_name, "is in", words_text(header.unit_words) + ",",
                  "not Q in 1/A or 1/nm: not converted"});
  if (unit_switch && header.unit != command_unit)
    raise_pieces({"File", file_name, "is in", axis_unit_name(header.unit) + std::string(","), "not",
                  axis_unit_name(command_unit), "as the command line says: not converted"});
  return header.unit;
}

bool checked_sigma(const file_header& header, const char* file_name, bool xye) {
  int32_t values = header.values_per_line;
  if (header.data_line == 0) raise_pieces({"File", file_name, "has no data lines: not converted"});
  if (values != 2 && values != 3)
    raise_pieces(
        {"File", file_name, "has", count_text(values), "values a line, not 2 or 3: not converted"});
  if (header.changed_line != 0)
    raise_pieces({"Column count changes in file", file_name, "at line",
                  count_text(header.changed_line) + ":", count_text(header.changed_count),
                  "values,", count_text(values), "before"});
  if (xye && values == 2)
    raise_pieces({"File", file_name, "has 2 values a line, no sigma for -xye: not converted"});
  return values == 3;
}

double checked_wavelength(const file_header& header, const char* file_name, bool from_file,
                          double command_value, bool kev) {
  if (from_file) {
    if (!header.states_wavelength)
      raise_pieces({"File", file_name, "states no wavelength: give it on the command line"});
    return header.wavelength_A;
  }
  double command_A = kev ? kev_angstrom / command_value : command_value;
  if (!header.states_wavelength) return command_A;
  // Each is compared in the unit the user gave it in.
  double file_value = kev ? kev_angstrom / header.wavelength_A : header.wavelength_A;
  if (std::fabs(command_value - file_value) > wavelength_tolerance * file_value) {
    const char* unit = kev ? "keV" : "A";
    raise_pieces({kev ? "Energy" : "Wavelength", number_text(command_value), unit, "differs from",
                  number_text(file_value), unit, "in file", file_name + std::string(":"),
                  "not converted"});
  }
  return command_A;
}

header_choice check_file_header(const file_header& header, const char* file_name,
                                axis_unit command_unit, bool unit_switch, bool from_file,
                                double command_value, bool kev, bool xye) {
  header_choice choice;
  choice.unit = checked_unit(header, file_name, command_unit, unit_switch);
  choice.sigma = checked_sigma(header, file_name, xye);
  choice.wavelength_A = checked_wavelength(header, file_name, from_file, command_value, kev);
  return choice;
}

void append_output_header(const file_header& header, str_range program, str_range source_name,
                          double wavelength_A, axis_unit from_unit, bool corrected,
                          axis_unit output_unit, bool sigma, string_out& out) {
  std::string s;
  // A line end or NUL inside a carried text would break its line in two.
  auto put = [&s](str_range r) {
    for (const char* p = r.begin; p < r.end; ++p)
      s += *p == '\n' || *p == '\r' || *p == 0 ? ' ' : *p;
  };
  for (int32_t i = 0; i < header.lines.count; ++i) {
    const str_range& line = header.lines[i];
    if (*line.begin != '#') s += "# ";
    put(line);
    s += '\n';
  }
  char number[64];
  char* end = put_general<9>(number, number + sizeof number, wavelength_A);
  s += "# ";
  put(program);
  s += " converted ";
  put(source_name);
  s += " from ";
  s += axis_unit_name(from_unit);
  s += " at wavelength ";
  s += std::string(number, end);
  s += corrected ? " A, with -correct\n" : " A, without -correct\n";
  s += "#  ";
  s += axis_unit_name(output_unit);
  s += sigma ? "  I  sigma\n" : "  I\n";
  out.append(str_range(s.data(), s.data() + s.size()));
}

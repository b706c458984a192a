#include "app/convert_file.h"

#include <cctype>
#include <cmath>

#include "core/char_set.h"
#include "core/except_3.h"
#include "core/format_buffers.h"
#include "core/paths.h"
#include "input/file_reader.h"
#include "input/number_text.h"
#include "input/tokens.h"
#include "output/file_writer.h"
#include "output/text_out.h"
#include "platform/file_system.h"

run_values::run_values(double wavelength, bool correct_flag, bool remove_ext_flag)
    : k(wavelength * 0.07957747154594776),
      k_inv(1.0 / k),
      correct(correct_flag),
      remove_old_ext(remove_ext_flag) {}

double sum_abs(const dyn_array<double>& values) {
  double sum = 0;
  for (int32_t i = 0; i < values.count; ++i) sum += std::fabs(values[i]);
  return sum;
}

namespace {

// Load: the whole input, its comments and skipped lines blanked out.
int32_t reader_bits(const run_values& run) {
  // Inputs are only read: a write-protected data file converts.
  int32_t bits = open_on_create | load_on_open | strip_comments | read_only;
  if (run.hash) bits |= hash_comments;
  // Line numbers of strict errors count the line feeds that blocks would blank.
  if (run.strict) bits |= keep_lf;
  return bits;
}

// The line of the loaded text that holds position `at`, from 1.
int32_t line_at(const char* text, int64_t at) {
  int32_t line = 1;
  for (int64_t i = 0; i < at; ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

// " CAUSE [WHAT] in file NAME at line L", NAME as opened.
[[noreturn]] void raise_in_file(const char* cause, const sstring* what, file_reader& reader,
                                int64_t at) {
  except_3* e = nullptr;
  new_except(e);
  add_piece(e, cause);
  if (what != nullptr) add_piece(e, *what);
  add_piece(e, "in file");
  add_piece(e, reader.name);
  add_piece(e, "at line");
  add_piece(e, format_int("%d", line_at(reader.text, at)));
  throw e;
}

// Parse, the plain case: pairs, each token as atof reads it, a missing last intensity 0.
void read_pairs(file_reader& reader, columns& c) {
  c.x.count = 0;
  c.y.count = 0;
  for (;;) {
    reader.skip_white();
    if (reader.peek() == 0) break;
    c.x.push_back(atof_exact(read_token(reader).text.data));
    c.y.push_back(atof_exact(read_token(reader).text.data));
  }
}

// One value of a point. Without strict, as read_pairs reads it (a missing one is 0). With it, a
// token that is not wholly a number raises, and so does the end of the text inside a point.
double next_value(file_reader& reader, bool strict) {
  string_out& token = read_token(reader);
  if (!strict) return atof_exact(token.text.data);
  double value = 0;
  if (read_whole_number(token.text.data, value)) return value;
  if (token.text.count > 1) {
    sstring word(token.text);
    raise_in_file("Not a number", &word, reader, reader.position() - (token.text.count - 1));
  }
  // At the end: the line of the last value read.
  int64_t last = reader.position();
  while (last > 0 && white_set().has(static_cast<unsigned char>(reader.text[last - 1]))) --last;
  raise_in_file("Incomplete last point", nullptr, reader, last > 0 ? last - 1 : 0);
}

// Parse, with the opt-in forms: σ as a third value, strict numbers.
void read_points(file_reader& reader, const run_values& run, columns& c) {
  c.x.count = 0;
  c.y.count = 0;
  c.sigma.count = 0;
  c.with_sigma = run.xye;
  for (;;) {
    reader.skip_white();
    if (reader.peek() == 0) break;
    c.x.push_back(next_value(reader, run.strict));
    c.y.push_back(next_value(reader, run.strict));
    if (run.xye) c.sigma.push_back(next_value(reader, run.strict));
  }
}

// sum_abs over the elements whose θ is a number.
double sum_abs_with_angle(const dyn_array<double>& values, const dyn_array<double>& theta) {
  double sum = 0;
  for (int32_t i = 0; i < values.count; ++i)
    if (!std::isnan(theta[i])) sum += std::fabs(values[i]);
  return sum;
}

// Convert. Returns the scale factor of the intensities.
double to_two_theta(const run_values& run, columns& c) {
  int32_t n = c.x.count;
  c.theta.resize(n);
  if (run.nm)
    for (int32_t i = 0; i < n; ++i) c.x[i] = c.x[i] / 10;
  for (int32_t i = 0; i < n; ++i) {
    c.theta[i] = std::asin(run.k * c.x[i]);
    c.x[i] = c.theta[i] * 114.59155902616476;
  }
  if (!run.correct) return 1.0;
  // Both sums run over the points that have an angle: one Q beyond 4π/λ would otherwise make
  // them not-a-number and take every intensity of the file with it. A point without an angle
  // still gets not-a-number, from its cosine.
  double s1 = sum_abs_with_angle(c.y, c.theta);
  for (int32_t i = 0; i < n; ++i) c.y[i] = (std::cos(c.theta[i]) * run.k_inv) * c.y[i];
  if (c.with_sigma)
    for (int32_t i = 0; i < n; ++i)
      c.sigma[i] = std::fabs(std::cos(c.theta[i]) * run.k_inv) * c.sigma[i];
  double s2 = sum_abs_with_angle(c.y, c.theta);
  double divisor = s2 >= 0 && s2 <= 1e-100 ? 1e-100 : s2;
  return s1 / divisor;
}

// With strict, a point whose Q has no angle raises, naming that Q as the file writes it.
void check_angles(file_reader& reader, const run_values& run, const columns& c) {
  int32_t point = 0;
  while (point < c.theta.count && !std::isnan(c.theta[point])) ++point;
  if (point == c.theta.count) return;
  reader.set_text(reader.text);
  for (int32_t i = 0; i < point * (run.xye ? 3 : 2); ++i) read_token(reader);
  reader.skip_white();
  int64_t at = reader.position();
  sstring q(read_token(reader).text);
  raise_in_file("No angle for Q", &q, reader, at);
}

// Write: "2θ I" lines, or "2θ I σ" ones, σ scaled by the size of the intensities' factor.
void write_lines(file_writer& writer, const columns& c, double scale) {
  int32_t length = 0;
  if (c.with_sigma) {
    double sigma_scale = std::fabs(scale);
    for (int32_t i = 0; i < c.x.count; ++i)
      writer.put_text(
          format_g8_triple_line(c.x[i], scale * c.y[i], sigma_scale * c.sigma[i], length));
    return;
  }
  for (int32_t i = 0; i < c.x.count; ++i) {
    const char* line = format_g8_pair_line(c.x[i], scale * c.y[i], length);
    writer.put_text(line);
  }
}

bool same_name(const sstring& a, const sstring& b) {
  // Windows file names ignore case: "A.XY" made into "A.xy" is still the input.
  int32_t n = a.size();
  if (n != b.size()) return false;
  for (int32_t i = 0; i < n; ++i) {
    char p = a.data[i] == '/' ? '\\' : a.data[i];
    char q = b.data[i] == '/' ? '\\' : b.data[i];
    if (std::tolower(static_cast<unsigned char>(p)) != std::tolower(static_cast<unsigned char>(q)))
      return false;
  }
  return true;
}

// The output replaces the input: write a new file beside it and rename it over the input only
// once it is complete and closed, so a failure leaves the old data as it was. The new file has a
// short name of its own, made exclusively, so that two runs on one file, an existing file or a
// long input name cannot spoil it; it gets the input's permission bits. A symbolic link stays a
// link: the file it points to is the one replaced.
void replace_in_place(const sstring& output, const columns& c, double scale) {
  // Errors name the file as every other error does: as it was opened, with backslashes.
  sstring shown(output);
  dos_separators(shown);
  char target[4096];
  sstring replaced(platform::link_target(output.data, target, sizeof target) ? target
                                                                             : output.data);
  if (!platform::is_writable(replaced.data)) raise_error("Cannot open file", &shown);
  sstring aside;
  dir_part(replaced, aside);
  aside.append("~rvm-XXXXXX");
  if (!platform::create_unique_file(aside.data)) raise_error("Cannot open file", &shown);
  file_writer writer;
  bool opened = false;
  try {
    writer.open_for_write(aside.range());
    opened = true;
    write_lines(writer, c, scale);
    writer.finish();
  } catch (except_3* e) {
    delete e;
    writer.close();
    platform::remove_file(aside.data);
    raise_error(opened ? "Cannot write file" : "Cannot open file", &shown);
  }
  platform::copy_permissions(replaced.data, aside.data);
  if (platform::rename_file(aside.data, replaced.data) != 0) {
    platform::remove_file(aside.data);
    raise_error("Cannot write file", &shown);
  }
}

// The output's name: beside the input, or in the output folder under the file's own name; the
// extension rule applies to that name alone, never to a folder.
void output_name(const sstring& input, const run_values& run, sstring& output) {
  if (run.out_dir.size() == 0) {
    output = input;
  } else {
    substring(output, input, name_start(input), input.size() - 1);
  }
  if (run.remove_old_ext)
    change_name_ext(output);
  else
    output.append(".xy");
  if (run.out_dir.size() == 0) return;
  sstring in_folder(run.out_dir);
  in_folder.append(output.range());
  output = in_folder;
}

}  // namespace

void convert_file(const sstring& dir, const sstring& name, const run_values& run, columns& c) {
  sstring input(dir);
  input.append(name.range());
  file_reader reader(input.range(), reader_bits(run), run.skip_lines);
  sstring output;
  output_name(input, run, output);
  if (run.xye || run.strict)
    read_points(reader, run, c);
  else
    read_pairs(reader, c);
  double scale = to_two_theta(run, c);
  if (run.strict) check_angles(reader, run, c);
  // The output folder is for new files: one that is the input itself is refused.
  if (run.out_dir.size() != 0 && platform::same_file(output.data, input.data))
    raise_error("Output would replace its input", &reader.name);
  current_out().write_text("   Writing to file: ").write_string(output).write_text("\n");
  if (run.out_dir.size() == 0 && same_name(output, input)) {
    replace_in_place(output, c, scale);
    return;
  }
  file_writer writer;
  writer.open_for_write(output.range());
  write_lines(writer, c, scale);
  writer.finish();
}

#include "app/convert_file.h"

#include <cctype>
#include <cmath>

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

// sum_abs over the elements whose θ is a number.
double sum_abs_with_angle(const dyn_array<double>& values, const dyn_array<double>& theta) {
  double sum = 0;
  for (int32_t i = 0; i < values.count; ++i)
    if (!std::isnan(theta[i])) sum += std::fabs(values[i]);
  return sum;
}

// Returns the scale factor of the intensities.
double to_two_theta(const run_values& run, columns& c) {
  int32_t n = c.x.count;
  c.theta.resize(n);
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
  double s2 = sum_abs_with_angle(c.y, c.theta);
  double divisor = s2 >= 0 && s2 <= 1e-100 ? 1e-100 : s2;
  return s1 / divisor;
}

void write_lines(file_writer& writer, const columns& c, double scale) {
  int32_t length = 0;
  for (int32_t i = 0; i < c.x.count; ++i) {
    const char* line = format_g8_pair_line(c.x[i], scale * c.y[i], length);
    writer.put_text(line);
  }
}

bool same_name(const sstring& a, const sstring& b) {
  // Windows file names ignore case: "A.XY" made into "A.xy" is still the input.
  if (a.size() != b.size()) return false;
  for (int32_t i = 0; i < a.size(); ++i) {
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

}  // namespace

void convert_file(const sstring& dir, const sstring& name, const run_values& run, columns& c) {
  sstring input(dir);
  input.append(name.range());
  // Inputs are only read: a write-protected data file converts.
  file_reader reader(input.range(), open_on_create | load_on_open | strip_comments | read_only);
  sstring output(input);
  if (run.remove_old_ext)
    change_name_ext(output);
  else
    output.append(".xy");
  read_pairs(reader, c);
  double scale = to_two_theta(run, c);
  current_out().write_text("   Writing to file: ").write_string(output).write_text("\n");
  if (same_name(output, input)) {
    replace_in_place(output, c, scale);
    return;
  }
  file_writer writer;
  writer.open_for_write(output.range());
  write_lines(writer, c, scale);
  writer.finish();
}

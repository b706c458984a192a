// What a C++ programmer writes for the conversion in an afternoon: the plain program to beat.
//
// Usage: peer_cpp WAVELENGTH OUT_DIR [--correct] FILE...
// Each FILE gives OUT_DIR/NAME.xy: the whole file read at once, the pairs read with
// std::from_chars, 2θ = 2 asin(λQ/4π) in degrees, every line formatted with std::to_chars
// (general, 8 significant digits: the bytes of printf's "%.8g"), the output written at once.
// Files are shared out among OpenMP threads (OMP_NUM_THREADS), one file per thread at a time.
// --correct rescales the intensities as the command does, the sums taken in file order.
// No comments, no checks of the input: the benchmark's inputs are clean pairs.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool read_file(const std::string& name, std::vector<char>& text) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  // The size first, then one read into a buffer of that size.
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  text.resize(ok ? static_cast<size_t>(size) : 0);
  ok = ok && std::fread(text.data(), 1, text.size(), f) == text.size();
  std::fclose(f);
  return ok;
}

bool write_file(const std::string& name, const std::vector<char>& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// All numbers of the text in order; a missing last value of a pair reads as 0.
void read_values(const std::vector<char>& text, std::vector<double>& values) {
  values.clear();
  const char* p = text.data();
  const char* end = p + text.size();
  for (;;) {
    while (p < end && is_space(*p)) ++p;
    if (p == end) break;
    double v = 0;
    std::from_chars_result r = std::from_chars(p, end, v);
    if (r.ec == std::errc::invalid_argument) {
      while (p < end && !is_space(*p)) ++p;  // not a number: skipped
      continue;
    }
    values.push_back(v);
    p = r.ptr;
  }
  if (values.size() % 2 != 0) values.push_back(0.0);
}

void put_pair(std::vector<char>& out, double x, double y) {
  char line[64];
  char* p = std::to_chars(line, line + sizeof line, x, std::chars_format::general, 8).ptr;
  *p++ = ' ';
  p = std::to_chars(p, line + sizeof line, y, std::chars_format::general, 8).ptr;
  *p++ = '\n';
  out.insert(out.end(), line, p);
}

const double degrees_of_two_theta = 114.59155902616476;  // 2 × 180 / π

void convert(const std::vector<double>& values, double k, bool correct, std::vector<char>& out) {
  size_t n = values.size() / 2;
  out.clear();
  out.reserve(n * 24);
  if (!correct) {
    for (size_t i = 0; i < n; ++i)
      put_pair(out, std::asin(k * values[2 * i]) * degrees_of_two_theta, values[2 * i + 1]);
    return;
  }
  std::vector<double> theta(n), y(n);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; ++i) {
    double a = values[2 * i + 1];
    theta[i] = std::asin(k * values[2 * i]);
    s1 += std::fabs(a);
    y[i] = (std::cos(theta[i]) * (1.0 / k)) * a;
    s2 += std::fabs(y[i]);
  }
  double divisor = s2 >= 0 && s2 <= 1e-100 ? 1e-100 : s2;
  double scale = s1 / divisor;
  for (size_t i = 0; i < n; ++i) put_pair(out, theta[i] * degrees_of_two_theta, scale * y[i]);
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool correct = false;
  std::vector<std::string> files;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--correct")
      correct = true;
    else
      files.push_back(args[i]);
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: peer_cpp WAVELENGTH OUT_DIR [--correct] FILE...\n");
    return 2;
  }
  const double k = std::strtod(args[0].c_str(), nullptr) * 0.07957747154594776;  // λ / 4π
  const std::string out_dir = args[1];
  const long count = static_cast<long>(files.size());
  int failed = 0;
#pragma omp parallel
  {
    std::vector<char> text, out;
    std::vector<double> values;
#pragma omp for schedule(dynamic, 1) reduction(+ : failed)
    for (long i = 0; i < count; ++i) {
      const std::string& name = files[i];
      if (!read_file(name, text)) {
        std::fprintf(stderr, "cannot read %s: %s\n", name.c_str(), std::strerror(errno));
        ++failed;
        continue;
      }
      read_values(text, values);
      convert(values, k, correct, out);
      std::string target = out_dir + base_name(name) + ".xy";
      if (!write_file(target, out)) {
        std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), std::strerror(errno));
        ++failed;
      }
    }
  }
  return failed == 0 ? 0 : 1;
}

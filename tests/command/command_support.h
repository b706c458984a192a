#pragma once
// What the command suites share: the lines that a conversion must write, computed here from the
// Bragg relation on their own, and running the command as an unprivileged user.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace command_test {

inline std::string g8(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.8g", v);
  return buf;
}

// A data file's numbers as text, read the way the C library reads them.
struct pair_text {
  const char* q;
  const char* y;
};

// The output file for these pairs: 2θ = 2·asin(Qλ/4π) in degrees and, with the correction,
// y' = cos θ·(4π/λ)·y scaled so that Σ|y'| = Σ|y| over the points that have an angle.
inline std::string expected_xy(const std::vector<pair_text>& pairs, double lambda, bool correct) {
  const double k = lambda * 0.07957747154594776;
  const double k_inv = 1.0 / k;
  std::vector<double> two_theta, theta, y;
  for (const pair_text& p : pairs) {
    double t = std::asin(k * std::strtod(p.q, nullptr));
    theta.push_back(t);
    two_theta.push_back(t * 114.59155902616476);
    y.push_back(std::strtod(p.y, nullptr));
  }
  double scale = 1.0;
  if (correct) {
    // The sums leave out the points without an angle.
    double s1 = 0;
    for (size_t i = 0; i < y.size(); ++i)
      if (!std::isnan(theta[i])) s1 += std::fabs(y[i]);
    for (size_t i = 0; i < y.size(); ++i) y[i] = (std::cos(theta[i]) * k_inv) * y[i];
    double s2 = 0;
    for (size_t i = 0; i < y.size(); ++i)
      if (!std::isnan(theta[i])) s2 += std::fabs(y[i]);
    double divisor = s2 >= 0 && s2 <= 1e-100 ? 1e-100 : s2;
    scale = s1 / divisor;
  }
  std::string out;
  for (size_t i = 0; i < y.size(); ++i) out += g8(two_theta[i]) + " " + g8(scale * y[i]) + "\n";
  return out;
}

// The same for a data file of plain numbers separated by white space, without comments.
inline std::string expected_xy_text(const std::string& text, double lambda) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.size() % 2 != 0) tokens.push_back("0");
  std::vector<pair_text> pairs;
  for (size_t i = 0; i < tokens.size(); i += 2)
    pairs.push_back({tokens[i].c_str(), tokens[i + 1].c_str()});
  return expected_xy(pairs, lambda, false);
}

// A command line as a test's trace shows it: each argument in brackets.
inline std::string trace_of(const std::vector<std::string>& args) {
  std::string t;
  for (const std::string& a : args) t += "[" + a + "]";
  return t;
}

inline std::string writing(const std::string& name) { return "   Writing to file: " + name + "\n"; }

// Standard error of a run that converted files whose data look wrong: nothing but warning lines,
// each naming the file.
inline bool only_warnings_about(const std::string& err, const std::string& file) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Warning: ", 0) != 0 ||
        line.find(" in file " + file + ": ") == std::string::npos)
      return false;
  return err.empty() || err.back() == '\n';
}

// The text a value that is not a number gets from the C library.
inline std::string nan_text() { return g8(std::asin(2.0)); }

// argv prefix that runs a program as user and group 65534 without supplementary groups, so
// that folder and file permissions apply even when the tests run as root. Empty when the tests
// already run as a user whom permissions bind. Sets `why` and returns false when neither holds.
inline bool unprivileged_prefix(std::vector<std::string>& prefix, std::string& why) {
  static const std::vector<std::string> setpriv{"/usr/bin/setpriv", "--reuid=65534",
                                                "--regid=65534", "--clear-groups"};
  temp_folder probe;
  std::vector<std::string> argv = setpriv;
  argv.push_back("/bin/true");
  if (platform::run_process(argv, probe.path()).exit_code == 0) {
    // The built command must be reachable for that user too (a checkout under /root is not).
    argv.back() = RAVELMAP_EXE;
    if (platform::run_process(argv, "/").exit_code != 1) {
      why = "the built command cannot be run by user 65534 from where it was built";
      return false;
    }
    prefix = setpriv;
    return true;
  }
  // Not root (or no setpriv): permissions may bind this user already.
  namespace fs = std::filesystem;
  fs::create_directory(probe.at("ro"));
  fs::permissions(probe.at("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  probe.write("ro/x", "x");
  if (!probe.exists("ro/x")) {
    prefix.clear();
    return true;
  }
  why = "cannot run as a user whom permissions bind (no /usr/bin/setpriv or not root)";
  return false;
}

inline platform::process_result run_ravelmap_as(const std::vector<std::string>& prefix,
                                                const std::vector<std::string>& args,
                                                const std::string& folder) {
  std::vector<std::string> argv = prefix;
  argv.push_back(RAVELMAP_EXE);
  argv.insert(argv.end(), args.begin(), args.end());
  return platform::run_process(argv, folder);
}

// A refused command line: exactly `out` on the console, nothing on standard error, exit code 1,
// and nothing listed, written or touched in a folder that holds a data file and a stale listing.
inline void expect_refused(const std::vector<std::string>& args, const std::string& out) {
  SCOPED_TRACE(trace_of(args));
  temp_folder folder;
  folder.write("a.dat", "1 2\n");
  folder.write("ravelmap.tmp", "stale listing\n");
  auto before = folder.names();
  auto r = run_ravelmap(args, folder.path());
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(folder.names(), before);
  EXPECT_EQ(folder.read("ravelmap.tmp"), "stale listing\n");
  EXPECT_EQ(folder.read("a.dat"), "1 2\n");
}

}  // namespace command_test

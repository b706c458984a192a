// What a run must not lose or misreport in the surroundings a script or a busy shared machine
// gives it: standard descriptors closed, an absurd thread setting, another run in the same
// folder, a full disk, odd names, links and permissions.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "command/command_support.h"
#include "support/temp_folder.h"

using namespace command_test;

namespace fs = std::filesystem;

using names = std::vector<std::string>;

namespace {

const fs::perms read_all = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// The built command started by the shell after `redirections` (such as "2>&-") are applied to it.
platform::process_result run_ravelmap_with(const std::string& redirections,
                                           const std::vector<std::string>& args,
                                           const std::string& folder,
                                           const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections,
                                RAVELMAP_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return platform::run_process(argv, folder, env);
}

const char* const left_out_note = "ravelmap: a file name holding a control character is left out\n";

}  // namespace

// A closed standard descriptor must not be taken by the listing or a data file: the note about a
// left-out name would land in the listing, and the console's lines in a file.
TEST(safety_test, closed_standard_descriptors) {
  struct {
    const char* redirection;
    std::string out;
    std::string err;
  } cases[] = {
      {"0<&-", "Processing\n" + writing("a.dat.xy"), left_out_note},
      {"1>&-", "", left_out_note},
      {"2>&-", "Processing\n" + writing("a.dat.xy"), ""},
      {"0<&- 1>&- 2>&-", "", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.redirection);
    temp_folder folder;
    folder.write("a.dat", "1 2\n");
    folder.write("b\x01.dat", "3 4\n");
    auto r = run_ravelmap_with(row.redirection, {"1.5406", "*.dat"}, folder.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(folder.names(), (names{"a.dat", "a.dat.xy", "b\x01.dat", "ravelmap.tmp"}));
    EXPECT_EQ(folder.read("a.dat.xy"), expected_xy({{"1", "2"}}, 1.5406, false));
    EXPECT_EQ(folder.read("a.dat"), "1 2\n");
    EXPECT_EQ(folder.read("ravelmap.tmp").find("ravelmap:"), std::string::npos);
    EXPECT_EQ(folder.read("ravelmap.tmp").find("Processing"), std::string::npos);
  }
}

TEST(safety_test, absurd_thread_setting_runs_as_usual) {
  for (const char* setting : {"2147483647", "100000", "3"}) {
    SCOPED_TRACE(setting);
    temp_folder folder;
    folder.write("a.dat", "1 2\n");
    auto r = run_ravelmap({"1.5406", "a.dat"}, folder.path(),
                          {std::string("OMP_NUM_THREADS=") + setting});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Processing\n" + writing("a.dat.xy"));
    EXPECT_EQ(folder.read("a.dat.xy"), expected_xy({{"1", "2"}}, 1.5406, false));
  }
}

// Only regular files are converted; the run stops at anything else in the list as it does at a
// folder, without waiting on a FIFO that nobody writes.
TEST(safety_test, listed_names_that_are_not_regular_files) {
  struct {
    const char* name;
    std::function<void(const temp_folder&)> make_x;  // makes x.dat
  } cases[] = {
      {"FIFO",
       [](const temp_folder& f) {
         ASSERT_EQ(platform::run_process({"/usr/bin/mkfifo", f.at("x.dat")}, f.path()).exit_code,
                   0);
       }},
      {"null device", [](const temp_folder& f) { fs::create_symlink("/dev/null", f.at("x.dat")); }},
      {"zero device", [](const temp_folder& f) { fs::create_symlink("/dev/zero", f.at("x.dat")); }},
      {"folder", [](const temp_folder& f) { fs::create_directory(f.at("x.dat")); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    temp_folder folder;
    folder.write("a.dat", "1 2\n");
    folder.write("y.dat", "3 4\n");
    row.make_x(folder);
    auto r = run_ravelmap({"1.5406", "*.dat"}, folder.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Processing\n" + writing("a.dat.xy") + " Cannot open file x.dat\n");
    EXPECT_EQ(folder.names(), (names{"a.dat", "a.dat.xy", "ravelmap.tmp", "x.dat", "y.dat"}));
  }
}

// Archived data and read-only shares: an input is only read, so it needs no write permission.
TEST(safety_test, write_protected_input_converts) {
  std::vector<std::string> prefix;
  std::string why;
  if (!unprivileged_prefix(prefix, why)) GTEST_SKIP() << why;
  temp_folder folder;
  folder.write("a.dat", "1 2\n");
  fs::permissions(folder.at("a.dat"), read_all);
  fs::permissions(folder.path(), fs::perms::all);
  auto r = run_ravelmap_as(prefix, {"1.5406", "*.dat"}, folder.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Processing\n" + writing("a.dat.xy"));
  EXPECT_EQ(folder.read("a.dat.xy"), expected_xy({{"1", "2"}}, 1.5406, false));
  EXPECT_EQ(folder.read("a.dat"), "1 2\n");
}

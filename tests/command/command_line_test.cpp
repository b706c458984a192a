// The command line as a user gives it: the usage text, unknown switches and their exit codes,
// and that a refused command line touches no file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_support.h"
#include "support/temp_folder.h"

using namespace command_test;

TEST(command_line_test, refused_command_lines_touch_nothing) {
  const std::string usage = usage_text;
  struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, usage + "\n\n" + usage_hint},
      {{"1.5"}, usage + "\n\n" + usage_hint},
      {{"1.5", "*.dat", "-Correct"}, usage + "\n\nUnknown switch -Correct\n" + usage_hint},
      {{"1.5", "*.dat", "-correct", "-x"}, usage + "\n\nUnknown switch -x\n" + usage_hint},
      {{"1.5", "*.dat", "-remove-old-ext", "-correct", "-remove-old-ext", "--correct"},
       usage + "\n\nUnknown switch --correct\n" + usage_hint},
      {{"1.5", "*.dat", "-correct "}, usage + "\n\nUnknown switch -correct \n" + usage_hint},
      {{"1.5", "*.dat", ""}, usage + "\n\nUnknown switch \n" + usage_hint},
      // The first unknown switch ends the scan.
      {{"1.5", "*.dat", "-a", "-b"}, usage + "\n\nUnknown switch -a\n" + usage_hint},
  };
  for (const auto& row : cases) expect_refused(row.args, row.out);
}

TEST(command_line_test, repeated_switches_run_as_given_once) {
  struct {
    std::vector<std::string> once, repeated;
  } cases[] = {
      {{"-correct"}, {"-correct", "-correct", "-correct"}},
      {{"-remove-old-ext"}, {"-remove-old-ext", "-remove-old-ext"}},
      {{"-correct", "-remove-old-ext"},
       {"-remove-old-ext", "-correct", "-remove-old-ext", "-correct"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.repeated.size());
    temp_folder a, b;
    for (temp_folder* f : {&a, &b}) f->write("s.dat", "1 10\n2 20\n3 5\n");
    std::vector<std::string> args_once{"1.5406", "*.dat"}, args_repeated{"1.5406", "*.dat"};
    args_once.insert(args_once.end(), row.once.begin(), row.once.end());
    args_repeated.insert(args_repeated.end(), row.repeated.begin(), row.repeated.end());
    auto r1 = run_ravelmap(args_once, a.path());
    auto r2 = run_ravelmap(args_repeated, b.path());
    EXPECT_EQ(r2.exit_code, 0);
    EXPECT_EQ(r1.exit_code, 0);
    EXPECT_EQ(r2.out, r1.out);
    EXPECT_EQ(b.names(), a.names());
    std::string output = row.once.back() == "-remove-old-ext" ? "s.xy" : "s.dat.xy";
    EXPECT_EQ(r1.out, "Processing\n" + writing(output));
    EXPECT_EQ(b.read(output), a.read(output));
    bool correct = row.once.front() == "-correct";
    EXPECT_EQ(b.read(output), expected_xy({{"1", "10"}, {"2", "20"}, {"3", "5"}}, 1.5406, correct));
  }
}

// The first two places are the wavelength and the pattern, whatever they hold.
TEST(command_line_test, switch_text_in_first_places_is_wavelength_or_pattern) {
  temp_folder folder;
  folder.write("a.dat", "1 2\n");
  auto r = run_ravelmap({"-correct", "*.dat"}, folder.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Processing\n" + writing("a.dat.xy"));
  EXPECT_EQ(folder.read("a.dat.xy"), "0 2\n");

  temp_folder other;
  other.write("a.dat", "1 2\n");
  r = run_ravelmap({"1.5", "-correct"}, other.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Processing\n");
  EXPECT_EQ(r.err, "File Not Found\n");
  EXPECT_EQ(other.names(), (std::vector<std::string>{"a.dat", "ravelmap.tmp"}));
}

// Every argument that does not start with '-' is a pattern, as a shell's expanded glob gives
// them: each listed in argument order, all of them one run.
TEST(command_line_test, several_patterns_are_one_run) {
  temp_folder folder;
  folder.write("scans/b.dat", "1 2\n");
  folder.write("scans/a.dat", "2 3\n");
  folder.write("z.dat", "3 4\n");
  folder.write("c.dat", "4 5\n");
  auto r = run_ravelmap({"1.5406", "z.dat", "scans/*.dat", "-correct", "c.dat"}, folder.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Processing\n" + writing("z.dat.xy") + writing("scans/a.dat.xy") +
                       writing("scans/b.dat.xy") + writing("c.dat.xy"));
  EXPECT_EQ(folder.read("scans/b.dat.xy"), expected_xy({{"1", "2"}}, 1.5406, true));
  // The listing kept is the last pattern's.
  EXPECT_NE(folder.read("ravelmap.tmp").find("c.dat"), std::string::npos);
  EXPECT_EQ(folder.read("ravelmap.tmp").find("z.dat"), std::string::npos);

  // With -strict a pattern that matches nothing stops the run before anything is written.
  temp_folder strict;
  strict.write("a.dat", "1 2\n");
  r = run_ravelmap({"1.5406", "a.dat", "-strict", "sub/none*.dat"}, strict.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, " No file matches sub/none*.dat\n");
  EXPECT_FALSE(strict.exists("a.dat.xy"));
}

#include "core/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

// Paths below are written as C++ literals: "\\" is one backslash.

TEST(paths_test, name_start_and_last_dot) {
  struct {
    const char* path;
    int32_t name_start;
    int32_t last_dot;
  } cases[] = {
      {"", no_pos, no_pos}, {"abc", 0, no_pos},    {"C:abc", 2, no_pos},      {"a/b\\c", 4, no_pos},
      {"a.b.c", 0, 3},      {"dir.d\\name", 6, 3}, {"C:\\data\\", 8, no_pos},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    sstring path(row.path);
    EXPECT_EQ(name_start(path), row.name_start);
    EXPECT_EQ(last_dot(path), row.last_dot);
  }
}

TEST(paths_test, split_and_dir_part) {
  struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"", "", "", ""},
      {"file", "", "file", ""},
      {"file.", "", "file", ""},
      {"x.xy", "", "x", "xy"},
      {"C:", "C:", "", ""},
      {"C:\\data\\x.xy", "C:\\data\\", "x", "xy"},
      {"\\dir\\.cfg", "\\dir\\", "", "cfg"},
      {"a.b\\c", "a.b\\", "", "b\\c"},
      {"\\some-directory\\*.xy", "\\some-directory\\", "*", "xy"},
      {"C:*.xy", "C:", "*", "xy"},
      {"sub/a.b.xy", "sub/", "a.b", "xy"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    sstring path(row.path), dir("stale"), name("stale"), ext("stale");
    split_path(path, dir, name, ext);
    EXPECT_STREQ(dir.data, row.dir);
    EXPECT_STREQ(name.data, row.name);
    EXPECT_STREQ(ext.data, row.ext);
    sstring only_dir("stale");
    dir_part(path, only_dir);
    EXPECT_STREQ(only_dir.data, row.dir);
    EXPECT_STREQ(path.data, row.path);
  }
}

TEST(paths_test, change_ext_and_strip_ext) {
  struct {
    const char* path;
    const char* changed;
    int32_t dot;
  } cases[] = {
      {"C:\\data\\run1.dat", "C:\\data\\run1.xy", 12},
      {"C:\\data\\run1", "C:\\data\\run1.xy", no_pos},
      {"C:\\my.data\\run1", "C:\\my.xy", 5},
      {"run1.xy", "run1.xy", 4},
      {"", ".xy", no_pos},
      {"a.", "a.xy", 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    sstring path(row.path), stem;
    EXPECT_EQ(strip_ext(path, stem), row.dot);
    EXPECT_EQ(std::string(stem.data) + ".xy", row.changed);
    change_ext(path);
    EXPECT_STREQ(path.data, row.changed);
  }
}

TEST(paths_test, substring_bounds) {
  struct {
    int32_t from, to;
    const char* out;
  } cases[] = {
      {0, 0, "a"}, {1, 3, "bcd"}, {0, 4, "abcde"}, {2, 1, ""}, {0, -1, ""}, {4, 4, "e"},
  };
  sstring source("abcde");
  for (const auto& row : cases) {
    SCOPED_TRACE(std::to_string(row.from) + ".." + std::to_string(row.to));
    sstring out("stale text");
    substring(out, source, row.from, row.to);
    EXPECT_STREQ(out.data, row.out);
  }
}

TEST(paths_test, strip_quotes_and_dos_separators) {
  struct {
    const char* text;
    const char* unquoted;
    const char* dos;
  } cases[] = {
      {"\"C:\\my data\\a b.xy\"", "C:\\my data\\a b.xy", "\"C:\\my data\\a b.xy\""},
      {"\"\"", "", "\"\""},
      {"\"", "\"", "\""},
      {"\"abc", "abc", "\"abc"},
      {"abc\"", "abc\"", "abc\""},
      {"", "", ""},
      {"a/b\\c/", "a/b\\c/", "a\\b\\c\\"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    sstring quoted(row.text);
    strip_quotes(quoted);
    EXPECT_STREQ(quoted.data, row.unquoted);
    EXPECT_EQ(quoted.size(), static_cast<int32_t>(std::strlen(row.unquoted)));
    sstring separators(row.text);
    dos_separators(separators);
    EXPECT_STREQ(separators.data, row.dos);
  }
}

TEST(paths_test, current_dir_sep_ends_in_one_backslash) {
  std::string cwd = std::filesystem::current_path().string();
  sstring dir, with_sep;
  current_dir(dir);
  current_dir_sep(with_sep);
  EXPECT_EQ(std::string(dir.data), cwd);
  EXPECT_EQ(std::string(with_sep.data), cwd + "\\");
  // Asking again starts afresh: still one backslash.
  current_dir_sep(with_sep);
  EXPECT_EQ(std::string(with_sep.data), cwd + "\\");
}

TEST(paths_test, path_char_is_a_one_character_text) {
  const char* p = path_char('.');
  EXPECT_STREQ(p, ".");
  EXPECT_EQ(path_char('\\'), p);
  EXPECT_STREQ(p, "\\");
}

// The current directory is asked for in a child, which moves into the folder it is given.
namespace {
// A folder under `base` whose path is exactly `length` characters long.
std::string folder_of_length(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() + 1 < length)
    path += "/" + std::string(std::min<size_t>(200, length - path.size() - 1), 'd');
  std::filesystem::create_directories(path);
  return path;
}
}  // namespace

TEST(paths_test, getcwd_error_when_the_directory_is_too_long) {
  temp_folder folder;
  std::string base = std::filesystem::canonical(folder.path()).string();
  // 999 characters and the terminator fill the buffer exactly; one more does not fit.
  std::string longest = folder_of_length(base + "/a", 999);
  ASSERT_EQ(longest.size(), 999u);
  platform::process_result r = run_helper("io_cwd_probe", {}, longest);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "current_dir: " + longest + "\ncurrent_dir_sep: " + longest + "\\\nfile_exists: 0\n");

  std::string too_long = folder_of_length(base + "/b", 1000);
  ASSERT_EQ(too_long.size(), 1000u);
  r = run_helper("io_cwd_probe", {}, too_long);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "current_dir: getcwd error\ncurrent_dir_sep: getcwd error\nfile_exists: 0\n");
}

TEST(paths_test, getcwd_error_when_the_directory_was_removed) {
  temp_folder folder;
  std::string gone = folder.at("gone");
  std::filesystem::create_directories(gone);
  platform::process_result r = run_helper("io_cwd_probe", {"remove"}, gone);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "current_dir: getcwd error\ncurrent_dir_sep: getcwd error\nfile_exists: 0\n");
  EXPECT_FALSE(folder.exists("gone"));
}

TEST(paths_test, cwd_probe_reads_an_ordinary_directory) {
  temp_folder folder;
  folder.write("a.xy", "1 2\n");
  platform::process_result r = run_helper("io_cwd_probe", {}, folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The directory as getcwd gives it may differ from the temporary path by symbolic links.
  std::string cwd = std::filesystem::canonical(folder.path()).string();
  EXPECT_EQ(r.out, "current_dir: " + cwd + "\ncurrent_dir_sep: " + cwd + "\\\nfile_exists: 1\n");
}

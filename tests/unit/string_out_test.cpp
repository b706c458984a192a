#include "core/string_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/except_3.h"
#include "support/temp_folder.h"

TEST(string_out_test, new_builder_reserves_128) {
  string_out s;
  EXPECT_EQ(s.text_length(), 0);
  EXPECT_EQ(s.text.capacity, 128);
  EXPECT_EQ(s.text.count, 1);
  EXPECT_STREQ(s.text.data, "");
}

TEST(string_out_test, append_doubles_the_needed_size) {
  std::string chars(200, 'q');
  string_out s;
  s.append(chars.c_str());
  EXPECT_EQ(s.text.capacity, 402);
  EXPECT_EQ(s.text.count, 201);
  EXPECT_EQ(s.text_length(), 200);
  EXPECT_EQ(std::string(s.text.data), chars);

  // An empty range, even one whose end lies before its begin, changes nothing.
  const char* p = chars.c_str();
  s.append(str_range(p, p));
  s.append(str_range(p + 5, p + 2));
  EXPECT_EQ(s.text.capacity, 402);
  EXPECT_EQ(s.text.count, 201);
}

TEST(string_out_test, append_of_its_own_text) {
  string_out s;
  std::string chars(100, 'r');
  s.append(chars.c_str());
  // Growing replaces the storage that the range points into.
  s.append(s.text.range());
  EXPECT_EQ(std::string(s.text.data), chars + chars);
  EXPECT_EQ(s.text.capacity, 402);
  s.append(str_range(s.text.data, s.text.data + 3));
  EXPECT_EQ(s.text_length(), 203);
}

TEST(string_out_test, chained_appends_concatenate) {
  string_out s;
  s.append("dir \"").append("\\data\\*.xy").append("\"");
  EXPECT_STREQ(s.text.data, "dir \"\\data\\*.xy\"");
  EXPECT_EQ(s.text.capacity, 128);
}

TEST(string_out_test, every_piece_gets_one_leading_space) {
  except_3* holder = nullptr;
  new_except(holder);
  EXPECT_EQ(holder->text_length(), 0);
  EXPECT_EQ(holder->text.capacity, 128);
  sstring name("C:\\x\\a.xy");
  add_piece(add_piece(holder, "Cannot open file"), name);
  EXPECT_STREQ(holder->text.data, " Cannot open file C:\\x\\a.xy");
  delete holder;
}

TEST(string_out_test, raise_error_throws_a_pointer) {
  try {
    raise_error("getcwd error");
    FAIL() << "nothing raised";
  } catch (except_3* e) {
    EXPECT_STREQ(e->text.data, " getcwd error");
    delete e;
  }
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

TEST(string_out_test, getcwd_error_when_the_directory_is_too_long) {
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

TEST(string_out_test, getcwd_error_when_the_directory_was_removed) {
  temp_folder folder;
  std::string gone = folder.at("gone");
  std::filesystem::create_directories(gone);
  platform::process_result r = run_helper("io_cwd_probe", {"remove"}, gone);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "current_dir: getcwd error\ncurrent_dir_sep: getcwd error\nfile_exists: 0\n");
  EXPECT_FALSE(folder.exists("gone"));
}

TEST(string_out_test, cwd_probe_reads_an_ordinary_directory) {
  temp_folder folder;
  folder.write("a.xy", "1 2\n");
  platform::process_result r = run_helper("io_cwd_probe", {}, folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The directory as getcwd gives it may differ from the temporary path by symbolic links.
  std::string cwd = std::filesystem::canonical(folder.path()).string();
  EXPECT_EQ(r.out, "current_dir: " + cwd + "\ncurrent_dir_sep: " + cwd + "\\\nfile_exists: 1\n");
}

#include "core/file_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/except_3.h"
#include "support/raised_text.h"
#include "support/temp_folder.h"
#include "support/working_folder.h"

// Relative names are resolved against the process's current directory: the tests that use them
// run inside a fresh folder (in_temp_folder).

TEST(file_handle_test, set_name_derives_the_directory) {
  in_temp_folder here;
  std::string cwd_sep = here.cwd + "\\";
  struct {
    const char* name;
    const char* stored;
    std::string directory;
  } cases[] = {
      {"\"C:\\data\\a.xy\"", "C:\\data\\a.xy", "C:\\data\\"},
      {"a.xy", "a.xy", cwd_sep},
      {"sub/a.xy", "sub/a.xy", cwd_sep + "sub/"},
      {"C:a.xy", "C:a.xy", "C:\\"},
      {"C:", "C:", "C:\\"},
      {"\\a.xy", "\\a.xy", "\\"},
      {"\\data/a.xy", "\\data/a.xy", "\\data/"},
      {"", "", cwd_sep},
      {"\"\"", "", cwd_sep},
      {"\"", "\"", cwd_sep},
      {"\"my data\\a b.xy\"", "my data\\a b.xy", cwd_sep + "my data\\"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    file_handle h;
    h.set_name(row.name);
    EXPECT_STREQ(h.file_name(), row.stored);
    EXPECT_EQ(std::string(h.file_dir()), row.directory);
  }
}

TEST(file_handle_test, open_names_the_file_with_the_systems_separators) {
  in_temp_folder here;
  here.folder.write("sub/a.xy", "1 2\n");
  file_handle h;
  h.set_mode("r+b");
  ASSERT_EQ(h.open_named("sub/a.xy", raise_on_failure | report_on_failure), 1);
  EXPECT_NE(h.stream, nullptr);
  EXPECT_EQ(std::string(h.file_name()), as_shown("sub/a.xy"));
  EXPECT_EQ(std::string(h.file_dir()), here.cwd + "\\sub/");
  h.close();
  EXPECT_EQ(h.stream, nullptr);
  h.close();  // a second close does nothing
  EXPECT_EQ(std::string(h.file_name()), as_shown("sub/a.xy"));
  // Closed handles open again under the name they keep.
  EXPECT_EQ(h.open(0), 1);
}

TEST(file_handle_test, failed_open_by_flags) {
  in_temp_folder here;
  std::filesystem::create_directories(here.folder.at("sub"));
  const std::string raised_none = " Cannot open file " + as_shown("sub/none.xy");
  const std::string printed_none = "Cannot open file " + as_shown("sub/none.xy") + "\n";
  struct {
    const char* name;
    int32_t flags;
    const char* raised;  // nullptr: returns 0
    const char* printed;
  } cases[] = {
      {"sub/none.xy", 0x30, raised_none.c_str(), ""},
      {"sub/none.xy", 0x10, raised_none.c_str(), ""},
      {"sub/none.xy", 0x20, nullptr, printed_none.c_str()},
      {"sub/none.xy", 0, nullptr, ""},
      {"\"sub/none.xy\"", 0x20, nullptr, printed_none.c_str()},
      // A directory is no file.
      {"sub", 0x30, " Cannot open file sub", ""},
      {"sub", 0x20, nullptr, "Cannot open file sub\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.name) + " flags " + std::to_string(row.flags));
    file_handle h;
    h.set_mode("r+b");
    testing::internal::CaptureStdout();
    std::string raised = "<nothing raised>";
    int result = -1;
    try {
      result = h.open_named(row.name, row.flags);
    } catch (except_3* e) {
      raised = e->text.data;
      delete e;
    }
    std::string printed = testing::internal::GetCapturedStdout();
    if (row.raised != nullptr) {
      EXPECT_EQ(raised, row.raised);
    } else {
      EXPECT_EQ(raised, "<nothing raised>");
      EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(printed, row.printed);
    EXPECT_EQ(h.stream, nullptr);
  }
}

TEST(file_handle_test, failed_open_of_an_absolute_name_shows_the_systems_separators) {
  temp_folder folder;
  std::string name = folder.at("x/a.xy");
  std::string shown = as_shown(name);
  file_handle h;
  h.set_mode("r+b");
  EXPECT_EQ(raised_text([&] { h.open_named(name.c_str(), raise_on_failure); }),
            " Cannot open file " + shown);
  EXPECT_EQ(std::string(h.file_name()), shown);
}

TEST(file_handle_test, default_mode_fills_only_an_empty_mode) {
  file_handle h;
  h.default_mode();
  EXPECT_STREQ(h.mode.data, "r");
  h.set_mode("w+b");
  h.default_mode();
  EXPECT_STREQ(h.mode.data, "w+b");
}

// The new files of a run on Windows: made under names of their own, never over an existing file,
// and the pattern's folder part as the listing reads it, a drive's colon included.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_system.h"
#include "platform/listing.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

TEST(windows_unique_file_test, new_names_never_take_over_a_file) {
  temp_folder folder;
  std::string prefix = folder.path() + "\\~rvm-";
  std::string first = prefix + "XXXXXX", second = first;
  ASSERT_TRUE(platform::create_unique_file(first.data()));
  ASSERT_TRUE(platform::create_unique_file(second.data()));
  EXPECT_NE(first, second);
  EXPECT_EQ(first.compare(0, prefix.size(), prefix), 0);
  EXPECT_EQ(fs::file_size(first), 0u);
  EXPECT_EQ(fs::file_size(second), 0u);
  std::string missing = folder.path() + "\\no such folder\\~rvm-XXXXXX";
  EXPECT_FALSE(platform::create_unique_file(missing.data()));
}

TEST(windows_unique_file_test, pattern_folder_part) {
  struct {
    const char* pattern;
    int32_t length;
  } cases[] = {
      {"*.dat", 0},      {"C:*.dat", 2},           {"C:\\data\\*.dat", 8},
      {"data/*.dat", 5}, {"\\\\server\\s\\*", 11}, {"scan_12:30*.dat", 8},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(platform::pattern_folder_length(row.pattern), row.length);
  }
}

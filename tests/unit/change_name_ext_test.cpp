#include <gtest/gtest.h>

#include <cstring>

#include "core/paths.h"

// Paths below are written as C++ literals: "\\" is one backslash.

TEST(change_name_ext_test, cuts_within_the_name_only) {
  struct {
    const char* path;
    const char* changed;
  } cases[] = {
      {"C:\\data\\run1.dat", "C:\\data\\run1.xy"},
      {"run1.dat", "run1.xy"},
      {"run1.xy", "run1.xy"},
      {"a.b.dat", "a.b.xy"},
      {"C:\\my.data\\run1", "C:\\my.data\\run1.xy"},
      {"my.data/run1", "my.data/run1.xy"},
      {"my.data\\run1.dat", "my.data\\run1.xy"},
      {"C:run1", "C:run1.xy"},
      {"C:run1.dat", "C:run1.xy"},
      {"d.x/", "d.x/.xy"},
      {"dir\\.cfg", "dir\\.xy"},
      {"a.", "a.xy"},
      {"run1", "run1.xy"},
      {"", ".xy"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    sstring path(row.path);
    change_name_ext(path);
    EXPECT_STREQ(path.data, row.changed);
    EXPECT_EQ(path.size(), static_cast<int32_t>(std::strlen(row.changed)));
  }
}

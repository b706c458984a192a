#include <gtest/gtest.h>

#include "core/sstring.h"
TEST(sstring_test, empty) { sstring s; EXPECT_EQ(s.size(), 0); }

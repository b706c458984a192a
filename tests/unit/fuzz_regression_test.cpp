// Inputs that the fuzz targets once found faults with, kept so the faults stay mended. Each
// case says what went wrong; the sanitizer build is what catches the memory faults among them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/format_buffers.h"

// The fixed form copied its digits out of a 16-byte scratch array in blocks of ten, reading up
// to 21 bytes of it when the decimal exponent is near the precision (1e8 with nine digits).
TEST(fuzz_regression_test, fixed_form_at_the_largest_exponents) {
  const double cases[] = {1e8,         123456789,   99999999.5, 12345678, -98765432.1,
                          55552670.65, 555526706.5, 1e7,        -1e7,     10000000.5};
  for (double value : cases) {
    char expected[64];
    SCOPED_TRACE(value);
    std::snprintf(expected, sizeof expected, "%-.8g", value);
    EXPECT_EQ(std::string(format_g8(value)), expected);
    std::snprintf(expected, sizeof expected, "%-.9g", value);
    EXPECT_EQ(std::string(format_g9(value)), expected);
    std::snprintf(expected, sizeof expected, " %-.8g\n", value);
    EXPECT_EQ(std::string(format_g8_line(value)), expected);
  }
}

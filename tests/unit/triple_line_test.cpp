// The three-value output line against the C library it stands in for: format_g8_triple_line
// must be snprintf's "%-.8g %-.8g %-.8g\n" byte for byte, length included.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/format_buffers.h"

namespace {

void check_triple(double x, double y, double z, int& bad) {
  char expected[160];
  std::snprintf(expected, sizeof expected, "%-.8g %-.8g %-.8g\n", x, y, z);
  int32_t length = -1;
  const char* got = format_g8_triple_line(x, y, z, length);
  if ((std::strcmp(got, expected) != 0 || length != static_cast<int32_t>(std::strlen(expected))) &&
      ++bad <= 10)
    ADD_FAILURE() << "\"" << got << "\" (" << length << "), not \"" << expected << "\"";
}

}  // namespace

TEST(triple_line_test, matches_snprintf) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             1e-5,
                             1e-4,
                             99999999.5,
                             1e8,
                             1e-300,
                             5e-324,
                             1.7976931348623157e308,
                             inf,
                             -inf,
                             nan,
                             -nan,
                             0.1,
                             12.345678,
                             123456785.0};
  int bad = 0;
  for (double x : specials)
    for (double y : specials) check_triple(x, y, std::fabs(y) * 0.5, bad);
  std::mt19937_64 rng(14);
  std::uniform_real_distribution<double> exponent(-20.0, 12.0);
  for (int i = 0; i < 200000; ++i) {
    double x = std::pow(10.0, exponent(rng));
    double y = -std::pow(10.0, exponent(rng));
    uint64_t bits = rng();
    double z;
    std::memcpy(&z, &bits, sizeof z);  // any bit pattern, subnormals and NaN included
    check_triple(x, y, z, bad);
  }
  EXPECT_EQ(bad, 0);
}

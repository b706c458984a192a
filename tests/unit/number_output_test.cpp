#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "output/text_out.h"
#include "support/recording_out.h"

TEST(number_output_test, formats) {
  struct {
    const char* label;
    std::function<void(text_out&)> put;
    const char* text;
  } cases[] = {
      {"size 0", [](text_out& o) { o.put_size(0); }, "0"},
      {"size 2^53 + 1", [](text_out& o) { o.put_size((uint64_t{1} << 53) + 1); },
       "9007199254740992"},
      {"size 12345", [](text_out& o) { o.put_size(12345); }, "12345"},
      {"double 0.1", [](text_out& o) { o.put_double(0.1); }, "0.1"},
      {"double 1e20", [](text_out& o) { o.put_double(1e20); }, "1e+20"},
      {"double 1/3", [](text_out& o) { o.put_double(1.0 / 3); }, "0.333333333"},
      {"double 123456789", [](text_out& o) { o.put_double(123456789); }, "123456789"},
      {"double 1234567891", [](text_out& o) { o.put_double(1234567891); }, "1.23456789e+09"},
      {"double 0.0001", [](text_out& o) { o.put_double(0.0001); }, "0.0001"},
      {"double 0.00001", [](text_out& o) { o.put_double(0.00001); }, "1e-05"},
      {"double -2.5", [](text_out& o) { o.put_double(-2.5); }, "-2.5"},
      {"float 0.1f", [](text_out& o) { o.put_float(0.1f); }, "0.100000001"},
      {"int -5", [](text_out& o) { o.put_int(-5); }, "-5"},
      {"int min", [](text_out& o) { o.put_int(INT32_MIN); }, "-2147483648"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    recording_out out;
    row.put(out);
    EXPECT_EQ(out.text, row.text);
    EXPECT_EQ(out.calls, 1);
  }
}

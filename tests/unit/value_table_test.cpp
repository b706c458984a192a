#include "core/value_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

uint64_t bits_of(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Each start-up table with the function it holds and its element 0.
struct table_case {
  const char* name;
  value_table* table;
  double (*f)(double);
  double zero;
};

std::vector<table_case> startup_tables() {
  value_tables& t = tables();
  return {
      {"reciprocals", &t.reciprocals, [](double x) { return 1.0 / x; }, 0.0},
      {"square roots", &t.square_roots, [](double x) { return std::sqrt(x); }, 0.0},
      {"inverse square roots", &t.inverse_square_roots, [](double x) { return 1.0 / std::sqrt(x); },
       0.0},
      {"logarithms", &t.logarithms, [](double x) { return std::log(x); }, -1e140},
  };
}

}  // namespace

TEST(value_table_test, startup_tables_hold_one_full_chunk) {
  for (const table_case& row : startup_tables()) {
    SCOPED_TRACE(row.name);
    value_table& t = *row.table;
    EXPECT_EQ(t.chunk_size(), 8192);
    ASSERT_EQ(t.chunks.count, 1);
    dyn_array<double>& chunk = *t.chunks[0];
    EXPECT_EQ(chunk.count, 8192);
    EXPECT_EQ(chunk.capacity, 8192);
    EXPECT_EQ(bits_of(chunk[0]), bits_of(row.zero));
    for (int32_t i : {1, 2, 3, 1000, 8191}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(chunk[i], row.f(i));
    }
  }
  value_tables& t = tables();
  EXPECT_EQ((*t.square_roots.chunks[0])[8191], std::sqrt(8191.0));
  EXPECT_EQ((*t.reciprocals.chunks[0])[4], 0.25);
  EXPECT_EQ((*t.inverse_square_roots.chunks[0])[4], 0.5);
  // log(0) is a large negative number, not minus infinity; log(1) is exactly 0.
  EXPECT_EQ(bits_of((*t.logarithms.chunks[0])[0]), 0xdd00cb70d24b7379ull);
  EXPECT_EQ((*t.logarithms.chunks[0])[0], -1e140);
  EXPECT_EQ(bits_of((*t.logarithms.chunks[0])[1]), bits_of(0.0));
}

TEST(value_table_test, fill_from_a_start_index) {
  const double poison = -7.25;
  for (const table_case& row : startup_tables()) {
    SCOPED_TRACE(row.name);
    dyn_array<double> chunk;
    chunk.resize(8192);
    for (int32_t i = 0; i < chunk.count; ++i) chunk[i] = poison;
    row.table->fill(chunk, 5000);
    EXPECT_EQ(bits_of(chunk[0]), bits_of(row.zero));
    for (int32_t i = 1; i < 5000; ++i) ASSERT_EQ(chunk[i], poison) << i;
    for (int32_t i = 5000; i < 8192; ++i) ASSERT_EQ(chunk[i], row.f(i)) << i;

    // Element 0 is rewritten at every fill, even one that computes nothing else.
    chunk[0] = poison;
    row.table->fill(chunk, 9000);
    EXPECT_EQ(bits_of(chunk[0]), bits_of(row.zero));
    EXPECT_EQ(chunk[1], poison);
  }
}

TEST(value_table_test, reset) {
  sqrt_table t;
  ASSERT_EQ(t.chunks.count, 1);
  dyn_array<double>* first = t.chunks[0];
  dyn_array<double>** storage = t.chunks.data;

  t.reset();
  EXPECT_EQ(t.chunks.count, 1);
  EXPECT_EQ(t.chunks[0], first);
  EXPECT_EQ(t.chunks.data, storage);
  EXPECT_EQ(first->count, 8192);

  // With three chunks only the last stays.
  auto* second = new dyn_array<double>();
  second->resize(8192);
  auto* third = new dyn_array<double>();
  third->resize(8192);
  (*third)[7] = 42.0;
  t.chunks.push_back(second);
  t.chunks.push_back(third);
  t.reset();
  ASSERT_EQ(t.chunks.count, 1);
  EXPECT_EQ(t.chunks[0], third);
  EXPECT_EQ((*t.chunks[0])[7], 42.0);

  // From no chunk at all: a new, filled one.
  t.chunks.release_owned();
  t.reset();
  ASSERT_EQ(t.chunks.count, 1);
  EXPECT_EQ(t.chunks[0]->count, 8192);
  EXPECT_EQ((*t.chunks[0])[8191], std::sqrt(8191.0));
  EXPECT_EQ((*t.chunks[0])[0], 0.0);
}

#include "core/dyn_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sstring.h"
#include "core/string_out.h"

TEST(dyn_array_test, push_back_doubles_from_8_keeping_values) {
  struct {
    int32_t pushes;  // total so far
    int32_t capacity;
    bool same_storage;  // as after the previous row
  } cases[] = {{1, 8, false}, {8, 8, true}, {9, 16, false}, {16, 16, true}, {17, 32, false}};
  dyn_array<double> a;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.pushes);
    double* before = a.data;
    while (a.count < row.pushes) a.push_back(0.5 * a.count);
    EXPECT_EQ(a.capacity, row.capacity);
    EXPECT_EQ(a.count, row.pushes);
    EXPECT_EQ(a.data == before, row.same_storage);
    for (int32_t i = 0; i < a.count; ++i) EXPECT_EQ(a[i], 0.5 * i) << i;
  }

  // Back to count 0: the storage is reused until it is full again.
  double* storage = a.data;
  a.count = 0;
  for (int i = 0; i < 32; ++i) a.push_back(-i);
  EXPECT_EQ(a.data, storage);
  EXPECT_EQ(a.capacity, 32);
  a.push_back(99);
  EXPECT_EQ(a.capacity, 64);
  EXPECT_EQ(a[31], -31);
  EXPECT_EQ(a[32], 99);
}

// Doubling near the top of the 32-bit counts (no storage needed to ask): held to the largest
// count while what must fit still fits. Past it the process fails (check_test).
TEST(dyn_array_test, doubling_is_held_to_the_largest_count) {
  const int64_t top = INT32_MAX;
  struct {
    int64_t wanted;
    int64_t needed;
    int32_t capacity;
  } cases[] = {
      {16, 9, 16},
      {top + 1, top / 2 + 2, INT32_MAX},
      {2 * top, top, INT32_MAX},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.wanted);
    EXPECT_EQ(grown_capacity(row.wanted, row.needed), row.capacity);
  }
}

TEST(dyn_array_test, set_capacity_of_doubles) {
  dyn_array<double> a;
  a.set_capacity(4, true);
  EXPECT_EQ(a.capacity, 4);
  EXPECT_EQ(a.count, 0);
  for (int i = 0; i < 4; ++i) a.push_back(i + 1);
  ASSERT_EQ(a.capacity, 4);

  double* before = a.data;
  a.set_capacity(4, false);
  EXPECT_EQ(a.data, before);
  EXPECT_EQ(a[3], 4);

  a.set_capacity(6, true);
  EXPECT_NE(a.data, before);
  EXPECT_EQ(a.capacity, 6);
  EXPECT_EQ(a.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], i + 1);

  // Without keep the storage is new and count stays as it was.
  before = a.data;
  a.set_capacity(10, false);
  EXPECT_NE(a.data, before);
  EXPECT_EQ(a.capacity, 10);
  EXPECT_EQ(a.count, 4);

  a.set_capacity(0, true);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.count, 0);
  a.push_back(7);
  EXPECT_EQ(a.capacity, 8);
}

TEST(dyn_array_test, resize_rules) {
  struct {
    int32_t n;
    int32_t capacity;
    bool same_storage;  // as after the previous row
  } cases[] = {
      {5, 5, false},  // from nothing
      {5, 5, true},   // the current capacity: only count
      {3, 3, false},  // smaller: new storage, not kept
      {9, 9, false},  // larger
      {0, 0, false},  // nothing owned any more
      {2, 2, false},
  };
  dyn_array<double> a;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.n);
    double* before = a.data;
    a.resize(row.n);
    EXPECT_EQ(a.capacity, row.capacity);
    EXPECT_EQ(a.count, row.n);
    if (row.capacity != 0) {
      EXPECT_EQ(a.data == before, row.same_storage);
    }
  }

  // With a lowered count, resizing to the capacity brings count back without touching values.
  a[0] = 1.5;
  a[1] = 2.5;
  a.count = 0;
  a.resize(2);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a[1], 2.5);
}

TEST(dyn_array_test, resize_of_buffers_gives_fresh_elements) {
  dyn_array<char_buffer> a;
  a.resize(3);
  ASSERT_EQ(a.count, 3);
  a[1].set_count(50);
  a.resize(4);
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].capacity, 0);
    EXPECT_EQ(a[i].count, 0);
  }
}

TEST(dyn_array_test, pairs_of_characters_resize) {
  struct char_pair {
    char c[2];
  };
  dyn_array<char_pair> a;
  a.resize(6);
  EXPECT_EQ(a.capacity, 6);
  EXPECT_EQ(a.count, 6);
  for (int32_t i = 0; i < a.count; ++i) a[i].c[1] = 0;
  a[5].c[0] = 'q';
  EXPECT_STREQ(a[5].c, "q");
}

// Growing the file-name list hands each text's storage over; nothing is copied.
TEST(dyn_array_test, strings_move_on_growth) {
  dyn_array<sstring> names;
  std::vector<const char*> storage;
  for (int i = 0; i < 8; ++i) {
    sstring* slot = names.push_back();
    EXPECT_EQ(slot->data, empty_text);
    slot->assign(("name" + std::to_string(i)).c_str());
    storage.push_back(slot->data);
  }
  ASSERT_EQ(names.capacity, 8);

  sstring* ninth = names.push_back();
  EXPECT_EQ(names.capacity, 16);
  EXPECT_EQ(names.count, 9);
  EXPECT_EQ(ninth, &names[8]);
  for (int32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(names[i].data, ("name" + std::to_string(i)).c_str());
    EXPECT_EQ(names[i].data, storage[static_cast<size_t>(i)]);
    EXPECT_EQ(names[i].capacity, 6);
  }
  for (int32_t i = 8; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i].data, empty_text);
    EXPECT_EQ(names[i].capacity, 0);
    EXPECT_EQ(names[i].count, 1);
  }

  // A lowered count reuses the slots as they were left.
  names.count = 0;
  sstring* first = names.push_back();
  EXPECT_EQ(first, &names[0]);
  EXPECT_STREQ(first->data, "name0");
}

TEST(dyn_array_test, set_capacity_of_strings) {
  dyn_array<sstring> names;
  names.set_capacity(3, true);
  EXPECT_EQ(names.capacity, 3);
  EXPECT_EQ(names.count, 0);
  names.push_back()->assign("a");
  names.push_back()->assign("bc");
  const char* kept = names[1].data;

  names.set_capacity(3, true);
  EXPECT_EQ(names[1].data, kept);

  names.set_capacity(5, true);
  EXPECT_EQ(names.count, 2);
  EXPECT_EQ(names[1].data, kept);
  EXPECT_STREQ(names[0].data, "a");

  // Without keep: default strings, count as it was.
  names.set_capacity(4, false);
  EXPECT_EQ(names.capacity, 4);
  EXPECT_EQ(names.count, 2);
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i].data, empty_text);
    EXPECT_EQ(names[i].size(), 0);
  }

  names.set_capacity(0, true);
  EXPECT_EQ(names.capacity, 0);
  EXPECT_EQ(names.count, 0);
}

TEST(dyn_array_test, builders_made_with_n_elements) {
  dyn_array<string_out> builders(3);
  EXPECT_EQ(builders.capacity, 3);
  EXPECT_EQ(builders.count, 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(builders[i].text.capacity, 128);
    EXPECT_EQ(builders[i].text.size(), 0);
  }
}

namespace {
struct tracked {
  static int destroyed;
  ~tracked() { ++destroyed; }
};
int tracked::destroyed = 0;
}  // namespace

TEST(dyn_array_test, release_owned_skips_nulls) {
  tracked::destroyed = 0;
  auto* beyond_count = new tracked();
  {
    dyn_array<tracked*> owned;
    owned.push_back(new tracked());
    owned.push_back(nullptr);
    owned.push_back(new tracked());
    owned.push_back(nullptr);
    owned.push_back(new tracked());
    owned.push_back(beyond_count);
    owned.count = 5;
    owned.release_owned();
    EXPECT_EQ(tracked::destroyed, 3);
    EXPECT_EQ(owned.capacity, 0);
    EXPECT_EQ(owned.count, 0);
    owned.release_owned();
    EXPECT_EQ(tracked::destroyed, 3);
  }
  // Only the first count elements are owned.
  EXPECT_EQ(tracked::destroyed, 3);
  delete beyond_count;

  // A chunk list as the value tables keep it: each chunk and its storage freed once.
  dyn_array<dyn_array<double>*> chunks;
  for (int i = 0; i < 3; ++i) {
    auto* chunk = new dyn_array<double>();
    if (i != 1) chunk->resize(16);
    chunks.push_back(chunk);
  }
  chunks.push_back(nullptr);
  chunks.release_owned();
  EXPECT_EQ(chunks.count, 0);
}

TEST(dyn_array_test, reserve_grows_once_and_keeps_elements) {
  dyn_array<double> a;
  a.reserve(0);
  EXPECT_EQ(a.capacity, 0);
  for (int i = 0; i < 5; ++i) a.push_back(i * 1.5);
  a.reserve(1000);
  EXPECT_EQ(a.capacity, 1000);
  EXPECT_EQ(a.count, 5);
  double* storage = a.data;
  for (int i = 5; i < 1000; ++i) a.push_back(i * 1.5);
  EXPECT_EQ(a.data, storage);  // no growth on the way
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(a[i], i * 1.5);
  a.reserve(10);  // smaller: nothing changes
  EXPECT_EQ(a.capacity, 1000);
  EXPECT_EQ(a.count, 1000);

  dyn_array<sstring> s;
  s.push_back()->assign("kept");
  s.reserve(50);
  EXPECT_EQ(s.capacity, 50);
  EXPECT_EQ(s.count, 1);
  EXPECT_STREQ(s[0].data, "kept");
}

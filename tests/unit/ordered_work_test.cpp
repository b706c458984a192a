#include "core/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/thread_count.h"

// Each run records what happened: the takes in order, and for every make whether it ran
// within the window and before its take.
TEST(ordered_work_test, takes_in_order_within_the_window) {
  struct {
    const char* name;
    int32_t n;
    int32_t threads;
    int32_t window;
    int32_t stop_at;  // the take that returns false; -1 for none
  } cases[] = {
      {"no items", 0, 4, 8, -1},
      {"one item", 1, 4, 8, -1},
      {"a window of 1", 50, 4, 1, -1},
      {"a wide window", 200, 4, 16, -1},
      {"one thread", 30, 1, 4, -1},
      {"a stop while items are still being made", 200, 4, 8, 20},
      {"a stop at the first take", 100, 4, 4, 0},
      {"a stop at the last take", 40, 4, 8, 39},
  };
  // Teams of the size each case names, not the default team of one that start-up sets.
  named_team_sizes sizes;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const int32_t n = row.n;
    std::unique_ptr<std::atomic<bool>[]> made(new std::atomic<bool>[n + 1]);
    for (int32_t i = 0; i < n; ++i) made[i] = false;
    std::atomic<int32_t> taken{0};
    std::atomic<int32_t> makes{0};
    std::atomic<bool> outside_window{false};
    std::atomic<bool> made_twice{false};
    std::vector<int32_t> takes;
    bool taken_before_made = false;
    ordered_work(
        n, row.threads, row.window,
        [&](int32_t i) {
          if (i >= taken.load() + row.window) outside_window = true;
          if (made[i].exchange(true)) made_twice = true;
          ++makes;
        },
        [&](int32_t i) {
          if (!made[i]) taken_before_made = true;
          takes.push_back(i);
          taken = i + 1;
          return i != row.stop_at;
        });
    const int32_t expected_takes = row.stop_at < 0 ? n : row.stop_at + 1;
    ASSERT_EQ(static_cast<int32_t>(takes.size()), expected_takes);
    for (int32_t i = 0; i < expected_takes; ++i) EXPECT_EQ(takes[i], i);
    EXPECT_FALSE(taken_before_made);
    EXPECT_FALSE(outside_window);
    EXPECT_FALSE(made_twice);
    // Makes stop at the window past the last take; without a stop, every item is made once.
    if (row.stop_at < 0) {
      EXPECT_EQ(makes.load(), n);
    } else {
      EXPECT_GE(makes.load(), expected_takes);
      EXPECT_LE(makes.load(), expected_takes + row.window);
    }
  }
}

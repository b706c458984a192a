#pragma once
// Work made ahead on a team of OpenMP threads and taken in order on the calling thread:
// make(i) runs for each i in [0, n) on any thread of the team, at most `window` items ahead of
// the last one taken; take(i) runs on thread 0 only, in the order of i, each after its make.
// take returns false to stop: no later take runs, and makes under way finish first. Neither
// may throw (nothing may leave a parallel region). The caller keeps the items, by i % window.

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

template <class make_fn, class take_fn>
void ordered_work(int32_t n, int32_t threads, int32_t window, make_fn&& make, take_fn&& take) {
  if (threads <= 1 || n <= 1) {
    for (int32_t i = 0; i < n; ++i) {
      make(i);
      if (!take(i)) return;
    }
    return;
  }
  std::atomic<int32_t> next{0};   // the next item to make
  std::atomic<int32_t> taken{0};  // items taken so far
  std::atomic<bool> stop{false};
  // made[i % window] holds i + 1 once item i is made.
  std::unique_ptr<std::atomic<int32_t>[]> made(new std::atomic<int32_t>[window]);
  for (int32_t s = 0; s < window; ++s) made[s].store(0, std::memory_order_relaxed);
  // Makes one item when one is due and its slot is free; false when there was none.
  auto make_one = [&]() {
    int32_t j = next.load(std::memory_order_relaxed);
    if (j >= n || j >= taken.load(std::memory_order_acquire) + window) return false;
    if (!next.compare_exchange_weak(j, j + 1, std::memory_order_relaxed)) return true;
    make(j);
    made[j % window].store(j + 1, std::memory_order_release);
    return true;
  };
#pragma omp parallel num_threads(threads)
  {
    if (omp_get_thread_num() == 0) {
      for (int32_t i = 0; i < n; ++i) {
        while (made[i % window].load(std::memory_order_acquire) != i + 1)
          if (!make_one()) std::this_thread::yield();
        bool go_on = take(i);
        taken.store(i + 1, std::memory_order_release);
        if (!go_on) break;
      }
      stop.store(true, std::memory_order_release);
    } else {
      while (!stop.load(std::memory_order_acquire) && next.load(std::memory_order_relaxed) < n)
        if (!make_one()) std::this_thread::yield();
    }
  }
}

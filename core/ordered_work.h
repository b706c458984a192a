#pragma once
// Work made ahead on a team of OpenMP threads and taken in order on the calling thread:
// make(i) runs for each i in [0, n) on any thread of the team, at most `window` items ahead of
// the last one taken; take(i) runs on thread 0 only, in the order of i, each after its make.
// take returns false to stop: no later take runs, and makes under way finish first. Neither
// may throw (nothing may leave a parallel region). The caller keeps the items, by i % window.

#include <omp.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// The state shared by the team of one ordered_work call. Every field is read and written only
// with `lock` held, on any thread of the team; make and take run without it. A thread with
// nothing to do sleeps on a condition: thread 0 on `made_one` until the item it takes next is
// made, the others on `slot_freed` until a take frees a slot (or the work stops).
struct ordered_work_state {
  std::mutex lock;
  std::condition_variable made_one;    // signalled when an item is made
  std::condition_variable slot_freed;  // signalled when an item is taken, and at the stop
  int32_t n = 0;
  int32_t window = 0;
  int32_t next = 0;                 // the next item to make
  int32_t taken = 0;                // items taken so far
  bool stop = false;                // set by thread 0 once it takes no more
  std::unique_ptr<int32_t[]> made;  // made[i % window] holds i + 1 once item i is made

  // The next item when one is due and its slot is free (claimed by the caller), else -1.
  int32_t claim() {
    if (stop || next >= n || next >= taken + window) return -1;
    return next++;
  }
};

template <class make_fn, class take_fn>
void ordered_work(int32_t n, int32_t threads, int32_t window, make_fn&& make, take_fn&& take) {
  if (threads <= 1 || n <= 1) {
    for (int32_t i = 0; i < n; ++i) {
      make(i);
      if (!take(i)) return;
    }
    return;
  }
  ordered_work_state w;
  w.n = n;
  w.window = window;
  w.made.reset(new int32_t[window]);
  for (int32_t s = 0; s < window; ++s) w.made[s] = 0;
  // Makes item j outside the lock, then marks it made; the lock is held on entry and on return.
  auto make_one = [&](std::unique_lock<std::mutex>& held, int32_t j) {
    held.unlock();
    make(j);
    held.lock();
    w.made[j % window] = j + 1;
  };
#pragma omp parallel num_threads(threads)
  {
    std::unique_lock<std::mutex> held(w.lock);
    if (omp_get_thread_num() == 0) {
      for (int32_t i = 0; i < n; ++i) {
        // While its next item is not made, thread 0 makes one that is due, or sleeps.
        while (w.made[i % window] != i + 1) {
          int32_t j = w.claim();
          if (j >= 0)
            make_one(held, j);
          else
            w.made_one.wait(held);
        }
        held.unlock();
        bool go_on = take(i);
        held.lock();
        w.taken = i + 1;
        if (!go_on) break;
        w.slot_freed.notify_one();
      }
      w.stop = true;
      w.slot_freed.notify_all();
    } else {
      for (;;) {
        int32_t j = w.claim();
        if (j >= 0) {
          make_one(held, j);
          w.made_one.notify_one();
        } else if (w.stop || w.next >= n) {
          break;
        } else {
          w.slot_freed.wait(held);
        }
      }
    }
  }
}

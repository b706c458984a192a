#pragma once
// Scratch memory of one element per thread, indexed by the OpenMP thread number, so that
// threads use it without locks. Each element belongs to the thread of its number alone: what a
// buffer made of it hands out is valid until the same thread asks again. Made with one element
// per thread that may run: the decided thread count (thread_count()), or per_thread_slots()
// for a buffer made before start-up decides it.

#include <omp.h>

#include <cstdint>

#include "core/dyn_array.h"

template <class T>
class per_thread {
 public:
  // n elements, value-initialised unless T is plain; any earlier ones are freed.
  void create(int32_t n) {
    destroy();
    items_ = new dyn_array<T>(n);
  }
  void destroy() {
    delete items_;
    items_ = nullptr;
  }
  bool created() const { return items_ != nullptr; }
  // The calling thread's element.
  T& mine() { return (*items_)[omp_get_thread_num()]; }
  dyn_array<T>& all() { return *items_; }

 private:
  // Freed only by destroy: start-up registers that at exit, in its own order.
  dyn_array<T>* items_ = nullptr;
};

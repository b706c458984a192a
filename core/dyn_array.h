#pragma once
// The library's growable array: explicit storage size (capacity) and elements in use (count),
// grown by the caller through push_back, set_capacity and resize. Ownership follows capacity.
// Plain elements (characters, doubles, pointers) are stored raw; class elements (sstring,
// char_buffer, string_out) fill every slot with a constructed object and are moved, never
// deep-copied, when the storage changes. No operation checks an index.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/check.h"

template <typename T>
class dyn_array {
  static constexpr bool plain = std::is_trivially_copyable_v<T>;

 public:
  T* data = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;

  dyn_array() = default;
  // n constructed elements, capacity = count = n (how the per-thread builders are made).
  explicit dyn_array(int32_t n) { resize(n); }
  dyn_array(const dyn_array&) = delete;
  dyn_array& operator=(const dyn_array&) = delete;
  ~dyn_array() { release(); }

  T& operator[](int32_t i) { return data[i]; }
  const T& operator[](int32_t i) const { return data[i]; }

  // Plain elements: one more value at the end, doubling from 8 when full (held to the largest
  // count; past it the growth fails as a check does).
  template <typename U = T, std::enable_if_t<std::is_trivially_copyable_v<U>, int> = 0>
  void push_back(U value) {
    grow_for_one();
    data[count++] = value;
  }
  // Class elements: the next slot, as it stands (fresh after a reallocation).
  template <typename U = T, std::enable_if_t<!std::is_trivially_copyable_v<U>, int> = 0>
  U* push_back() {
    grow_for_one();
    return &data[count++];
  }

  // Storage becomes exactly n elements; count stays (callers only grow with it).
  void set_capacity(int32_t n, bool keep) {
    if (n <= 0) {
      release();
    } else if (capacity == 0) {
      data = allocate(n);
      capacity = n;
    } else if (n != capacity) {
      T* fresh = allocate(n);
      if (keep) {
        int32_t m = std::min(n, plain ? capacity : count);
        if constexpr (plain) {
          if (m > 0) std::memcpy(fresh, data, sizeof(T) * static_cast<size_t>(m));
        } else {
          for (int32_t i = 0; i < m; ++i) data[i].move_into(fresh[i]);
        }
      }
      delete[] data;
      data = fresh;
      capacity = n;
    }
  }

  // Storage for at least n elements, the elements in use kept: an array sized once from what
  // is coming (a file's size) instead of doubling up to it. Never shrinks.
  void reserve(int32_t n) {
    if (n > capacity) set_capacity(n, true);
  }

  // Storage becomes exactly n elements and count := n; old elements are not carried over when
  // the storage changes.
  void resize(int32_t n) {
    if (n <= 0) {
      release();
      count = n < 0 ? 0 : n;
    } else if (n != capacity) {
      T* fresh = allocate(n);
      if (capacity != 0) delete[] data;
      data = fresh;
      capacity = n;
      count = n;
    } else {
      count = n;
    }
  }

  // Frees all storage (class elements destroyed, used or not).
  void release() {
    if (capacity != 0) delete[] data;
    data = nullptr;
    capacity = 0;
    count = 0;
  }

  // Pointer arrays that own what they point at: destroys each non-null element among the first
  // count, then releases.
  template <typename U = T, std::enable_if_t<std::is_pointer_v<U>, int> = 0>
  void release_owned() {
    for (int32_t i = 0; i < count; ++i) delete data[i];
    release();
  }

 private:
  static T* allocate(int32_t n) {
    if constexpr (plain)
      return new T[static_cast<size_t>(n)];  // raw: left uninitialised
    else
      return new T[static_cast<size_t>(n)]();
  }
  void grow_for_one() {
    if (count == capacity)
      set_capacity(count == 0 ? 8 : grown_capacity(2 * int64_t{count}, int64_t{count} + 1), true);
  }
};

#pragma once
// A record that several threads write side by side, one each, put on a cache line of its own:
// a thread's writes then never take the line from under another core that writes its
// neighbour. Arrays of it (dyn_array, new[]) keep the alignment.

#include <cstddef>

constexpr std::size_t cache_line_bytes = 64;

template <class T>
struct alignas(cache_line_bytes) own_line {
  T value;
};

#include "core/value_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

value_table::value_table() { omp_init_nest_lock(&lock); }

value_table::~value_table() {
  chunks.release_owned();
  omp_destroy_nest_lock(&lock);
}

void value_table::add_first_chunk() {
  auto* chunk = new dyn_array<double>();
  chunks.push_back(chunk);
  chunk->resize(chunk_size());
  fill(*chunk, 0);
}

void value_table::reset() {
  if (chunks.count == 0) {
    add_first_chunk();
  } else if (chunks.count >= 2) {
    dyn_array<double>* kept = chunks[chunks.count - 1];
    chunks[chunks.count - 1] = nullptr;
    chunks.release_owned();
    chunks.push_back(kept);
  }
}

namespace {
template <typename F>
void fill_with(dyn_array<double>& chunk, int32_t start, double zero, F f) {
  for (int32_t i = std::max(1, start); i < chunk.count; ++i) chunk[i] = f(static_cast<double>(i));
  chunk[0] = zero;
}

// -1e140, stated by its bits.
double log_of_zero() {
  uint64_t bits = 0xdd00cb70d24b7379ull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
}  // namespace

void reciprocal_table::fill(dyn_array<double>& chunk, int32_t start) {
  fill_with(chunk, start, 0.0, [](double x) { return 1.0 / x; });
}
void sqrt_table::fill(dyn_array<double>& chunk, int32_t start) {
  fill_with(chunk, start, 0.0, [](double x) { return std::sqrt(x); });
}
void inv_sqrt_table::fill(dyn_array<double>& chunk, int32_t start) {
  fill_with(chunk, start, 0.0, [](double x) { return 1.0 / std::sqrt(x); });
}
void log_table::fill(dyn_array<double>& chunk, int32_t start) {
  fill_with(chunk, start, log_of_zero(), [](double x) { return std::log(x); });
}

namespace {
value_tables* the_tables = nullptr;
}
value_tables& tables() { return *the_tables; }
void create_value_tables() { the_tables = new value_tables(); }
void destroy_value_tables() {
  delete the_tables;
  the_tables = nullptr;
}

#pragma once
// Values f(i) of a function of the whole number i, computed ahead in chunks of 8192. Four
// tables (reciprocals, square roots, reciprocal square roots, logarithms) are built at start-up
// and live until exit. Each owns a nestable lock for callers on several threads.

#include <omp.h>

#include <cstdint>

#include "core/dyn_array.h"

class value_table {
 public:
  omp_nest_lock_t lock;
  dyn_array<dyn_array<double>*> chunks;  // owns the chunks

  value_table();
  value_table(const value_table&) = delete;
  value_table& operator=(const value_table&) = delete;
  virtual ~value_table();

  // Brings the chunk list to exactly one chunk: the last one when there are several.
  virtual void reset();
  // Computes chunk[max(1, start) .. count-1], then rewrites element 0.
  virtual void fill(dyn_array<double>& chunk, int32_t start) = 0;
  virtual int32_t chunk_size() { return 8192; }

 protected:
  // The first chunk; run by each table's constructor, once fill is its own.
  void add_first_chunk();
};

class reciprocal_table final : public value_table {
 public:
  reciprocal_table() { add_first_chunk(); }
  void fill(dyn_array<double>& chunk, int32_t start) override;
};

class sqrt_table final : public value_table {
 public:
  sqrt_table() { add_first_chunk(); }
  void fill(dyn_array<double>& chunk, int32_t start) override;
};

class inv_sqrt_table final : public value_table {
 public:
  inv_sqrt_table() { add_first_chunk(); }
  void fill(dyn_array<double>& chunk, int32_t start) override;
};

class log_table final : public value_table {
 public:
  log_table() { add_first_chunk(); }
  void fill(dyn_array<double>& chunk, int32_t start) override;
};

// The four tables of the process, in the order of their creation; made at start-up. The
// library's, for its users: the command computes its values directly.
struct value_tables {
  reciprocal_table reciprocals;
  sqrt_table square_roots;
  inv_sqrt_table inverse_square_roots;
  log_table logarithms;
};
value_tables& tables();
void create_value_tables();
void destroy_value_tables();

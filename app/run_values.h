#pragma once
// What the command line fixes for every file of a run.

#include <cstdint>

#include "core/sstring.h"

// Fixed for the whole run.
struct run_values {
  double k = 0;      // λ/(4π), as λ × 0.07957747154594776
  double k_inv = 0;  // 1/k
  bool correct = false;
  bool remove_old_ext = false;
  bool hash = false;       // '#' starts a comment
  int32_t skip_lines = 0;  // lines ignored at the start of every input, as stored
  bool xye = false;        // values in threes: Q, intensity, σ
  bool nm = false;         // Q in 1/nm: Q/10 is used
  bool strict = false;     // words, incomplete points and Q without an angle raise
  sstring out_dir;         // the outputs' folder, ending in a separator; "" beside the input

  run_values(double wavelength, bool correct_flag, bool remove_ext_flag);
};

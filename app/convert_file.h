#pragma once
// One listed file converted from Q to 2θ: read as pairs of Q and intensity, written beside the
// input as "2θ intensity" lines, the intensities optionally corrected by the Jacobian.

#include "core/dyn_array.h"
#include "core/sstring.h"

// Fixed for the whole run.
struct run_values {
  double k = 0;      // λ/(4π), as λ × 0.07957747154594776
  double k_inv = 0;  // 1/k
  bool correct = false;
  bool remove_old_ext = false;

  run_values(double wavelength, bool correct_flag, bool remove_ext_flag);
};

// The working columns; they live for the whole run and keep their capacity from file to file.
struct columns {
  dyn_array<double> x;      // Q, then 2θ in degrees
  dyn_array<double> y;      // intensities, corrected in place
  dyn_array<double> theta;  // θ in radians
};

double sum_abs(const dyn_array<double>& values);

// Converts dir + name. Raises the open, comment, read and write errors; an output that would
// replace its input is written aside and renamed over it only once complete.
void convert_file(const sstring& dir, const sstring& name, const run_values& run, columns& c);

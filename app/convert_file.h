#pragma once
// One listed file converted from Q to 2θ: read as pairs of Q and intensity (or threes with σ),
// written beside the input (or into the output folder) as "2θ intensity" lines, the
// intensities optionally corrected by the Jacobian. The steps of a file (load, parse, convert,
// write) share no state beyond their arguments, so that files may go to several threads.

#include "core/dyn_array.h"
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

// The working columns; they live for the whole run and keep their capacity from file to file.
struct columns {
  dyn_array<double> x;      // Q, then 2θ in degrees
  dyn_array<double> y;      // intensities, corrected in place
  dyn_array<double> theta;  // θ in radians
  dyn_array<double> sigma;  // σ of each intensity, corrected with it, when with_sigma
  bool with_sigma = false;
};

double sum_abs(const dyn_array<double>& values);

// Converts dir + name. Raises the open, comment, read and write errors, and with strict the
// errors of its values; an output that would replace its input is written aside and renamed
// over it only once complete, and refused when it is to go into the output folder.
void convert_file(const sstring& dir, const sstring& name, const run_values& run, columns& c);

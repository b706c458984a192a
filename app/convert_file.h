#pragma once
// One listed file converted from Q to 2θ: read as pairs of Q and intensity (or threes with σ),
// written beside the input (or into the output folder) as "2θ intensity" lines, the
// intensities optionally corrected by the Jacobian. The steps of a file (load, parse, convert,
// write) share no state beyond their arguments, so that files may go to several threads.

#include <cstdint>
#include <memory>

#include "app/point_lines.h"
#include "app/run_values.h"
#include "core/dyn_array.h"
#include "core/sstring.h"
#include "input/file_reader.h"

// The name a file's output gets: beside the input, or in the output folder under the file's
// own name; the extension rule applies to that name alone, never to a folder.
void output_name(const sstring& input, const run_values& run, sstring& output);

// Names the way Windows compares them: case ignored, '/' and '\\' alike.
bool same_name(const sstring& a, const sstring& b);

// One file between its two halves. Reading loads the input, names the output and checks the
// values (the sums of -correct, the faults of -strict); writing shows the console line and
// writes the output. Lines may be made ahead, in memory, on another thread than the writing.
struct prepared_file {
  sstring input;
  sstring output;
  std::unique_ptr<file_reader> reader;  // the loaded, cleaned text
  dyn_array<text_piece> pieces;
  dyn_array<piece_values> values;  // each piece's values, kept with -correct
  double scale = 1.0;
  text_block lines;
  bool lines_made = false;
};

// Names dir + name and its output, and loads the input on up to `threads` threads unless it is
// larger than `most` bytes (false: nothing is opened). Raises the open, read and comment errors.
bool load_input(const sstring& dir, const sstring& name, const run_values& run, prepared_file& f,
                int64_t most = INT64_MAX, int32_t threads = 1);
// Cuts the loaded text into pieces and checks them on up to `threads` threads; raises the
// errors of -strict, each the first of its kind in text order.
void check_input(const run_values& run, int32_t threads, prepared_file& f);
// Makes all the lines in memory.
void make_lines(const run_values& run, prepared_file& f);
// The console line and the output: the lines made ahead, or made now on up to `threads`
// threads. Raises the output's errors; an output that would replace its input is written
// aside and renamed over it only once complete, and refused when it is to go into the output
// folder.
void write_output(const run_values& run, int32_t threads, prepared_file& f);

// Converts dir + name on up to `threads` threads: all the steps above, the lines streamed into
// the output as they are made.
void convert_file(const sstring& dir, const sstring& name, const run_values& run,
                  int32_t threads = 1);

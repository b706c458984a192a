#pragma once
// The values of a loaded text read as points (Q and intensity, and σ with -xye) and made into
// the output's lines, piece by piece: the text is cut at white space, and a piece makes the
// lines of the points whose first value starts in it, reading past its end for the rest of its
// last point. Pieces share nothing but the text they read, so several threads may make them;
// their lines in piece order are the lines of the whole text.

#include <cstdint>

#include "app/run_values.h"
#include "core/dyn_array.h"
#include "core/sstring.h"

struct text_piece {
  const char* begin = nullptr;  // the first character of a value, or the text's end
  const char* end = nullptr;    // the next piece's begin, or the text's end
  int64_t values_before = 0;    // values that start before begin
};

// About this much text per piece: enough to share out, small enough that the lines of a few
// pieces per thread in flight are a small part of the text.
constexpr int64_t piece_bytes = int64_t(1) << 18;

// The pieces of the `length` bytes at text (a NUL at text[length]): one for a text of at most
// piece_bytes or for one thread, else pieces of about that size, their values counted on up to
// `threads` threads.
void cut_pieces(const char* text, int64_t length, int32_t threads, dyn_array<text_piece>& pieces);

// With -strict, the first fault of a piece in text order; a piece stops looking at its first
// word.
struct piece_check {
  const char* word = nullptr;      // the first value that is no number
  const char* no_angle = nullptr;  // the Q of the first point without an angle
  bool cut_short = false;          // the text ends inside its last point
};

// The converted values of a piece's points, kept with -correct: its scale factor needs every
// point before any line can be made, and the values are read only once.
struct piece_values {
  dyn_array<double> two_theta;
  dyn_array<double> intensity;        // corrected
  dyn_array<double> sigma;            // corrected, with -xye
  dyn_array<double> input_intensity;  // |I| as read, for the sum that the scale keeps
};

// Reads a piece's points: the faults of -strict into `check`, and with `kept` the values.
void check_piece(const text_piece& piece, const run_values& run, piece_check& check,
                 piece_values* kept);

// Lines made in memory, ahead of their file.
class text_block {
 public:
  char_buffer bytes;  // count: the bytes made

  char* room(int32_t n) {
    if (n > bytes.capacity - bytes.count) grow(n);
    return bytes.data + bytes.count;
  }
  void commit(int32_t n) { bytes.count += n; }
  void clear() { bytes.count = 0; }

 private:
  void grow(int32_t n);
};

// The lines of a piece's points, each intensity (and σ) multiplied by the scale factor, put at
// out.room() and out.commit(): a text_block or a file_writer. From the text, or from the values
// kept.
template <class sink>
void put_piece_lines(const text_piece& piece, const run_values& run, double scale, sink& out);
template <class sink>
void put_kept_lines(const piece_values& values, bool with_sigma, double scale, sink& out);

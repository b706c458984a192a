#include "app/point_lines.h"

#include <algorithm>
#include <cmath>

#include "core/char_set.h"
#include "core/format_buffers.h"
#include "input/number_text.h"
#include "output/file_writer.h"

namespace {

constexpr double degrees_of_two_theta = 114.59155902616476;

int32_t values_per_point(const run_values& run) { return run.xye ? 3 : 2; }

// The next value from p on, as atof reads its token; 0 at the end of the text, where p stays.
double next_value(const char*& p) {
  p = skip_white_text(p);
  if (*p == 0) return 0;
  const char* end = nullptr;
  double value = atof_in_place(p, end);
  p = end;
  return value;
}

const char* skip_values(const char* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i) p = find_token_end(skip_white_text(p));
  return p;
}

// Where the piece's first point starts: past the values that finish the previous piece's point.
const char* first_point(const text_piece& piece, int32_t per_point) {
  int64_t into_point = piece.values_before % per_point;
  return skip_values(piece.begin, into_point == 0 ? 0 : per_point - into_point);
}

double q_of(const run_values& run, double x) { return run.nm ? x / 10 : x; }

// One output line into the sink's room: "2θ I", or "2θ I σ".
template <bool with_sigma, class sink>
void put_line(sink& out, double x, double y, double sigma) {
  if (with_sigma) {
    char* start = out.room(g8_triple_line_room);
    out.commit(static_cast<int32_t>(put_g8_triple_line(start, x, y, sigma) - start));
  } else {
    char* start = out.room(g8_pair_line_room);
    out.commit(static_cast<int32_t>(put_g8_pair_line(start, x, y) - start));
  }
}

int64_t count_values(const char* p, const char* end) {
  int64_t n = 0;
  for (p = skip_white_text(p); p < end; p = skip_white_text(find_token_end(p))) ++n;
  return n;
}

}  // namespace

void cut_pieces(const char* text, int64_t length, int32_t threads, dyn_array<text_piece>& pieces) {
  pieces.count = 0;
  const char* text_end = text + length;
  // One thread reads the text in one go; counting values to cut it would be work for nothing.
  if (length <= piece_bytes || threads <= 1) {
    pieces.push_back(text_piece{skip_white_text(text), text_end, 0});
    return;
  }
  pieces.reserve(static_cast<int32_t>(length / piece_bytes + 2));
  const char* begin = skip_white_text(text);
  while (begin < text_end) {
    const char* end = text_end;
    if (text_end - begin > piece_bytes) end = skip_white_text(find_token_end(begin + piece_bytes));
    pieces.push_back(text_piece{begin, end, 0});
    begin = end;
  }
  if (pieces.count == 0) pieces.push_back(text_piece{text_end, text_end, 0});
  int32_t n = pieces.count;
  dyn_array<int64_t> counts(n);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
  for (int32_t i = 0; i < n; ++i) counts[i] = count_values(pieces[i].begin, pieces[i].end);
  int64_t before = 0;
  for (int32_t i = 0; i < n; ++i) {
    pieces[i].values_before = before;
    before += counts[i];
  }
}

void check_piece(const text_piece& piece, const run_values& run, piece_check& check,
                 piece_values* kept) {
  const int32_t per_point = values_per_point(run);
  if (kept != nullptr) {
    // A point takes at least four bytes ("1 2\n"); most take far more.
    int32_t guess = static_cast<int32_t>((piece.end - piece.begin) / 16 + 16);
    kept->two_theta.reserve(guess);
    kept->intensity.reserve(guess);
    kept->input_intensity.reserve(guess);
    if (per_point == 3) kept->sigma.reserve(guess);
  }
  const char* p = first_point(piece, per_point);
  for (;;) {
    p = skip_white_text(p);
    if (*p == 0 || p >= piece.end) return;
    const char* q_token = p;
    double v[3] = {0, 0, 0};
    for (int32_t j = 0; j < per_point; ++j) {
      p = skip_white_text(p);
      if (*p == 0) {
        check.cut_short = true;
        break;
      }
      if (run.strict && !whole_number(p, find_token_end(p))) {
        check.word = p;
        return;
      }
      v[j] = next_value(p);
    }
    double theta = std::asin(run.k * q_of(run, v[0]));
    if (run.strict && std::isnan(theta) && check.no_angle == nullptr) check.no_angle = q_token;
    if (kept != nullptr) {
      double factor = std::cos(theta) * run.k_inv;
      kept->two_theta.push_back(theta * degrees_of_two_theta);
      kept->input_intensity.push_back(std::fabs(v[1]));
      kept->intensity.push_back(factor * v[1]);
      if (per_point == 3) kept->sigma.push_back(std::fabs(factor) * v[2]);
    }
  }
}

void text_block::grow(int32_t n) {
  int64_t wanted = std::max<int64_t>(int64_t(bytes.count) + n, int64_t(bytes.capacity) * 2);
  bytes.set_capacity(static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)), true);
}

template <class sink>
void put_piece_lines(const text_piece& piece, const run_values& run, double scale, sink& out) {
  const int32_t per_point = values_per_point(run);
  const char* p = first_point(piece, per_point);
  const double sigma_scale = std::fabs(scale);
  for (;;) {
    p = skip_white_text(p);
    if (*p == 0 || p >= piece.end) return;
    double x = next_value(p);
    double y = next_value(p);
    double theta = std::asin(run.k * q_of(run, x));
    double factor = run.correct ? std::cos(theta) * run.k_inv : 1.0;
    if (run.correct) y = factor * y;
    x = theta * degrees_of_two_theta;
    if (per_point == 3) {
      double sigma = next_value(p);
      if (run.correct) sigma = std::fabs(factor) * sigma;
      put_line<true>(out, x, scale * y, sigma_scale * sigma);
    } else {
      put_line<false>(out, x, scale * y, 0.0);
    }
  }
}

template <class sink>
void put_kept_lines(const piece_values& values, bool with_sigma, double scale, sink& out) {
  const double sigma_scale = std::fabs(scale);
  for (int32_t i = 0; i < values.two_theta.count; ++i) {
    if (with_sigma)
      put_line<true>(out, values.two_theta[i], scale * values.intensity[i],
                     sigma_scale * values.sigma[i]);
    else
      put_line<false>(out, values.two_theta[i], scale * values.intensity[i], 0.0);
  }
}

template void put_kept_lines<text_block>(const piece_values&, bool, double, text_block&);
template void put_kept_lines<file_writer>(const piece_values&, bool, double, file_writer&);
template void put_piece_lines<text_block>(const text_piece&, const run_values&, double,
                                          text_block&);
template void put_piece_lines<file_writer>(const text_piece&, const run_values&, double,
                                           file_writer&);

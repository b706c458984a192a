#include "convert/point_lines.h"

#include <algorithm>
#include <cmath>

#include "core/char_set.h"
#include "core/format_buffers.h"
#include "output/file_writer.h"

namespace {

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

}  // namespace

void text_block::grow(int32_t n) {
  int64_t wanted = std::max<int64_t>(int64_t(bytes.count) + n, int64_t(bytes.capacity) * 2);
  bytes.set_capacity(static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)), true);
}

template <class sink>
void lines_from_text(const text_piece& piece, const conversion& settings,
                     const point_physics& physics, double scale, sink& out) {
  const int32_t per_point = settings.values_per_point();
  const bool correct = settings.correct;
  const char* p = first_point(piece, per_point);
  const double sigma_scale = std::fabs(scale);
  for (;;) {
    p = skip_white_text(p);
    if (*p == 0 || p >= piece.end) return;
    double x = next_value(p);
    double y = next_value(p);
    double theta = physics.theta(x);
    double factor = correct ? physics.jacobian(theta) : 1.0;
    if (correct) y = factor * y;
    x = point_physics::two_theta_deg(theta);
    if (per_point == 3) {
      double sigma = next_value(p);
      if (correct) sigma = std::fabs(factor) * sigma;
      put_line<true>(out, x, scale * y, sigma_scale * sigma);
    } else {
      put_line<false>(out, x, scale * y, 0.0);
    }
  }
}

template <class sink>
void lines_from_values(const piece_values& values, bool with_sigma, double scale, sink& out) {
  const double sigma_scale = std::fabs(scale);
  for (int32_t i = 0; i < values.two_theta.count; ++i) {
    if (with_sigma)
      put_line<true>(out, values.two_theta[i], scale * values.intensity[i],
                     sigma_scale * values.sigma[i]);
    else
      put_line<false>(out, values.two_theta[i], scale * values.intensity[i], 0.0);
  }
}

template void lines_from_values<text_block>(const piece_values&, bool, double, text_block&);
template void lines_from_values<file_writer>(const piece_values&, bool, double, file_writer&);
template void lines_from_text<text_block>(const text_piece&, const conversion&,
                                          const point_physics&, double, text_block&);
template void lines_from_text<file_writer>(const text_piece&, const conversion&,
                                           const point_physics&, double, file_writer&);

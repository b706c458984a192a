#include "core/format_buffers.h"

#include <omp.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

dyn_array<char_buffer>* buffers = nullptr;

char_buffer& buffer_for(const char* format) {
  char_buffer& b = (*buffers)[omp_get_thread_num()];
  b.set_count(static_cast<int32_t>(std::strlen(format)) + 1256);
  return b;
}

// to_chars with the general form and a precision writes exactly what "%.Ng" writes, NaN and
// infinities included; the buffer is far longer than any such text, so nothing is cut.
const char* general(const char* format, double value, int precision, bool line) {
  char_buffer& b = buffer_for(format);
  char* p = b.data;
  char* end = b.data + b.count - 2;
  if (line) *p++ = ' ';
  p = std::to_chars(p, end, value, std::chars_format::general, precision).ptr;
  if (line) *p++ = '\n';
  *p = 0;
  return b.data;
}

}  // namespace

dyn_array<char_buffer>& format_buffers() { return *buffers; }

void create_format_buffers(int32_t n) {
  buffers = new dyn_array<char_buffer>();
  buffers->resize(n);
}

void destroy_format_buffers() {
  delete buffers;
  buffers = nullptr;
}

const char* format_int(const char* format, int32_t value) {
  char_buffer& b = buffer_for(format);
  std::snprintf(b.data, static_cast<size_t>(b.count), format, value);
  return b.data;
}

const char* format_double(const char* format, double value) {
  char_buffer& b = buffer_for(format);
  std::snprintf(b.data, static_cast<size_t>(b.count), format, value);
  return b.data;
}

const char* format_g8(double value) { return general("%-.8g", value, 8, false); }
const char* format_g9(double value) { return general("%-.9g", value, 9, false); }
const char* format_g8_line(double value) { return general(" %-.8g\n", value, 8, true); }

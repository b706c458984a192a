#include "platform/faults.h"

#include <cstdio>

namespace platform {

namespace {
struct fault {
  int32_t remaining = 0;  // calls until the failing one; 0 when no fault is armed
  bool sticky = false;
  bool tripped = false;
};
fault faults[6];
}  // namespace

void inject_fault(io_call call, int32_t nth, bool sticky) {
  faults[static_cast<int>(call)] = fault{nth, sticky, false};
}

bool fault_due(io_call call) {
  fault& f = faults[static_cast<int>(call)];
  if (f.tripped) return f.sticky;
  if (f.remaining == 0) return false;
  if (--f.remaining > 0) return false;
  f.tripped = true;
  return true;
}

size_t read_file(void* buffer, size_t size, FILE* stream) {
  if (fault_due(io_call::read)) return 0;
  return std::fread(buffer, 1, size, stream);
}

size_t write_file(const void* buffer, size_t size, FILE* stream) {
  if (fault_due(io_call::write)) return 0;
  return std::fwrite(buffer, 1, size, stream);
}

int flush_file(FILE* stream) {
  if (fault_due(io_call::flush)) return EOF;
  return std::fflush(stream);
}

int close_file(FILE* stream) {
  // The stream is closed whatever the seam says, so a test leaves nothing open.
  int result = std::fclose(stream);
  return fault_due(io_call::close) ? EOF : result;
}

bool stream_failed(FILE* stream) { return std::ferror(stream) != 0; }

}  // namespace platform

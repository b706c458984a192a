#include "core/trace_log.h"

#include <omp.h>

#include <cstdint>
#include <cstdio>

#include "platform/file_system.h"

namespace {

// Ten characters: backslash, x, 8, backslash, t, 0, ".txt". No escape sequence in the name.
const char* trace_path = "\\x8\\t0.txt";

struct trace_state {
  double first_time = 0;
  double previous_time = 0;
  FILE* trace_file = nullptr;
  bool started = false;
};

trace_state state;
int32_t trace_counter = 0;

}  // namespace

void trace_log_redirect_for_testing(const char* path) { trace_path = path; }

void trace_log(const char* message) {
#pragma omp critical(ravelmap_trace)
  {
    if (!state.started) {
      state.started = true;
      // Opened before the clock starts, so that the first record's times measure only the
      // record itself (0.0000) and not how long the file system took to create the file.
      state.trace_file = platform::open_file(trace_path, "w");
      state.first_time = omp_get_wtime();
      state.previous_time = omp_get_wtime();
    }
    double dt = omp_get_wtime() - state.previous_time;
    state.previous_time = omp_get_wtime();
    if (FILE* f = state.trace_file) {
      std::fprintf(f, "%1d ", omp_get_thread_num());
      std::fprintf(f, "%6d ", trace_counter);
      std::fprintf(f, "%s ", message);
      std::fprintf(f, " t= %-1.4f", dt);
      std::fprintf(f, " t0= %-1.4f", omp_get_wtime() - state.first_time);
      std::fprintf(f, "\n");
      std::fflush(f);
    }
    // Counted even when the file could not be created, so numbers stay in writing order.
    ++trace_counter;
  }
}

#include "core/thread_count.h"

#include <omp.h>

namespace {
int32_t cached = 0;
}

int32_t thread_count() {
  if (cached != 0) return cached;
  cached = requested_thread_count();
  int32_t m = omp_get_max_threads();
  int32_t count = cached == 0 || cached > m ? m : cached;
  cached = count;
  omp_set_dynamic(count);
  omp_set_num_threads(1);
  return count;
}

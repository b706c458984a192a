// Preloaded into a process to count its calls of malloc, calloc and realloc (operator new
// comes through malloc). At exit the count goes to the file named by COUNT_ALLOCATIONS_OUT.
// glibc only: it forwards to glibc's own entry points.

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t n);

static unsigned long long allocations = 0;

void* malloc(size_t n) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  return __libc_malloc(n);
}

void* calloc(size_t n, size_t size) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  return __libc_calloc(n, size);
}

void* realloc(void* p, size_t n) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  return __libc_realloc(p, n);
}
}

namespace {

struct report {
  ~report() {
    unsigned long long n = allocations;  // before stdio allocates anything of its own
    const char* name = std::getenv("COUNT_ALLOCATIONS_OUT");
    if (name == nullptr) return;
    if (std::FILE* f = std::fopen(name, "w")) {
      std::fprintf(f, "%llu\n", n);
      std::fclose(f);
    }
  }
} const reported;

}  // namespace

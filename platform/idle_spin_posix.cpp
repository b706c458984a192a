#include "platform/idle_spin.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

bool named(const char* entry, const char* name) {
  size_t n = std::strlen(name);
  return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
}

// About a tenth of a millisecond: a thread that is needed again at once finds its work without a
// sleep and a wake, and one that is idle longer gives its core back.
const char* const short_spin = "GOMP_SPINCOUNT=10000";

// True when the system started this program itself, through its loader, so that /proc/self/exe
// is this program: not when the loader was run with the program's name as its argument (the
// system then started the loader alone, and no loader's base is given). A program started with
// other rights than its caller's (set-user-ID) is not started again either.
bool started_by_the_system() { return getauxval(AT_BASE) != 0 && getauxval(AT_SECURE) == 0; }

// The run time reads its settings in its own initialiser, before anything of the program runs,
// and the environment cannot be changed this early (the C library sets it up after this). So the
// program starts itself again, once, with the setting added; where that cannot be done it goes
// on as it is. One thread has nothing to spin: it is not started again.
void choose_idle_spin(int, char** argv, char** envp) {
  if (envp == nullptr || argv == nullptr || argv[0] == nullptr || !started_by_the_system()) return;
  std::vector<char*> env;
  for (char** e = envp; *e != nullptr; ++e) {
    if (named(*e, "OMP_WAIT_POLICY") || named(*e, "GOMP_SPINCOUNT")) return;
    if (named(*e, "OMP_NUM_THREADS") && std::strcmp(*e, "OMP_NUM_THREADS=1") == 0) return;
    env.push_back(*e);
  }
  env.push_back(const_cast<char*>(short_spin));
  env.push_back(nullptr);
  execve("/proc/self/exe", argv, env.data());
}

using pre_initialiser = void (*)(int, char**, char**);

// The program's pre-initialisers run before any shared library's initialisers.
__attribute__((section(".preinit_array"), used)) const pre_initialiser choose_at_load =
    choose_idle_spin;

}  // namespace

// Started again with the setting, or by a user who chose the same.
bool idle_spin_chosen() {
  const char* spin = std::getenv("GOMP_SPINCOUNT");
  return spin != nullptr && std::strcmp(spin, std::strchr(short_spin, '=') + 1) == 0;
}

}  // namespace platform

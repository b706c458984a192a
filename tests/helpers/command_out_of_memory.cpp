// The command's run with an allocation failing once the list is made:
//   command_out_of_memory WAVELENGTH PATTERN [switches]
// Shows how the one handler answers an error that is not one of the run's own.

#include <new>

#include "app/command.h"

namespace {
void fail_allocation() { throw std::bad_alloc(); }
}  // namespace

int main(int argc, char** argv) { return run_command(argc, argv, fail_allocation); }

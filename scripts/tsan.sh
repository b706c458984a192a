#!/bin/sh
# Builds the command and its command tests with ThreadSanitizer in build-tsan and runs the tests
# of runs on several threads there. It takes clang with LLVM's OpenMP run time and its archer
# tool, which tells ThreadSanitizer how OpenMP's own barriers and locks order memory (GCC's
# libgomp is not instrumented, so a build with it reports races that are not there). A report
# ends the command with code 86, which fails the test that ran it. Only what happens inside the
# uninstrumented run time itself is left out (ignore_noninstrumented_modules).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
jobs=${JOBS:-4}
# The clang of scripts/install-deps.sh, whose OpenMP package brings the archer tool.
. "$root/scripts/llvm-version.sh"
llvm_lib=/usr/lib/llvm-$llvm/lib

sh "$root/scripts/install-deps.sh" build fuzz
if [ ! -e "$llvm_lib/libarcher.so" ]; then
  echo "tsan: $llvm_lib/libarcher.so is missing (libomp-$llvm-dev)" >&2
  exit 2
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="clang++-$llvm" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread -Wl,-rpath,$llvm_lib" \
  -DRAVELMAP_WERROR="${RAVELMAP_WERROR:-OFF}"
cmake --build "$build" -j"$jobs" --target ravelmap command_tests

TSAN_OPTIONS=ignore_noninstrumented_modules=1:halt_on_error=1:exitcode=86
OMP_TOOL_LIBRARIES="$llvm_lib/libarcher.so"
export TSAN_OPTIONS OMP_TOOL_LIBRARIES

"$build/tests/command_tests" --gtest_filter='parallel_test.*:parallel_fault_test.*'

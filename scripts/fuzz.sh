#!/bin/sh
# Builds the libFuzzer targets in build-fuzz and runs each for a bounded time (default 60 s).
#   scripts/fuzz.sh [seconds]
# New inputs go to build-fuzz/fuzz-work/TARGET/corpus, the seeds in tests/fuzzing/corpus stay
# as they are; a crash leaves its input in build-fuzz/fuzz-work/TARGET/ and fails this script.
# RAVELMAP_WERROR=ON in the environment turns warnings into errors, as CI does.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
jobs=${JOBS:-4}
targets="comments_fuzzer listing_fuzzer paths_fuzzer convert_fuzzer number_fuzzer"

sh "$root/scripts/install-deps.sh" fuzz
. "$root/scripts/llvm-version.sh"

# The first clang that links a libFuzzer target with OpenMP builds them, named to CMake by its
# full path: a clang++ that comes first on PATH may be another one, without that run time.
mkdir -p "$build/clang-probe"
probe="$build/clang-probe/probe"
cat >"$probe.cpp" <<'EOF2'
#include <omp.h>
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
  return omp_get_max_threads() > 0 ? 0 : 1;
}
EOF2
cxx=""
for candidate in "clang++-$llvm" clang++; do
  found=$(command -v "$candidate") || continue
  if "$found" -fsanitize=fuzzer -fopenmp "$probe.cpp" -o "$probe" >/dev/null 2>&1; then
    cxx=$found
    break
  fi
done
if [ -z "$cxx" ]; then
  echo "fuzz.sh: no clang++ links a libFuzzer target with OpenMP (see scripts/install-deps.sh)" >&2
  exit 1
fi
echo "fuzz.sh: building with $cxx"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELMAP_FUZZ=ON -DRAVELMAP_TESTS=OFF \
  -DRAVELMAP_WERROR="${RAVELMAP_WERROR:-OFF}"
cmake --build "$build" -j"$jobs" --target fuzz_targets

UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS ASAN_OPTIONS

status=0
for target in $targets; do
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus"
  echo "fuzz.sh: $target for $seconds s"
  # Run from the work folder: whatever a run leaves in its current directory stays there.
  # close_fd_mask=1 silences the conversion's progress lines on standard output.
  if ! (cd "$work" && "$build/tests/fuzzing/$target" -max_total_time="$seconds" \
        -max_len=4096 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 \
        -artifact_prefix="$work/" corpus "$root/tests/fuzzing/corpus/$target"); then
    echo "fuzz.sh: $target FAILED; see $work/" >&2
    status=1
  fi
done
exit $status

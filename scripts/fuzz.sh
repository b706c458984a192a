#!/bin/sh
# Builds the libFuzzer targets in build-fuzz and runs each for a bounded time (default 60 s).
#   scripts/fuzz.sh [seconds]
# New inputs go to build-fuzz/fuzz-work/TARGET/corpus, the seeds in tests/fuzzing/corpus stay
# as they are; a crash leaves its input in build-fuzz/fuzz-work/TARGET/ and fails this script.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
jobs=${JOBS:-4}
targets="comments_fuzzer listing_fuzzer paths_fuzzer convert_fuzzer number_fuzzer"

# clang, its libFuzzer run time and its OpenMP run time come from Debian's packages.
need=""
command -v clang++ >/dev/null 2>&1 || need="$need clang-14"
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need="$need libclang-rt-14-dev"
ls /usr/lib/llvm-14/lib/clang/*/include/omp.h >/dev/null 2>&1 || need="$need libomp-14-dev"
if [ -n "$need" ]; then
  echo "fuzz.sh: installing$need"
  apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need
fi
cxx=$(command -v clang++ || command -v clang++-14)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELMAP_FUZZ=ON -DRAVELMAP_TESTS=OFF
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

#!/bin/sh
# Builds the libFuzzer targets in build-fuzz and runs each for a bounded time. Every
# tests/fuzzing/NAME_fuzzer.cpp is a target, seeded from tests/fuzzing/corpus/NAME_fuzzer.
#   scripts/fuzz.sh [SECONDS]
#     One process a target, SECONDS each (default 60), as CI runs them. New inputs go to
#     build-fuzz/fuzz-work/TARGET/corpus; the seeds in the repo stay as they are.
#   scripts/fuzz.sh --long [SECONDS] [-jobs N | -workers N]
#     N processes a target (default: every core), SECONDS each (default 600); then what the run
#     found that reaches new code is merged into the target's seeds in the repo (created when
#     missing), so that later short runs start from it. A target that fails keeps its seeds.
# A crash leaves its input in build-fuzz/fuzz-work/TARGET/ and fails this script.
# RAVELMAP_WERROR=ON in the environment turns warnings into errors, as CI does.
set -eu

usage() {
  echo "usage: fuzz.sh [SECONDS] | fuzz.sh --long [SECONDS] [-jobs N | -workers N]" >&2
  exit 2
}
whole_number() {
  case $1 in
    '' | *[!0-9]*) return 1 ;;
    *) [ "$1" -gt 0 ] ;;
  esac
}

long=0
seconds=""
fuzz_jobs=""
while [ $# -gt 0 ]; do
  case $1 in
    --long) long=1 ;;
    -jobs | -workers)
      [ $# -gt 1 ] || usage
      fuzz_jobs=$2
      shift
      ;;
    -jobs=* | -workers=*) fuzz_jobs=${1#*=} ;;
    *)
      [ -z "$seconds" ] || usage
      seconds=$1
      ;;
  esac
  shift
done
if [ $long = 1 ]; then
  seconds=${seconds:-600}
  fuzz_jobs=${fuzz_jobs:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)}
else
  seconds=${seconds:-60}
  [ -z "$fuzz_jobs" ] || usage
  fuzz_jobs=1
fi
whole_number "$seconds" || usage
whole_number "$fuzz_jobs" || usage

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
jobs=${JOBS:-4}
targets=""
for source in "$root"/tests/fuzzing/*_fuzzer.cpp; do
  [ -e "$source" ] || continue
  targets="$targets $(basename "$source" .cpp)"
done
if [ -z "$targets" ]; then
  echo "fuzz.sh: no tests/fuzzing/*_fuzzer.cpp" >&2
  exit 1
fi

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

# The limits of every run, the merge included: close_fd_mask=1 silences the conversion's
# progress lines on standard output.
limits="-max_len=4096 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1"

status=0
for target in $targets; do
  fuzzer="$build/tests/fuzzing/$target"
  work="$build/fuzz-work/$target"
  seeds="$root/tests/fuzzing/corpus/$target"
  mkdir -p "$work/corpus"
  [ $long = 0 ] || mkdir -p "$seeds"
  set -- corpus
  [ ! -d "$seeds" ] || set -- corpus "$seeds"
  if [ $long = 0 ]; then
    echo "fuzz.sh: $target for $seconds s"
    # Run from the work folder: whatever a run leaves in its current directory stays there.
    if ! (cd "$work" && "$fuzzer" -max_total_time="$seconds" $limits -print_final_stats=1 \
          -artifact_prefix="$work/" "$@"); then
      echo "fuzz.sh: $target FAILED; see $work/" >&2
      status=1
    fi
    continue
  fi

  echo "fuzz.sh: $target for $seconds s on $fuzz_jobs processes (logs in $work/fuzz-*.log)"
  before=$(ls "$seeds" | wc -l)
  rm -f "$work"/fuzz-*.log
  if ! (cd "$work" && "$fuzzer" -max_total_time="$seconds" $limits -print_final_stats=1 \
        -jobs="$fuzz_jobs" -workers="$fuzz_jobs" -artifact_prefix="$work/" "$@" >/dev/null); then
    echo "fuzz.sh: $target FAILED; see $work/; its seeds stay as they are" >&2
    status=1
    continue
  fi
  # Only inputs that reach code the seeds do not are kept.
  (cd "$work" && "$fuzzer" -merge=1 $limits "$seeds" corpus >merge.log 2>&1) || {
    echo "fuzz.sh: $target: merging into $seeds FAILED; see $work/merge.log" >&2
    status=1
    continue
  }
  after=$(ls "$seeds" | wc -l)
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work"/fuzz-*.log | awk '{ n += $1 } END { print n + 0 }')
  # The coverage of the seeds as they now stand, from one pass over them.
  coverage=$(cd "$work" && "$fuzzer" -runs=0 $limits "$seeds" 2>&1 |
    sed -n 's/.*INITED \(cov: [0-9]* ft: [0-9]*\).*/\1/p' | tail -n 1)
  echo "fuzz.sh: $target: $runs runs; seeds $before -> $after files, $coverage"
done
exit $status

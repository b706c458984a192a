#!/bin/sh
# Builds everything with AddressSanitizer and UBSan in build-asan and runs the whole test suite
# there. Any sanitizer report (a leak included) fails a test, and any failed test fails this.
# RAVELMAP_WERROR=ON in the environment turns warnings into errors, as CI does.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
jobs=${JOBS:-4}

sh "$root/scripts/install-deps.sh" build

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRAVELMAP_SANITIZE=ON \
  -DRAVELMAP_WERROR="${RAVELMAP_WERROR:-OFF}"
cmake --build "$build" -j"$jobs"

# A report ends its process with code 86, so a report in the built command run as a child of a
# test shows as a wrong exit code even where the expected code is 1. Nothing is suppressed.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86
export ASAN_OPTIONS UBSAN_OPTIONS

ctest --test-dir "$build" -j"$jobs" --output-on-failure

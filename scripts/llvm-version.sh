# The one clang of the builds that need clang (libFuzzer, ThreadSanitizer with LLVM's OpenMP):
# scripts/install-deps.sh names its packages, scripts/fuzz.sh and scripts/tsan.sh build with it.
# Sourced by those scripts.
llvm=14

#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
#   scripts/test.sh               normal build in build/
#   scripts/test.sh --sanitize    AddressSanitizer + UndefinedBehaviorSanitizer
#                                 build in build-asan/
# Further arguments go to ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

build=${BUILD_DIR:-$top/build}
config=(-DZUMO_WERROR=ON)
if [[ ${1:-} == --sanitize ]]; then
  shift
  build=${BUILD_DIR:-$top/build-asan}
  config+=(-DZUMO_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug)
  # Qt and the system libraries keep some allocations for the whole process
  # life; the suppressions name them so our own leaks still fail a test.
  export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
cmake -S "$top" -B "$build" -G Ninja "${config[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer (GCC's
# "undefined" and float-cast-overflow, which it leaves out; see GREMMEL_SANITIZE) in its own
# build directory and runs it: any sanitizer report fails its test. Leaks that FLTK and
# Xlib keep for the life of the process are suppressed by tests/lsan.supp, which names only
# those libraries' frames.
#   scripts/sanitize.sh [build-asan]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
jobs=${JOBS:-$(nproc)}
# -Og: the sanitizers find the same faults as at -O2, and the build takes less than half
# as long, which on a machine of two cores is most of `make test`.
flags="-Og -g -DNDEBUG"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DGREMMEL_SANITIZE=ON -DGREMMEL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build" && ctest --output-on-failure -j"$jobs"

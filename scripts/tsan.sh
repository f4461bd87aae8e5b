#!/usr/bin/env bash
# Builds the LV2 plug-in and its tests that drive it from more than one thread (a worker
# thread, save() beside run(), the commands' hand-over) with ThreadSanitizer, in its own
# build directory, and runs them: any data race or lock fault fails the run. The tests that
# count allocations replace malloc, which ThreadSanitizer's runtime owns, so they stay out.
#   scripts/tsan.sh [build-tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
jobs=${JOBS:-$(nproc)}
tests=(lv2_SaveBesideRun_test lv2_Exchange_test lv2_Plugin_test)
flags=-fsanitize=thread
# -Og, as the other sanitizer build: the same races found, in less build time.
level="-Og -g -DNDEBUG"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="$level" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level" -DGREMMEL_BENCH=OFF -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$jobs" --target "${tests[@]}"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
for t in "${tests[@]}"; do
  echo "== tsan: $t"
  "$build/tests/$t" --gtest_brief=1
done

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) in their own build directory and runs
# each one, seeded with real patch texts and the regression corpus.
#   scripts/fuzz.sh [-b build-fuzz] -r RUNS      bounded: RUNS inputs per target, fixed seed,
#                                                a fresh corpus every time (as `make test` does)
#   scripts/fuzz.sh [-b build-fuzz] -t SECONDS   open-ended: SECONDS per target, the corpus
#                                                kept in fuzz/corpus-work/<target> between runs
# A crashing input is left in <build>/artifacts/<target>/; once the fault is fixed, copy it
# into fuzz/regressions/<target>/ so the ordinary tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz runs= seconds=
while getopts "b:r:t:" o; do
  case $o in
    b) build=$OPTARG ;;
    r) runs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
[ -n "$runs$seconds" ] || { echo "usage: $0 [-b dir] -r RUNS | -t SECONDS" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DGREMMEL_FUZZ=ON -DGREMMEL_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target fuzz_lsys_streamin fuzz_gremmel_streamin fuzz_seed_corpus

rm -rf "$build/seeds"
"$build/fuzz/fuzz_seed_corpus" "$build/seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each target runs in processes of its own, side by side; their reports follow in order.
# Bounded, a target's RUNS are shared by two processes with seeds of their own, so the
# slower target does not hold up the stage on a machine of two cores.
run() {
  local t=$1 part=$2 corpus limit
  if [ -n "$runs" ]; then
    corpus=$build/corpus/$t/$part
    rm -rf "$corpus"
    limit=(-runs="$(( (runs + part - 1) / 2 ))" -seed="$part")
  else
    corpus=fuzz/corpus-work/$t
    limit=(-max_total_time="$seconds")
  fi
  mkdir -p "$corpus" "$build/artifacts/$t" "fuzz/regressions/$t"
  "$build/fuzz/fuzz_$t" "${limit[@]}" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -dict=fuzz/patch.dict -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
    "$corpus" "$build/seeds/$t" "fuzz/regressions/$t" >"$build/fuzz-$t-$part.log" 2>&1
}
targets=(lsys_streamin gremmel_streamin)
parts=(1)
[ -n "$runs" ] && parts=(1 2)
pids=()
for t in "${targets[@]}"; do
  for part in "${parts[@]}"; do
    run "$t" "$part" &
    pids+=($!)
  done
done
status=0
k=0
for t in "${targets[@]}"; do
  echo "== fuzz_$t (${runs:+$runs runs}${seconds:+$seconds s})"
  for part in "${parts[@]}"; do
    log=$build/fuzz-$t-$part.log
    if wait "${pids[$k]}"; then
      grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$log" | tail -n1
      grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log"
    else
      status=1
      tail -n 40 "$log"
      echo "fuzz_$t found a fault; the input is in $build/artifacts/$t/ (log: $log)" >&2
    fi
    k=$((k + 1))
  done
done
exit $status

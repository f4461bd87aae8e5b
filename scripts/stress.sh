#!/usr/bin/env bash
# The main suite (the main build's ctest) STRESS_RUNS times in a row (default 20), each at
# -j$(nproc), with one busy loop per core beside it. Prints each run's failures and a
# summary; exits non-zero if any run failed. The busy loops are stopped by their pids on
# exit or interrupt. Usage: stress.sh [BUILD]
set -uo pipefail

build=${1:-build}
runs=${STRESS_RUNS:-20}
cores=$(nproc)
logs=$(mktemp -d "${TMPDIR:-/tmp}/gremmel-stress.XXXXXX")

loops=()
stop_loops() {
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${loops[@]}"; do wait "$p" 2>/dev/null; done
  loops=()
}
trap stop_loops EXIT
trap 'stop_loops; exit 130' INT TERM

for _ in $(seq 1 "$cores"); do
  (while :; do :; done) &
  loops+=($!)
done

failed_runs=0
failures=0
for run in $(seq 1 "$runs"); do
  log="$logs/run$run.log"
  start=$SECONDS
  (cd "$build" && ctest -j"$cores" --output-on-failure >"$log" 2>&1)
  status=$?
  took=$((SECONDS - start))
  # ctest's list of failed tests: "  12 - Suite.Name (Failed)".
  failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)
  if [ "$status" -ne 0 ]; then
    failed_runs=$((failed_runs + 1))
    n=$(printf '%s\n' "$failed" | grep -c . || true)
    failures=$((failures + n))
    echo "run $run/$runs: FAILED in ${took}s (log: $log)"
    [ -n "$failed" ] && printf '%s\n' "$failed"
  else
    echo "run $run/$runs: passed in ${took}s"
  fi
done

stop_loops
summary="stress: $runs runs with $cores busy loops beside ctest -j$cores: $failed_runs failed runs, $failures failed tests"
if [ "$failed_runs" -eq 0 ]; then
  rm -rf "$logs"
  echo "$summary"
  exit 0
fi
echo "$summary (logs in $logs)"
exit 1

#!/usr/bin/env bash
# Runs a window test inside its own Xvfb, so window tests never share a screen and never
# depend on the caller's display. Listing the tests needs no X server.
set -euo pipefail
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done
if ! command -v Xvfb >/dev/null; then
  echo "xvfb-run.sh: Xvfb is not installed (Debian package xvfb); window tests cannot run" >&2
  exit 2
fi
dir=$(mktemp -d)
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
for _ in $(seq 1 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xpid" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 2; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "xvfb-run.sh: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$dir/display")"
"$@"

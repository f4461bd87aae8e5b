#!/usr/bin/env bash
# Writes docs/gremmel-window.png: the stand-alone harness on a private X server, after three
# presses of "+" so the displays show grown patterns, cut to the window.
# Usage: scripts/screenshot.sh [build dir] [output png]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
out=$(realpath -m "${2:-$src/docs/gremmel-window.png}")

if [ -z "${GREMMEL_SHOT_INSIDE:-}" ]; then
  GREMMEL_SHOT_INSIDE=1 exec "$src/tests/xvfb-run.sh" "$0" "$build" "$out"
fi

"$build/gremmel" &
harness=$!
trap 'kill "$harness" 2>/dev/null || true' EXIT

win=
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --name '^PluginGUI$' 2>/dev/null | head -n1) && [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { echo "screenshot.sh: the harness window did not appear" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$win")"

# "+" is the 29 x 28 button at (97, 22) in the window.
for _ in 1 2 3; do
  xdotool mousemove $((X + 111)) $((Y + 36)) click 1
  sleep 0.2
done
xdotool mousemove $((X + WIDTH + 20)) $((Y + HEIGHT + 20))
sleep 0.3
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"

# Close with "X", as a user would; the harness ends with its status 1.
xdotool mousemove $((X + 10)) $((Y + 9)) click 1
status=0
wait "$harness" || status=$?
trap - EXIT
[ "$status" -eq 1 ] || { echo "screenshot.sh: harness exited with $status, expected 1" >&2; exit 1; }
echo "wrote $out"

#!/usr/bin/env bash
# Writes docs/gremmel-lv2-jalv.png: the plug-in's UI inside jalv.gtk3, on a private X server
# with a JACK dummy server, after three presses of "Push" so the patterns have grown, cut to
# jalv's window. The UI says where its widgets are (GREMMEL_UI_DUMP). Both servers and jalv
# are stopped by their pids.
# Usage: scripts/lv2-screenshot.sh [build dir] [output png]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
out=$(realpath -m "${2:-$src/docs/gremmel-lv2-jalv.png}")

if [ -z "${GREMMEL_SHOT_INSIDE:-}" ]; then
  GREMMEL_SHOT_INSIDE=1 exec "$src/tests/xvfb-run.sh" "$0" "$build" "$out"
fi

export LV2_PATH="$build/lv2"
export JACK_DEFAULT_SERVER="gremmel-shot-$$"
export JACK_NO_AUDIO_RESERVATION=1
dir=$(mktemp -d)
jackd=
jalv=
stop() {
  local pid
  for pid in $jalv $jackd; do
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap stop EXIT

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$dir/jackd.log" 2>&1 &
jackd=$!
for _ in $(seq 1 100); do
  jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done

mkdir "$dir/dump"
GREMMEL_UI_DUMP="$dir/dump" jalv.gtk3 urn:gremmel:midi >"$dir/jalv.log" 2>&1 &
jalv=$!
win=
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --name '^gremmel \(MIDI\)$' 2>/dev/null | head -n1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "lv2-screenshot.sh: jalv's window did not appear" >&2; cat "$dir/jalv.log" >&2; exit 1; }
# The plug-in's window: the one X window the UI described.
ui=
for _ in $(seq 1 100); do
  ui=$(ls "$dir/dump" 2>/dev/null | grep -v part | head -n1) && [ -n "$ui" ] && break
  sleep 0.1
done
[ -n "$ui" ] || { echo "lv2-screenshot.sh: the UI described no window" >&2; cat "$dir/jalv.log" >&2; exit 1; }
sleep 0.5
# "Push": its box from the description, clicked in its middle.
read -r px py pw ph < <(awk '/ text Push$/ { print $2, $3, $4, $5 }' "$dir/dump/$ui")
for _ in 1 2 3; do
  xdotool mousemove --window "$ui" $((px + pw / 2)) $((py + ph / 2)) click 1
  sleep 0.3
done
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + WIDTH + 20)) $((Y + HEIGHT + 20))
sleep 0.5
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "wrote $out"

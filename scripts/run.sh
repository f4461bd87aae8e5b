#!/usr/bin/env bash
# `make run`: the stand-alone harness with its window where there is a display; without
# one, the default module played headless for a few seconds, its note events printed.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}" ] && [ -x "$build/gremmel" ]; then
  exec "$build/gremmel"
fi
# A fresh module's patterns are the bare start symbol "0", which plays nothing, so the
# headless run grows them first, as pressing "+" five times in the window would.
echo "No display: the default module, grown five generations, played headless for 8 s:" >&2
exec "$build/gremmel-shape" push 5, speed 0.8, play 8 s

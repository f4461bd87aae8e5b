#!/usr/bin/env bash
# `make run`: the stand-alone harness with its window where there is a display; without
# one, the default module played headless for a few seconds, its note events printed.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}" ] && [ -x "$build/gremmel" ]; then
  exec "$build/gremmel"
fi
# A fresh module's patterns are the bare start symbol, which plays no notes; say so, so
# that an empty listing does not look like a fault.
echo "No display: playing a fresh gremmel headless for 8 s; note events follow, if any." >&2
echo "(Fresh patterns play nothing until grown: try $build/gremmel-shape seed 7, clear, push 4, play 8 s)" >&2
exec "$build/gremmel-host" play --seconds 8

#!/usr/bin/env bash
# `make run`: the stand-alone harness with its window where there is a display; without
# one, the default module played headless for a few seconds, its note events printed.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}" ] && [ -x "$build/gremmel" ]; then
  exec "$build/gremmel"
fi
exec "$build/gremmel-host" play --seconds 8

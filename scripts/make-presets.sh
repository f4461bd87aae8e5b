#!/usr/bin/env bash
# Makes the LV2 bundle's presets anew: builds gremmel-presets and has it write lv2/bundle/presets/
# of the source tree (one Turtle file per preset and plug-in, and the manifest's listing).
# Run it after changing a recipe in tools/PresetBank.cpp, or anything that changes how
# patterns grow; the presets test fails until the committed files match a new run.
#   scripts/make-presets.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target gremmel_presets -j"${JOBS:-$(nproc)}" >/dev/null
rm -rf lv2/bundle/presets
"$build/gremmel-presets" lv2/bundle
echo "wrote $(ls lv2/bundle/presets | wc -l) files to lv2/bundle/presets"

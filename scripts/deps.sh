#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (as root), or says exactly
# which to install. Run by `make test`, `make run` and the other make targets; with
# `--bench`, the packages `make bench` compares against instead.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfltk1.3-dev libx11-dev
  libsndfile1-dev libpng-dev
  xvfb xauth xdotool x11-apps imagemagick
  sox timidity freepats midicsv valgrind
  # The LV2 UI in jalv's GTK and Qt hosts: suil's X11-in-Qt wrapper needs Qt's X11 extras,
  # and xwininfo finds the UI inside jalv's window for the screenshot.
  jalv jackd2 libqt5x11extras5 x11-utils
  # A synth and its sound font, for hearing a new instance in jalv.
  fluidsynth timgm6mb-soundfont
  # The LV2 plug-ins: headers, the lilv test host, lv2info and the Turtle validator (sordi),
  # Ardour headless with its packaged synth (jalv and jackd2 are above).
  lv2-dev liblilv-dev lilv-utils sordi ardour ardour-lv2-plugins
)
# Plug-ins the benchmarks measure ours against (x42's step sequencer and MIDI generator).
BENCH_PACKAGES=(x42-plugins)
if [ "${1:-}" = --bench ]; then PACKAGES=("${BENCH_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs the Debian packages of the lists named (as root), or says exactly which to
# install. `make install` and `make deb` need only "build"; `make test` and the other make
# targets take "all" (build, test and bench); `make bench` also asks for "compare".
#   scripts/deps.sh [build|test|bench|compare|all]...    (default: all)
#   scripts/deps.sh --list LIST...                       prints the packages, one a line
#   scripts/deps.sh --bench                              the same as "compare"
set -euo pipefail

# The product: the module, the harness, the host tools and the LV2 bundle.
BUILD_PACKAGES=(
  build-essential cmake pkg-config
  libfltk1.3-dev libx11-dev
  libsndfile1-dev libpng-dev
  lv2-dev
)

# The tests, the sanitizer and fuzz builds, and the Debian package's checks.
TEST_PACKAGES=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  xvfb xauth xdotool x11-apps imagemagick
  sox timidity freepats midicsv valgrind
  # The LV2 UI in jalv's GTK and Qt hosts: suil's X11-in-Qt wrapper needs Qt's X11 extras,
  # and xwininfo finds the UI inside jalv's window for the screenshot.
  jalv jackd2 libqt5x11extras5 x11-utils
  # The tests' own JACK clients, which read the plug-ins' MIDI in jalv.
  libjack-jackd2-dev
  # A synth and its sound font, for hearing a new instance in jalv.
  fluidsynth timgm6mb-soundfont
  # The LV2 plug-ins: the lilv test host, lv2info and the Turtle validator (sordi),
  # Ardour headless with its packaged synth (jalv and jackd2 are above).
  liblilv-dev lilv-utils sordi ardour ardour-lv2-plugins
  # The package: its checker, and the fresh Debian it is installed into.
  lintian debootstrap
)

BENCH_PACKAGES=(
  libbenchmark-dev
)

# Plug-ins the benchmarks measure ours against (x42's step sequencer and MIDI generator):
# installed when they can be, and no part of "all".
COMPARE_PACKAGES=(x42-plugins)

packages_of() {
  case "$1" in
    build) printf '%s\n' "${BUILD_PACKAGES[@]}" ;;
    test) printf '%s\n' "${TEST_PACKAGES[@]}" ;;
    bench) printf '%s\n' "${BENCH_PACKAGES[@]}" ;;
    compare) printf '%s\n' "${COMPARE_PACKAGES[@]}" ;;
    all) packages_of build; packages_of test; packages_of bench ;;
    *) echo "deps.sh: no package list '$1' (build, test, bench, compare or all)" >&2; exit 2 ;;
  esac
}

list=0
if [ "${1:-}" = "--list" ]; then list=1; shift; fi
if [ "${1:-}" = "--bench" ]; then set -- compare; fi
[ $# -eq 0 ] && set -- all
wanted=()
for l in "$@"; do
  case "$l" in build | test | bench | compare | all) ;; *) packages_of "$l" ;; esac
  mapfile -t -O "${#wanted[@]}" wanted < <(packages_of "$l")
done
if [ "$list" -eq 1 ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

missing=()
for p in "${wanted[@]}"; do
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

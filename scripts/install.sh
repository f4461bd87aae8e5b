#!/usr/bin/env bash
# Installs the LV2 bundle where hosts look for it, and the host tools, from a build; or,
# with -u, removes what it installed.
#   scripts/install.sh [-u] [build]
# The bundle goes to $LV2_DIR (default ~/.lv2, or /usr/local/lib/lv2 as root), the tools to
# $PREFIX/lib/gremmel with links in $PREFIX/bin (default ~/.local, or /usr/local as root):
# gremmel-host finds libgremmel.so beside its own file.
set -euo pipefail
cd "$(dirname "$0")/.."
remove=0
if [ "${1:-}" = "-u" ]; then remove=1; shift; fi
build=${1:-build}
if [ "$(id -u)" -eq 0 ]; then
  lv2_dir=${LV2_DIR:-/usr/local/lib/lv2}
  prefix=${PREFIX:-/usr/local}
else
  lv2_dir=${LV2_DIR:-$HOME/.lv2}
  prefix=${PREFIX:-$HOME/.local}
fi
tools=(gremmel gremmel-host gremmel-shape libgremmel.so)
programs=(gremmel gremmel-host gremmel-shape)

if [ "$remove" -eq 1 ]; then
  rm -rf "$lv2_dir/gremmel.lv2" "$prefix/lib/gremmel"
  for p in "${programs[@]}"; do
    [ -L "$prefix/bin/$p" ] && rm -f "$prefix/bin/$p"
  done
  echo "removed gremmel.lv2 from $lv2_dir and the tools from $prefix"
  exit 0
fi

[ -f "$build/lv2/gremmel.lv2/gremmel.so" ] || { echo "install.sh: $build/lv2/gremmel.lv2 is not built" >&2; exit 2; }
for t in "${tools[@]}"; do
  [ -f "$build/$t" ] || { echo "install.sh: $build/$t is not built" >&2; exit 2; }
done
mkdir -p "$lv2_dir" "$prefix/lib/gremmel" "$prefix/bin"
# A fresh copy, so files a newer build no longer makes do not linger.
rm -rf "$lv2_dir/gremmel.lv2"
cp -r "$build/lv2/gremmel.lv2" "$lv2_dir/"
for t in "${tools[@]}"; do install -m 755 "$build/$t" "$prefix/lib/gremmel/$t"; done
for p in "${programs[@]}"; do ln -sfn "$prefix/lib/gremmel/$p" "$prefix/bin/$p"; done
echo "installed gremmel.lv2 in $lv2_dir and gremmel, gremmel-host, gremmel-shape in $prefix/bin"

#!/usr/bin/env bash
# The LV2 plug-ins' run() as lilv's lv2bench sees it (defaults: no MIDI in, no transport,
# controls at their defaults), beside x42's stepseq and midigen when x42-plugins is there:
# FRAMES samples (10^7) at 64 and 256 samples a block, all on one pinned core, each figure
# the best of REPEATS runs, the plug-ins taking turns so load on the machine falls on all.
# Prints ns per sample and the ratio of each gremmel plug-in to x42 stepseq.
# Usage: scripts/lv2bench.sh [build-dir]; CORE=n pins another core.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
bundle_dir="$build/lv2"
[ -f "$bundle_dir/gremmel.lv2/manifest.ttl" ] || {
  echo "lv2bench: no bundle in $bundle_dir (build first)" >&2
  exit 1
}
command -v lv2bench >/dev/null || {
  echo "lv2bench: not installed (Debian lilv-utils)" >&2
  exit 1
}
FRAMES=${FRAMES:-10000000}
REPEATS=${REPEATS:-3}
# The last core this process may run on, unless told.
CORE=${CORE:-$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | sed 's/.*[,-]//')}

# Our bundle first and by absolute path, the system's plug-ins after it; nothing from the
# user's folders, where an installed gremmel of another build would sit.
export LV2_PATH="$bundle_dir:/usr/lib/lv2"

names=("gremmel (MIDI)" "gremmel (CV)" "x42 stepseq" "x42 midigen")
uris=("urn:gremmel:midi" "urn:gremmel:cv" "http://gareus.org/oss/lv2/stepseq#s8n8" "http://gareus.org/oss/lv2/midigen")
listed=$(lv2ls)
present=()
for i in "${!uris[@]}"; do
  if grep -qxF "${uris[$i]}" <<<"$listed"; then
    present+=("$i")
  elif [ "$i" -lt 2 ]; then
    echo "lv2bench: ${uris[$i]} not found in $bundle_dir" >&2
    exit 1
  fi
done
[ ${#present[@]} -gt 2 ] || echo "(x42-plugins not installed: gremmel alone)"

declare -A best
for block in 64 256; do
  for ((r = 0; r < REPEATS; r++)); do
    for i in "${present[@]}"; do
      # lv2bench prints "<seconds> <uri>": the time of all run() calls.
      line=$(taskset -c "$CORE" lv2bench -b "$block" -n "$FRAMES" "${uris[$i]}")
      seconds=${line%% *}
      key="$i/$block"
      if [ -z "${best[$key]:-}" ] || awk -v a="$seconds" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
        best[$key]=$seconds
      fi
    done
  done
done

ns() { awk -v s="${best[$1]}" -v n="$FRAMES" 'BEGIN { printf "%.2f", s * 1e9 / n }'; }
echo "lv2bench, $FRAMES samples, core $CORE, best of $REPEATS: ns per sample"
printf '%-16s %10s %10s\n' "" "64" "256"
for i in "${present[@]}"; do
  printf '%-16s %10s %10s\n' "${names[$i]}" "$(ns "$i/64")" "$(ns "$i/256")"
done
if [ -n "${best[2/64]:-}" ]; then
  echo "ratio to x42 stepseq"
  for i in 0 1; do
    printf '%-16s' "${names[$i]}"
    for block in 64 256; do
      awk -v a="${best[$i/$block]}" -v b="${best[2/$block]}" 'BEGIN { printf " %10.2f", a / b }'
    done
    echo
  done
fi

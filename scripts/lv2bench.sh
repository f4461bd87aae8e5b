#!/usr/bin/env bash
# The LV2 plug-ins' run() as lilv's lv2bench sees it (defaults: no MIDI in, no transport,
# controls at their defaults), beside x42's stepseq and midigen when x42-plugins is there:
# FRAMES samples (10^7) at 64 and 256 samples a block, all on one pinned core, each figure
# the best of REPEATS runs, the plug-ins taking turns so load on the machine falls on all.
# Prints ns per sample and the ratio of each gremmel plug-in to x42 stepseq. With
# CALLGRIND=1 it also counts the instructions per sample under valgrind, which the load on
# the machine does not move: the difference of two runs of different lengths, so loading
# the plug-in falls out.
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
# Unless told, the core this process may run on that was idlest over half a second: on a
# shared machine a fixed core is where every other run pins too.
idlest_core() {
  local before after
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  after=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$before") <(echo "$after") | awk -v allowed="$(taskset -cp $$ | sed 's/.*: //')" '
    BEGIN { n = split(allowed, r, ","); for (i = 1; i <= n; i++) { m = split(r[i], b, "-"); for (c = b[1]; c <= (m > 1 ? b[2] : b[1]); c++) ok[c] = 1 } }
    { c = substr($1, 4); if (!(c in ok)) next
      total = 0; for (i = 2; i <= 11; i++) total += $(i + 11) - $i
      idle = ($(5 + 11) - $5) + ($(6 + 11) - $6)
      if (total > 0 && (best == "" || idle / total > most)) { best = c; most = idle / total } }
    END { print best }'
}
CORE=${CORE:-$(idlest_core)}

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

# Each round runs every plug-in once, one after the other, so a round's ratios compare runs
# made under about the same load; the ratio reported is the median of the rounds'.
declare -A best rounds
for block in 64 256; do
  for ((r = 0; r < REPEATS; r++)); do
    declare -A this=()
    for i in "${present[@]}"; do
      # lv2bench prints "<seconds> <uri>": the time of all run() calls.
      line=$(taskset -c "$CORE" lv2bench -b "$block" -n "$FRAMES" "${uris[$i]}")
      seconds=${line%% *}
      this[$i]=$seconds
      key="$i/$block"
      if [ -z "${best[$key]:-}" ] || awk -v a="$seconds" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
        best[$key]=$seconds
      fi
    done
    if [ -n "${this[2]:-}" ]; then
      for i in 0 1; do
        rounds[$i/$block]+="$(awk -v a="${this[$i]}" -v b="${this[2]}" 'BEGIN { print a / b }') "
      done
    fi
  done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ns() { awk -v s="${best[$1]}" -v n="$FRAMES" 'BEGIN { printf "%.2f", s * 1e9 / n }'; }
echo "lv2bench, $FRAMES samples, core $CORE, best of $REPEATS: ns per sample"
printf '%-16s %10s %10s\n' "" "64" "256"
for i in "${present[@]}"; do
  printf '%-16s %10s %10s\n' "${names[$i]}" "$(ns "$i/64")" "$(ns "$i/256")"
done
if [ -n "${best[2/64]:-}" ]; then
  echo "ratio to x42 stepseq (median of the rounds)"
  for i in 0 1; do
    printf '%-16s' "${names[$i]}"
    for block in 64 256; do
      printf ' %10s' "$(median "${rounds[$i/$block]}")"
    done
    echo
  done
fi

if [ "${CALLGRIND:-0}" = 1 ] && command -v valgrind >/dev/null; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" lv2bench -b "$1" -n "$2" "$3" >/dev/null 2>"$out/log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
  }
  echo "instructions per sample (callgrind)"
  printf '%-16s %10s %10s\n' "" "64" "256"
  for i in "${present[@]}"; do
    printf '%-16s' "${names[$i]}"
    for block in 64 256; do
      short=$(instructions "$block" 256000 "${uris[$i]}")
      long=$(instructions "$block" 1280000 "${uris[$i]}")
      awk -v a="$short" -v b="$long" 'BEGIN { printf " %10.2f", (b - a) / 1024000 }'
    done
    echo
  done
fi

#!/usr/bin/env bash
# Checks gremmel in a fresh Debian 12 as a musician meets it, in one of two ways:
#   tests/packaging/fresh_debian.sh DEB
#     apt pulls what the package needs, the tools run, a purge leaves no file behind; then
#     lv2info lists both plug-ins and jalv loads one on a JACK dummy server.
#   tests/packaging/fresh_debian.sh --make-install SOURCE
#     with only make added, `make install` from a copy of SOURCE installs the build packages
#     and none of the tests', and the installed plug-ins and tools are in place.
# Root only. The fresh Debian (debootstrap's minbase bookworm from this machine's own apt
# mirror) is made once into $GREMMEL_CHROOT_CACHE (default /var/cache/gremmel-test-chroot):
# built in a temporary folder and renamed, so a half-made one is never used. Each run works
# in a copy of it, removed at the end; the packages apt downloads are kept beside it.
set -euo pipefail
usage() { echo "usage: fresh_debian.sh DEB | --make-install SOURCE" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh_debian.sh: needs root (chroot, mount)" >&2; exit 2; }
mode=package
if [ "${1:-}" = "--make-install" ]; then mode=make-install; shift; fi
[ $# -eq 1 ] || usage
target=$(realpath "$1")
cache=${GREMMEL_CHROOT_CACHE:-/var/cache/gremmel-test-chroot}
server=gremmel-fresh-debian
started=$(date +%s)

step() { echo "== $* ($(($(date +%s) - started)) s)"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# The first bookworm "deb" source of this machine, in either format of sources.list.
mirror() {
  local m
  m=$(awk '$1 == "deb" { for (i = 2; i < NF; i++) if ($i ~ /^[a-z]+:\/\// && $(i + 1) == "bookworm") { print $i; exit } }' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n1)
  [ -n "$m" ] || m=$(awk 'BEGIN { RS = ""; FS = "\n" }
    { t = u = s = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Types:/) t = $i " "; if ($i ~ /^URIs:/) u = $i; if ($i ~ /^Suites:/) s = $i " " }
      if (t ~ /[ \t]deb[ \t]/ && s ~ /[ \t]bookworm[ \t]/) {
        sub(/^URIs:[ \t]*/, "", u); split(u, a, /[ \t]+/); print a[1]; exit } }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)
  echo "${m:-http://deb.debian.org/debian}"
}

make_cache() {
  exec 9>"$cache.lock"
  flock -w 600 9 || fail "another run has been making $cache for 10 minutes"
  if [ ! -d "$cache/root" ]; then
    # Left by a run that was stopped while making it: the lock is ours, so nobody uses them.
    rm -rf --one-file-system "$cache".new.*
    local tmp m
    tmp=$(mktemp -d "$cache.new.XXXXXX")
    m=$(mirror)
    step "debootstrap minbase bookworm from $m into $cache (once)"
    if ! debootstrap --variant=minbase bookworm "$tmp/root" "$m" >"$tmp/debootstrap.log" 2>&1; then
      tail -n 20 "$tmp/debootstrap.log" >&2
      rm -rf --one-file-system "$tmp"
      fail "debootstrap"
    fi
    rm -f "$tmp"/root/var/cache/apt/archives/*.deb
    mkdir -p "$tmp/archives/partial"
    mv -T "$tmp" "$cache"
  fi
  exec 9>&-
}

work=""
pids=()
# What apt downloaded goes back beside the cache, each file whole under its own name.
keep_downloads() {
  local f
  for f in "$work"/root/var/cache/apt/archives/*.deb; do
    [ -e "$f" ] && [ ! -e "$cache/archives/${f##*/}" ] || continue
    ln "$f" "$cache/archives/" 2>/dev/null ||
      { cp "$f" "$cache/archives/.${f##*/}.$$" && mv -n "$cache/archives/.${f##*/}.$$" "$cache/archives/${f##*/}"; } || true
    rm -f "$cache/archives/.${f##*/}.$$"
  done
}
# The processes running inside this run's own copy: only this script starts any there.
inside() {
  local d r
  [ -n "$work" ] || return 0
  for d in /proc/[0-9]*; do
    r=$(readlink "$d/root" 2>/dev/null) || continue
    [ "$r" = "$work/root" ] && echo "${d#/proc/}"
  done
  return 0
}
cleanup() {
  local p m
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  for p in $(inside); do kill -9 "$p" 2>/dev/null || true; done
  exec 3>&- 2>/dev/null || true
  [ -n "$work" ] || return 0
  keep_downloads
  for m in dev/shm proc; do
    if mountpoint -q "$work/root/$m"; then umount "$work/root/$m" || umount -l "$work/root/$m" || true; fi
  done
  # Never remove through a mount that is still there.
  if grep -q " $work/" /proc/mounts; then
    echo "fresh_debian.sh: $work still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT
# Stopped from outside (a time limit), the cleanup still runs.
trap 'exit 143' TERM INT

make_cache
work=$(mktemp -d /var/tmp/gremmel-fresh-debian.XXXXXX)
root=$work/root
step "copy of the fresh Debian in $root"
cp -a "$cache/root" "$root"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# A copy thrown away after the run needs no fsync after every file dpkg unpacks.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
mount -t proc proc "$root/proc"
# JACK keeps its server registry in /dev/shm: a private one leaves this machine's servers alone.
mount -t tmpfs -o mode=1777,size=512m tmpfs "$root/dev/shm"
# apt's downloads of earlier runs, linked in: each copy has archives of its own, since apt
# refuses to share them with another run.
for f in "$cache"/archives/*.deb; do
  [ -e "$f" ] && { ln "$f" "$root/var/cache/apt/archives/" 2>/dev/null || cp "$f" "$root/var/cache/apt/archives/"; }
done

in_root() {
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1 "$@"
}
# In the background the subshell becomes the program itself (chroot and env exec it), so
# the pid the script keeps is the server's or jalv's own, and killing it stops that program.
in_root_exec() { exec chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1 "$@"; }
apt_install() { in_root apt-get install -y -q --no-install-recommends "$@" >"$work/apt.log" 2>&1 || {
  tail -n 30 "$work/apt.log" >&2
  fail "apt-get install $*"
}; }
# Every file of the system but apt's and dpkg's own records, logs and scratch space.
files() {
  in_root find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /run -o -path /var/cache \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -print | sort
}

step "apt-get update"
in_root apt-get update -q >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; fail "apt-get update"; }

if [ "$mode" = make-install ]; then
  step "make install from a copy of $target, with only make added"
  apt_install make
  mkdir "$root/root/gremmel"
  tar -C "$target" --exclude='./build*' --exclude=./.git --exclude=./fuzz/corpus-work -cf - . |
    tar -C "$root/root/gremmel" -xf -
  in_root sh -c "cd /root/gremmel && make install JOBS=${JOBS:-2}" >"$work/make.log" 2>&1 ||
    { tail -n 30 "$work/make.log" >&2; fail "make install"; }
  installed=$(in_root dpkg-query -W -f='${Package} ${Status}\n' | awk '$NF == "installed" { print $1 }')
  for p in $(bash "$target/scripts/deps.sh" --list test bench); do
    grep -qx "$p" <<<"$installed" && fail "make install installed the test package $p"
  done
  for p in $(bash "$target/scripts/deps.sh" --list build); do
    grep -qx "$p" <<<"$installed" || fail "make install did not install the build package $p"
  done
  for f in /usr/local/lib/lv2/gremmel.lv2/manifest.ttl /usr/local/lib/lv2/gremmel.lv2/gremmel.so \
    /usr/local/lib/lv2/gremmel.lv2/gremmel_ui.so /usr/local/bin/gremmel; do
    in_root test -e "$f" || fail "$f is not installed"
  done
  in_root gremmel-host info >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "gremmel-host info"; }
  step "passed"
  exit 0
fi

cp "$target" "$root/tmp/"
pkg=/tmp/$(basename "$target")
files >"$work/before"

step "apt-get install ./$(basename "$target")"
apt_install "$pkg"
for f in /usr/lib/lv2/gremmel.lv2/manifest.ttl /usr/lib/lv2/gremmel.lv2/gremmel.so \
  /usr/lib/lv2/gremmel.lv2/gremmel_ui.so /usr/bin/gremmel /usr/bin/gremmel-host /usr/bin/gremmel-shape \
  /usr/share/doc/gremmel/copyright; do
  in_root test -e "$f" || fail "$f is not installed"
done
# Every library every binary needs came with the package's Depends.
for f in $(in_root dpkg -L gremmel | grep -E '\.so$|^/usr/lib/gremmel/gremmel'); do
  in_root ldd "$f" | grep 'not found' && fail "$f misses a library"
done

step "the tools run"
in_root gremmel-host info >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "gremmel-host info"; }
grep -q /usr/lib/gremmel/libgremmel.so "$work/out" || { cat "$work/out" >&2; fail "gremmel-host info names no library"; }
in_root gremmel-shape push 5, speed 0.8, play 4 s >"$work/out" 2>&1 ||
  { cat "$work/out" >&2; fail "gremmel-shape"; }
grep -q ' on ' "$work/out" || { cat "$work/out" >&2; fail "gremmel-shape played no note"; }
in_root gremmel-host play --seed 7 --seconds 2 --quiet --midi /tmp/out.mid >"$work/out" 2>&1 ||
  { cat "$work/out" >&2; fail "gremmel-host play"; }
[ -s "$root/tmp/out.mid" ] || fail "gremmel-host wrote no MIDI file"

step "apt-get purge --autoremove gremmel"
in_root apt-get purge -y -q --autoremove gremmel >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; fail "purge"; }
files >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the purge left files behind, or took some away (above)"

step "apt-get install the package, lilv-utils, jalv and jackd2"
apt_install "$pkg" lilv-utils jalv jackd2
[ "$(in_root lv2ls | grep -c '^urn:gremmel:')" -eq 2 ] || { in_root lv2ls >&2; fail "lv2ls lists not both plug-ins"; }
for p in midi:"gremmel (MIDI)" cv:"gremmel (CV)"; do
  in_root lv2info "urn:gremmel:${p%%:*}" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "lv2info urn:gremmel:${p%%:*}"; }
  grep -q "Name: *${p#*:}" "$work/out" || { cat "$work/out" >&2; fail "lv2info names no ${p#*:}"; }
done

step "jalv loads urn:gremmel:midi on a JACK dummy server"
in_root_exec jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
in_root jack_wait -s "$server" -w -t 30 >>"$work/jackd.log" 2>&1 || { cat "$work/jackd.log" >&2; fail "jackd did not start"; }
# The console jalv ends at the end of its input: a fifo held open keeps it running.
mkfifo "$root/tmp/jalv.in"
exec 3<>"$root/tmp/jalv.in"
in_root_exec jalv urn:gremmel:midi <"$root/tmp/jalv.in" >"$work/jalv.log" 2>&1 &
pids+=($!)
ports=""
for _ in $(seq 300); do
  ports=$(in_root jack_lsp -s "$server" 2>/dev/null || true)
  grep -qx 'gremmel (MIDI):midi_out' <<<"$ports" && break
  kill -0 "${pids[1]}" 2>/dev/null || break
  sleep 0.1
done
grep -qx 'gremmel (MIDI):midi_out' <<<"$ports" || { cat "$work/jalv.log" >&2; fail "jalv made no port 'gremmel (MIDI):midi_out'"; }
grep -qx 'gremmel (MIDI):midi_in' <<<"$ports" || fail "jalv made no port 'gremmel (MIDI):midi_in'"
for p in "${pids[@]}"; do kill "$p"; done
for p in "${pids[@]}"; do wait "$p" || true; done
pids=()
left=$(inside)
[ -z "$left" ] || fail "still running after jalv and jackd were stopped: $(ps -o pid=,args= -p "${left//$'\n'/,}")"

step "apt-get purge gremmel"
in_root apt-get purge -y -q gremmel >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; fail "purge"; }
in_root dpkg-query -W -f='${Status}\n' gremmel 2>/dev/null | grep -q installed && fail "gremmel is still installed"
left=$(in_root find / -xdev \( -path /proc -o -path /dev -o -path /tmp \) -prune -o -name '*gremmel*' -print)
[ -z "$left" ] || fail "left behind: $left"
step "passed"

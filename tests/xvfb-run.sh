#!/usr/bin/env bash
# Runs a window test inside its own Xvfb, so window tests never share a screen and never
# depend on the caller's display. Listing the tests needs no X server.
# No wait here is without a limit: a server that outlives its SIGTERM gets a second one,
# then SIGKILL, and it holds none of the caller's pipes, so a lingering server cannot keep
# ctest waiting. A signal to this script goes on to the test. GREMMEL_XVFB names another
# server program (one that speaks -displayfd), for testing this script.
set -euo pipefail
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done
server=${GREMMEL_XVFB:-Xvfb}
if ! command -v "$server" >/dev/null; then
  echo "xvfb-run.sh: $server is not installed (Debian package xvfb); window tests cannot run" >&2
  exit 2
fi

xpid=
tpid=
dir=$(mktemp -d)

# True once pid $1 has ended; polls for at most $2 tenths of a second.
ended_within() {
  local i
  for ((i = 0; i < $2; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}

stop_server() {
  [ -n "$xpid" ] || return 0
  kill -TERM "$xpid" 2>/dev/null || true
  if ! ended_within "$xpid" 20; then
    kill -TERM "$xpid" 2>/dev/null || true
    if ! ended_within "$xpid" 10; then
      echo "xvfb-run.sh: $server (pid $xpid) outlived two SIGTERMs; sending SIGKILL" >&2
      kill -KILL "$xpid" 2>/dev/null || true
      ended_within "$xpid" 20 || echo "xvfb-run.sh: $server (pid $xpid) outlived SIGKILL" >&2
    fi
  fi
  xpid=
}
trap 'stop_server; rm -rf "$dir"' EXIT

forward() {
  if [ -n "$tpid" ]; then
    kill -"$1" "$tpid" 2>/dev/null || true
  else
    exit $((128 + $2))
  fi
}
trap 'forward TERM 15' TERM
trap 'forward INT 2' INT
trap 'forward HUP 1' HUP

# Room for the plug-ins' window at twice its size, beside a host's own.
"$server" -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp -noreset \
  </dev/null >/dev/null 2>"$dir/xvfb.log" 3>"$dir/display" &
xpid=$!
for _ in $(seq 1 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xpid" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 2; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "xvfb-run.sh: $server did not start within 10 s" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$dir/display")"

# A background job of a script ignores SIGINT and SIGQUIT unless it resets them.
( trap - INT QUIT; exec "$@" ) &
tpid=$!
# A trapped signal ends the wait early: wait again until the test itself has ended.
while :; do
  status=0
  wait "$tpid" || status=$?
  if [ "$status" -gt 128 ] && kill -0 "$tpid" 2>/dev/null; then continue; fi
  break
done
tpid=
exit "$status"

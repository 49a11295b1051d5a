#!/bin/bash
# The password check over a private accessibility bus on a private display, against another program's fields.
set -u
host="$1"
probe="$2"
fifo_dir="$(mktemp -d)"
trap 'kill "${xvfb_pid:-0}" 2>/dev/null; rm -rf "$fifo_dir"' EXIT
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fifo_dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$fifo_dir/display")"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
dbus-run-session -- bash -c '
  QT_QPA_PLATFORM=offscreen "$1" "$2/host.out" > "$2/probe.out" 2>&1 &
  probe_pid=$!
  for _ in $(seq 100); do grep -q listening "$2/probe.out" 2>/dev/null && break; sleep 0.1; done
  "$0" > "$2/host.out" 2>&1 &
  host_pid=$!
  wait $probe_pid
  status=$?
  cat "$2/probe.out"
  kill $host_pid 2>/dev/null
  wait $host_pid 2>/dev/null
  exit $status
' "$host" "$probe" "$fifo_dir"


#!/bin/bash
# The setup bar read over a private accessibility bus on a private display, as a screen reader would.
set -u
host="$1"
reader="$(dirname "$0")/read_setup_bar.py"
exec 3>&1
fifo_dir="$(mktemp -d)"
trap 'kill "${xvfb_pid:-0}" 2>/dev/null; rm -rf "$fifo_dir"' EXIT
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fifo_dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$fifo_dir/display")"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
dbus-run-session -- bash -c '
  "$0" > "$2/host.out" 2>&1 &
  host_pid=$!
  for _ in $(seq 100); do grep -q ready "$2/host.out" 2>/dev/null && break; sleep 0.1; done
  /usr/bin/python3 "$1"
  status=$?
  kill $host_pid 2>/dev/null
  wait $host_pid 2>/dev/null
  exit $status
' "$host" "$reader" "$fifo_dir"

#!/bin/bash
# The setup bar read over a private accessibility bus on a private display, as a screen reader would.
set -u
host="$1"
reader="$(dirname "$0")/read_setup_bar.py"
exec 3>&1
source "$(dirname "$0")/accessible_display.sh"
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

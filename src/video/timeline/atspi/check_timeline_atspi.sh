#!/bin/bash
# The timeline read and worked over a private accessibility bus on a private display, as a screen reader would.
set -u
host="$1"
reader="$(dirname "$0")/read_timeline.py"
source "$2"
dbus-run-session -- bash -c '
  "$0" > "$2/host.out" 2>&1 &
  host_pid=$!
  for _ in $(seq 100); do grep -q ready "$2/host.out" 2>/dev/null && break; sleep 0.1; done
  /usr/bin/python3 "$1" "$2/host.out"
  status=$?
  kill $host_pid 2>/dev/null
  wait $host_pid 2>/dev/null
  exit $status
' "$host" "$reader" "$fifo_dir"

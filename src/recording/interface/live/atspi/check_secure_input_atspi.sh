#!/bin/bash
# The password check over a private accessibility bus on a private display, against another program's fields.
# A third argument goes to the probe.
set -u
host="$1"
probe="$2"
mode="${3:-}"
source "$(dirname "$0")/../../atspi/accessible_display.sh"
dbus-run-session -- bash -c '
  QT_QPA_PLATFORM=offscreen "$1" "$2/host.out" $3 > "$2/probe.out" 2>&1 &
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
' "$host" "$probe" "$fifo_dir" "$mode"


#!/bin/bash
# The step titles over a private accessibility bus on a private display, against another program's window.
set -u
host="$1"
probe="$2"
# A GTK program, which offers a private bus of its own as GTK programs do.
gtk="$3"
source "$(dirname "$0")/../../../recording/interface/atspi/accessible_display.sh"
dbus-run-session -- bash -c '
  "$0" > "$2/host.out" 2>&1 &
  host_pid=$!
  # A GLib critical is a fault of ours: it ends the probe.
  G_DEBUG=fatal-criticals QT_QPA_PLATFORM=offscreen "$1" "$2/host.out" "$3"
  status=$?
  kill $host_pid 2>/dev/null
  wait $host_pid 2>/dev/null
  exit $status
' "$host" "$probe" "$fifo_dir" "$gtk"

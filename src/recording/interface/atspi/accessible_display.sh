# Sourced by the accessibility checks: a private display with Qt's accessibility bridge on, for the programs the
# check starts next. Leaves DISPLAY set and fifo_dir, a private folder; both go when the check exits.
fifo_dir="$(mktemp -d)"
trap 'kill "${xvfb_pid:-0}" 2>/dev/null; rm -rf "$fifo_dir"' EXIT
# No reset when the last client leaves: the accessibility registry connecting in that moment fails and exits.
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp -noreset 4>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fifo_dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$fifo_dir/display")"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0

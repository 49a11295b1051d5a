#!/bin/sh
# Sustained live recording of a changing 1920x1080 and 3840x2160 screen at 30 and 60 fps, picture only and with
# a new user's options, ours against ffmpeg's x11grab with the same codec and preset on the same private Xvfb
# display, beside threads spinning on half the cores; ours also with its own chrome left out, over a desktop with
# no published picture and over a published one, each just after ffmpeg's grab of the same desktop with the same
# windows on it. Usage: bench/recording_x11grab.sh [BUILD_DIR [BENCHMARK OPTIONS…]] (a Release build, e.g.
# build/recording-bench; options such as --benchmark_filter=… replace the default filter). PICTAVO_BENCH_SECONDS
# sets the length (20 s), PICTAVO_BENCH_BUSY_THREADS the spinning threads.
set -eu
build=${1:-build/recording-bench}
[ $# -gt 0 ] && shift
bench=$(find "$build" -name recording_bench -type f -perm -u+x | head -n 1)
[ -n "$bench" ] || { echo "recording_bench not found under $build" >&2; exit 1; }
for size in 1920x1080 3840x2160; do
  # The server picks a free display and writes its number: another run's cannot be met.
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; rm -f "$number_file"' EXIT
  number=
  for _ in $(seq 100); do number=$(head -n 1 "$number_file"); [ -n "$number" ] && break; sleep 0.1; done
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
  display=:$number
  echo "== $size"
  QT_QPA_PLATFORM=offscreen DISPLAY=$display "$bench" --benchmark_filter='BM_RecordingX11Live|BM_X11GrabReference' \
    --benchmark_counters_tabular=true "$@"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  rm -f "$number_file"
done

#!/usr/bin/env bash
# capture_screenshot through the socket on a 3840x2160 Xvfb screen showing a detailed picture, beside the bare
# grab in the same run. Usage: bench/assistant_tools_capture.sh [BUILD_DIR] (a Release build, e.g. build/bench).
set -u
build=${1:-build/bench}
executable=$(cd "$build" && pwd)/Pictavo
bench=$(cd "$build" && pwd)/bench/assistant_tools_bench
[ -x "$executable" ] && [ -x "$bench" ] || { echo "no Pictavo or assistant_tools_bench under $build" >&2; exit 1; }
# shellcheck source=../src/assistant/tools/cli/command_check/private_session.sh
. "$(dirname "$0")/../src/assistant/tools/cli/command_check/private_session.sh"
private_session "$executable"
private_display 3840x2160
convert -size 3840x2160 plasma:fractal -seed 7 -depth 8 "PNG24:$work/root.png" 2>/dev/null
display -window root "$work/root.png" || true
private_application || { echo "the application did not listen" >&2; exit 1; }
# PICTAVO_BENCH_SETTLE seconds: the launch's own warm-ups (an overlay made, a canvas drawn, in its first five
# seconds) are left to end before the assistants start, so the rows show what the assistants do alone.
sleep "${PICTAVO_BENCH_SETTLE:-0}"
"$bench" --benchmark_repetitions="${PICTAVO_BENCH_RUNS:-5}" --benchmark_report_aggregates_only=true

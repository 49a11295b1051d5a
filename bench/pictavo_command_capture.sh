#!/usr/bin/env bash
# `pictavo capture screen --no-history -o FILE` end to end (process start, relay, grab, PNG, file) on a
# 3840x2160 Xvfb screen, beside the whole-screen PNG captures of Debian's screenshot tools on the same screen:
# ImageMagick's import, ffmpeg's x11grab, and scrot and maim when installed. Prints the median of several runs
# of each. Usage: bench/pictavo_command_capture.sh [BUILD_DIR] (a Release build with Pictavo, e.g. build/bench);
# PICTAVO_BENCH_RUNS sets the number of runs (9).
set -u
build=${1:-build/bench}
runs=${PICTAVO_BENCH_RUNS:-9}
executable=$(cd "$build" && pwd)/Pictavo
[ -x "$executable" ] || { echo "no Pictavo under $build" >&2; exit 1; }
# shellcheck source=../src/assistant/tools/cli/command_check/private_session.sh
. "$(dirname "$0")/../src/assistant/tools/cli/command_check/private_session.sh"
private_session "$executable"
mkdir -p "$work/out"
private_display 3840x2160

# A screen with detail, so that PNG encoding has real work: a plasma picture on the root window.
convert -size 3840x2160 plasma:fractal -seed 7 "$work/root.png" 2>/dev/null
display -window root "$work/root.png" &
wait "$!"

private_application || echo "the application did not listen" >&2

# median_ms NAME COMMAND...: runs COMMAND (with {} for the output file) $runs times after one warm-up run.
median_ms() {
  local name=$1
  shift
  local times=() run start end
  for run in $(seq 0 "$runs"); do
    rm -f "$work/out/shot.png"
    start=$(date +%s%N)
    "${@//\{\}/$work/out/shot.png}" >"$work/out/log" 2>&1 || { printf '%-28s failed: %s\n' "$name" "$(head -c 200 "$work/out/log")"; return; }
    end=$(date +%s%N)
    [ -s "$work/out/shot.png" ] || { printf '%-28s wrote no file\n' "$name"; return; }
    [ "$run" = 0 ] || times+=($(((end - start) / 1000000)))
  done
  printf '%-28s median %5d ms of %d runs\n' "$name" "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((${#times[@]} + 1) / 2))p")" "$runs"
}

echo "== whole 3840x2160 screen to a PNG file"
median_ms "pictavo capture screen" "$pictavo" capture screen --no-history -o {}
median_ms "import -window root" import -window root {}
median_ms "ffmpeg x11grab" ffmpeg -loglevel error -y -f x11grab -video_size 3840x2160 -i "$DISPLAY" -frames:v 1 {}
if command -v scrot >/dev/null; then median_ms "scrot" scrot -o {}; else echo "scrot: not installed"; fi
if command -v maim >/dev/null; then median_ms "maim" maim {}; else echo "maim: not installed"; fi

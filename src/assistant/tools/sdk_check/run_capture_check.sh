#!/usr/bin/env bash
# The official protocol client (installed as the assistant server's check installs it) against the application
# running on a private Xvfb display that shows a known picture.
set -eu
executable=$1
client_dir=$2      # the assistant server's sdk_check folder: package.json and its lock
work_dir=$3
check=${4:-check_capture.mjs}  # the client's script beside this one
screen=${5:-800x600}            # the display's size, and what it shows: a gradient with shapes, or "columns"
picture=${6:-gradient}          # of one pixel, black and white
mkdir -p "$work_dir"
if [ ! -d "$work_dir/node_modules" ] || ! cmp -s "$client_dir/package-lock.json" "$work_dir/package-lock.json"; then
  cp "$client_dir/package.json" "$client_dir/package-lock.json" "$work_dir/"
  (cd "$work_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
cp "$(dirname "$0")/$check" "$work_dir/$check"

# The session's cleanup may see the application end by its signal; that is not this check's status.
set +e
# shellcheck source=../cli/command_check/private_session.sh
. "$(dirname "$0")/../cli/command_check/private_session.sh"
private_session "$executable"
private_display "$screen"
set -e
if [ "$picture" = columns ]; then
  # Tiled from a file: tiling from an in-memory pair takes ImageMagick minutes at this size.
  convert -size 2x1 xc:black -fill white -draw 'point 1,0' "$work/pair.png"
  convert -size "$screen" "tile:$work/pair.png" -depth 8 "PNG24:$work/picture.png"
else
  convert -size "$screen" gradient:'#204080'-'#f0c020' -fill white -draw 'rectangle 100,100 300,200' \
    -fill black -draw 'circle 500,300 560,300' -depth 8 "PNG24:$work/picture.png"
fi
# It sets the root window's picture and then reports a failure of its own window; the picture is what counts.
display -window root "$work/picture.png" || true
private_application sdk-capture-check '"Orbeni.AllowMCPRecording":true' || { cat "$work/app.log" >&2; exit 1; }
cd "$work_dir"
set +e
node "$check" "$executable" "$work"
exit $?

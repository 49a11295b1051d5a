#!/usr/bin/env bash
# The official protocol client (the one scripts/install-node-peers installs for the assistant server's check)
# against the application running on a private Xvfb display that shows a known picture. Without the client (no
# package registry at set-up) the test is skipped: nothing is fetched here.
set -eu
executable=$1
client_dir=$2      # the assistant server's sdk_check folder, with the installed client
work_dir=$3
check=${4:-check_capture.mjs}  # the client's script beside this one
screen=${5:-800x600}            # the display's size, and what it shows: a gradient with shapes, or "columns"
picture=${6:-gradient}          # of one pixel, black and white
if ! cmp -s "$client_dir/package-lock.json" "$client_dir/node_modules/.installed-lock.json"; then
  echo "the protocol client is not installed: run scripts/install-node-peers with the npm registry reachable" >&2
  exit 77
fi
mkdir -p "$work_dir"
# The check imports the client from beside itself.
rm -rf "$work_dir/node_modules" "$work_dir/package.json" "$work_dir/package-lock.json"
ln -s "$client_dir/node_modules" "$work_dir/node_modules"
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

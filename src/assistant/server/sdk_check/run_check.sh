#!/bin/sh
# Runs check.mjs, with the pinned client that scripts/install-node-peers installs beside it, against the built
# executable with a private home. Without the client (no package registry at set-up) the test is skipped.
set -eu
source_dir=$(cd "$(dirname "$0")" && pwd)
executable=$1

if [ ! -f "$source_dir/node_modules/.installed-lock.json" ]; then
  echo "the protocol client is not installed: run scripts/install-node-peers with the npm registry reachable" >&2
  exit 77
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run"
chmod 700 "$home/run"
cd "$source_dir"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  XDG_RUNTIME_DIR=$home/run node check.mjs "$executable"

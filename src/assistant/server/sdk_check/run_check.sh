#!/bin/sh
# Installs the pinned client into the build folder (only when the lock file changed) and runs check.mjs
# against the built executable with a private home.
set -eu
source_dir=$(cd "$(dirname "$0")" && pwd)
work_dir=$1
executable=$2

mkdir -p "$work_dir"
if [ ! -d "$work_dir/node_modules" ] || ! cmp -s "$source_dir/package-lock.json" "$work_dir/package-lock.json"; then
  cp "$source_dir/package.json" "$source_dir/package-lock.json" "$work_dir/"
  (cd "$work_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
cp "$source_dir/check.mjs" "$work_dir/check.mjs"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run"
chmod 700 "$home/run"
cd "$work_dir"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  XDG_RUNTIME_DIR=$home/run node check.mjs "$executable"

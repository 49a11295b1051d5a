#!/usr/bin/env bash
# Checks that the acknowledgements TEXT name every library BINARY... links (their NEEDED entries) or opens when
# first needed (each given with -l) and the Debian package each comes from, with Pictavo's own licence first.
set -euo pipefail
text=${1:?usage: acknowledgements_test.sh TEXT [-l SONAME]... BINARY...}
shift
fail() { echo "acknowledgements test: $*" >&2; exit 1; }
[ -s "$text" ] || fail "$text is missing or empty"
. "$(dirname "$0")/linked_packages.sh"
sed -n '4p' "$text" | grep -qx 'Pictavo' || fail "Pictavo's own licence does not come first"
grep -q 'GPL-3.0-or-later' "$text" || fail "Pictavo's licence is not named"
linked=$(linked_packages "$@")
count=0
while IFS=$'\t' read -r soname package; do
  grep -qx "$soname" "$text" || fail "$soname is linked but not named"
  if [ -n "$package" ]; then
    grep -qx "  Debian package: $package .*" "$text" || fail "$soname's package $package is not named"
  elif [[ $soname != libPictavo* ]]; then
    fail "$soname comes from no Debian package"
  fi
  count=$((count + 1))
done <<<"$linked"
[ -n "$linked" ] && [ "$count" -gt 0 ] || fail "no linked library found in $*"
grep -q '^  Debian package: nlohmann-json3-dev ' "$text" || fail "the compiled-in JSON library is not named"

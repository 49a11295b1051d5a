#!/usr/bin/env bash
# Writes the acknowledgements text shipped with Pictavo: its own licence first, then every library the executable
# and the telemetry library link (their NEEDED entries), open when first needed (each given with -l) or link through
# a module of the project's own that they open (each given with -m), each with the Debian package it comes from,
# that package's version and the licences its copyright file names, then the libraries compiled in.
# Usage: acknowledgements.sh OUTPUT EXECUTABLE TELEMETRY [-l SONAME | -m MODULE]... COMPILED-IN-PACKAGE...
set -euo pipefail
out=${1:?usage: acknowledgements.sh OUTPUT EXECUTABLE TELEMETRY [-l SONAME | -m MODULE]... PACKAGE...}
exe=${2:?}
telemetry=${3:?}
shift 3
opened=()
modules=()
while [ "${1:-}" = -l ] || [ "${1:-}" = -m ]; do
  if [ "$1" = -l ]; then opened+=(-l "$2"); else modules+=("$2"); fi
  shift 2
done
source_dir=$(dirname "$0")
. "$source_dir/linked_packages.sh"

licences() {  # the licences a package's copyright file names, or where to read them
  local file=/usr/share/doc/${1%%:*}/copyright names
  names=$(grep -E '^License:' "$file" 2>/dev/null | sed -E 's/^License:[[:space:]]*//' | sort -u | paste -sd ';' - |
    sed 's/;/; /g' || true)
  if [ -n "$names" ]; then echo "$names (see $file)"; else echo "see $file"; fi
}

describe() {  # PACKAGE: its version and licences
  local version
  version=$(dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown)
  echo "  Debian package: ${1%%:*} $version"
  echo "  License: $(licences "$1")"
}

# Read first, so that a failure ends the script instead of leaving the list empty.
linked=$(linked_packages "${opened[@]}" "$exe" "$telemetry" "${modules[@]}")
[ -n "$linked" ] || { echo "acknowledgements.sh: no linked library found in $exe" >&2; exit 1; }
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  cat <<'TEXT'
Open source licenses
====================

Pictavo
  Copyright 2026 The Pictavo developers
  License: GPL-3.0-or-later. This program is free software: you can redistribute it and/or modify it under the
  terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the
  License, or (at your option) any later version. On Debian systems the complete text is in
  /usr/share/common-licenses/GPL-3.
  Qt is used under the GNU Lesser General Public License, version 3 (/usr/share/common-licenses/LGPL-3).

Libraries Pictavo links
-----------------------
TEXT
  while IFS=$'\t' read -r soname package; do
    echo
    echo "$soname"
    if [ -n "$package" ]; then
      describe "$package"
    elif [[ $soname == libPictavo* ]]; then
      echo "  Part of Pictavo (GPL-3.0-or-later)"
    else
      echo "  Not from a Debian package"
    fi
  done <<<"$linked"
  echo
  echo "Libraries compiled into Pictavo"
  echo "-------------------------------"
  for package in "$@"; do
    echo
    dpkg-query -W -f='${Description}\n' "$package" 2>/dev/null | head -1 || echo "$package"
    describe "$package"
  done
} >"$tmp"
mv "$tmp" "$out"
chmod 644 "$out"

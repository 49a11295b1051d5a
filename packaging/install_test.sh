#!/usr/bin/env bash
# Installs BUILD into throw-away folders as `make install` would, and checks what lands there: the exact files
# and modes, the desktop entries and AppStream data against their validators, the URL scheme's default
# handler, that uninstalling leaves the prefix as it was and takes the program's autostart entry with it, and
# the package's dependencies on what the application runs, and the two texts Settings › General opens.
set -euo pipefail
build=$(cd "${1:?usage: install_test.sh BUILD SOURCE}" && pwd)
source=$(cd "${2:?usage: install_test.sh BUILD SOURCE}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

# Staged as `make install` does: exactly these files, with these modes.
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/pictavo --strip >/dev/null
actual=$(cd "$stage" && find . -mindepth 1 \( -type f -o -type l \) -printf '%m %y %P\n' | sort)
expected=$(
  {
    echo "755 f opt/pictavo/bin/Pictavo"
    echo "777 l opt/pictavo/bin/pictavo"
    echo "644 f opt/pictavo/lib/pictavo/libPictavoTelemetry.so.0.1.0"
    echo "777 l opt/pictavo/lib/pictavo/libPictavoTelemetry.so.0"
    # The modules opened on first use.
    echo "644 f opt/pictavo/lib/pictavo/libpictavo_pdf.so"
    # A build whose own libraries are shared objects (the tests') installs them beside it.
    (cd "$build" && find src -name 'libpictavo_*.so' -printf '644 f opt/pictavo/lib/pictavo/%f\n')
    echo "644 f opt/pictavo/share/applications/com.tessarine.quensor.desktop"
    for entry in "$source"/src/app/resources/pictavo-*.desktop; do
      [ -e "$entry" ] && echo "644 f opt/pictavo/share/applications/$(basename "$entry")"
    done
    echo "644 f opt/pictavo/share/mime/packages/pictavo.xml"
    echo "644 f opt/pictavo/share/icons/hicolor/scalable/apps/pictavo.svg"
    for size in 16 22 24 32 48 64 128 256; do
      echo "644 f opt/pictavo/share/icons/hicolor/${size}x${size}/apps/pictavo.png"
    done
    echo "644 f opt/pictavo/share/metainfo/com.tessarine.quensor.metainfo.xml"
    echo "644 f opt/pictavo/share/pictavo/privacy-policy.txt"
    echo "644 f opt/pictavo/share/pictavo/open-source-licenses.txt"
    echo "644 f opt/pictavo/share/man/man1/pictavo.1.gz"
    echo "644 f opt/pictavo/share/man/man1/Pictavo.1.gz"
  } | sort
)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
[ "$(readlink "$stage/opt/pictavo/bin/pictavo")" = "Pictavo" ] || fail "the command link does not name Pictavo"
# Every line of a staged install's manifest names the staged file, never the path it is staged for.
while IFS= read -r file || [ -n "$file" ]; do
  case "$file" in "$stage"/opt/pictavo/*) ;; *) fail "the staged install's manifest names '$file'" ;; esac
done <"$build/install_manifest.txt"
for entry in "$stage"/opt/pictavo/share/applications/*.desktop; do
  grep -q '^Exec=/opt/pictavo/bin/Pictavo ' "$entry" || fail "$(basename "$entry") does not start the installed executable"
  out=$(desktop-file-validate "$entry" 2>&1) || fail "$out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
done
appstreamcli validate --no-net "$stage/opt/pictavo/share/metainfo/com.tessarine.quensor.metainfo.xml" >/dev/null ||
  fail "$(appstreamcli validate --no-net "$stage/opt/pictavo/share/metainfo/com.tessarine.quensor.metainfo.xml" 2>&1)"
cmp -s "$source/packaging/privacy-policy.txt" "$stage/opt/pictavo/share/pictavo/privacy-policy.txt" ||
  fail "the installed privacy statement is not the project's"
# The installed acknowledgements name every library the installed executable and telemetry library link.
"$source/packaging/acknowledgements_test.sh" "$stage/opt/pictavo/share/pictavo/open-source-licenses.txt" \
  "$stage/opt/pictavo/bin/Pictavo" "$stage"/opt/pictavo/lib/pictavo/libPictavoTelemetry.so.0.1.0 \
  "$stage"/opt/pictavo/lib/pictavo/libpictavo_pdf.so ||
  fail "the installed acknowledgements miss a linked library"
# Installed stripped; the build keeps the symbols for its debugger.
for program in bin/Pictavo lib/pictavo/libPictavoTelemetry.so.0.1.0 lib/pictavo/libpictavo_pdf.so; do
  ! readelf -S "$stage/opt/pictavo/$program" | grep -q '\.debug_info' || fail "$program is installed with its debugging data"
done
readelf -S "$build/Pictavo" | grep -q '\.debug_info' || fail "the built Pictavo has no debugging data left"
# Both manual pages read as man reads them, without a warning; the Settings path keeps its "›", and the command
# list is one item a command.
for page in pictavo Pictavo; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$stage/opt/pictavo/share/man/man1/$page.1.gz" 2>&1 >/dev/null) || fail "man cannot read $page.1: $out"
  [ -z "$out" ] || fail "man warns about $page.1: $out"
done
page=$(zcat "$stage/opt/pictavo/share/man/man1/pictavo.1.gz")
grep -q 'Settings › Automation ›' <<<"$page" || fail "pictavo.1 lost the Settings path's \"›\""
for command in 'capture screen' 'record start' 'scroll' 'version'; do
  grep -A1 -x '\.TP' <<<"$page" | grep -q "^$command" || fail "pictavo.1 does not list '$command' as an item"
done
page=$(zcat "$stage/opt/pictavo/share/man/man1/Pictavo.1.gz")
[ "$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' <<<"$page" | grep -c '^\.B Pictavo$')" = 5 ] ||
  fail "Pictavo.1's synopsis does not hold the five ways to start it"
grep -q 'service' <<<"$page" || fail "Pictavo.1 does not name --service"

for size in 16 256; do
  file "$stage/opt/pictavo/share/icons/hicolor/${size}x${size}/apps/pictavo.png" | grep -q "${size} x ${size}" ||
    fail "the ${size}px icon has another size"
done

# Into a real prefix, as a user's `make install`: the desktop learns the scheme; uninstalling leaves nothing.
prefix=$work/prefix
mkdir -p "$prefix/share/applications"
touch "$prefix/share/applications/someone-else.desktop"
before=$(cd "$prefix" && find . | sort)
cmake --install "$build" --prefix "$prefix" >/dev/null
handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/nonexistent \
  XDG_CONFIG_HOME="$work/config" xdg-mime query default x-scheme-handler/pictavo)
[ "$handler" = "com.tessarine.quensor.desktop" ] || fail "the pictavo scheme opens with '$handler'"
# The installed program switched on autostart for itself (TryExec= names it with links resolved): that entry
# goes with the uninstall.
export XDG_CONFIG_HOME=$work/config
autostart=$XDG_CONFIG_HOME/autostart/com.tessarine.quensor.desktop
mkdir -p "$(dirname "$autostart")"
printf '[Desktop Entry]\nType=Application\nName=Pictavo\nTryExec=%s\nExec="%s" --autostart\n' \
  "$(realpath "$prefix/bin/Pictavo")" "$(realpath "$prefix/bin/Pictavo")" >"$autostart"
"$source/scripts/uninstall" "$build"
after=$(cd "$prefix" && find . | sort)
[ "$before" = "$after" ] || fail "uninstall left the prefix changed:
$(diff <(echo "$before") <(echo "$after") || true)"
[ ! -e "$autostart" ] || fail "uninstall left the installed program's autostart entry"

# A link opened through xdg-open, as the desktop opens it, reaches the installed program named by the installed
# entry (here a stand-in that notes what it was given). A prefix with a space keeps its program quoted.
links=$work/links
cmake --install "$build" --prefix "$links" >/dev/null
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$work/opened" >"$links/bin/Pictavo"
open_link() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u KDE_FULL_SESSION \
    -u GNOME_DESKTOP_SESSION_ID DISPLAY=:pictavo-none XDG_DATA_HOME="$links/share" XDG_DATA_DIRS=/nonexistent \
    BROWSER=false xdg-open "$1"
}
out=$(open_link 'pictavo://capture?mode=area' 2>&1) || fail "xdg-open cannot open a pictavo link: $out"
[ "$(cat "$work/opened" 2>/dev/null)" = 'pictavo://capture?mode=area' ] ||
  fail "xdg-open did not hand the link to the installed program (it got '$(cat "$work/opened" 2>/dev/null)')"
"$source/scripts/uninstall" "$build"
spaced="$work/with space"
DESTDIR=$work/spaced cmake --install "$build" --prefix "$spaced" >/dev/null
grep -qF "Exec=\"$spaced/bin/Pictavo\" " "$work/spaced$spaced/share/applications/com.tessarine.quensor.desktop" ||
  fail "a prefix with a space is not quoted in Exec="
out=$(desktop-file-validate "$work/spaced$spaced/share/applications/com.tessarine.quensor.desktop" 2>&1) || fail "$out"
"$source/scripts/uninstall" "$build"

# Uninstalling a staged install removes the staged files and nothing else: not the installed copy at the very
# prefix it was staged for, nor that copy's desktop caches.
live=$work/live
cmake --install "$build" --prefix "$live" >/dev/null
state() { (cd "$1" && find . -printf '%p %y %s %T@\n' | sort); }
live_before=$(state "$live")
staged=$work/staged
DESTDIR=$staged cmake --install "$build" --prefix "$live" >/dev/null
"$source/scripts/uninstall" "$build"
[ ! -e "$staged" ] || [ -z "$(ls -A "$staged")" ] || fail "uninstall left staged files:
$(cd "$staged" && find . -mindepth 1)"
[ "$(state "$live")" = "$live_before" ] || fail "uninstalling the staged install changed the installed copy:
$(diff <(echo "$live_before") <(state "$live") || true)"

# Another copy's entry is not this install's to remove.
cmake --install "$build" --prefix "$prefix" >/dev/null
printf '[Desktop Entry]\nType=Application\nName=Pictavo\nTryExec=/usr/bin/Pictavo\nExec="/usr/bin/Pictavo" --autostart\n' \
  >"$autostart"
"$source/scripts/uninstall" "$build"
[ -e "$autostart" ] || fail "uninstall removed another copy's autostart entry"

# The package asks for what the application runs, beyond the shared libraries found for it: the recognisers'
# English data (text and speech), xdg-open, pkexec for the command link, a CJK font, and the image-format plug-ins
# that read the TIFF files its desktop entry claims.
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
for package in tesseract-ocr-eng pocketsphinx-en-us xdg-utils pkexec fonts-noto-cjk qt6-image-formats-plugins; do
  echo ", $depends," | grep -q ", $package," || fail "the package does not depend on $package (Depends: $depends)"
done
echo "install test: passed"

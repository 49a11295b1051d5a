#!/usr/bin/env bash
# The built `pictavo` link as a shell user runs it: help texts byte for byte against testdata/help, usage
# errors and statuses, the turned-off status and the version without the application; then, with the
# application running on a private Xvfb display, the relay to it.
set -u
testdata=$2
# shellcheck source=private_session.sh
. "$(dirname "$0")/private_session.sh"
private_session "$1"
mkdir -p "$work/cwd"
cd "$work/cwd"

: >"$work/failures"
fail() {
  echo "FAIL: $*" >&2
  echo "$*" >>"$work/failures"
}

# run WORDS...: runs the link, leaving the status in $status and the streams in $work/out and $work/err.
run() {
  "$pictavo" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

# expect_run STATUS STDOUT_FILE STDERR_TEXT WORDS...: both streams byte for byte and the status. Each check
# runs with files of its own, two at a time while nothing else runs in the background: every start of the
# sanitizer build is slow.
in_background=yes
expect_run() {
  if [ "$in_background" = yes ]; then
    while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
    check_once "$@" &
  else
    check_once "$@"
  fi
}
check_once() {
  (
    want_status=$1 want_out=$2 want_err=$3
    shift 3
    own=$(mktemp -d "$work/check.XXXXXX")
    "$pictavo" "$@" >"$own/out" 2>"$own/err"
    got=$?
    printf '%s' "$want_err" >"$own/want_err"
    [ "$got" = "$want_status" ] || fail "pictavo $*: status $got, not $want_status"
    cmp -s "$own/out" "$want_out" || fail "pictavo $*: standard output differs from $want_out"
    cmp -s "$own/err" "$own/want_err" || fail "pictavo $*: standard error is '$(cat "$own/err")'"
  )
}

# Help: every form, nothing on standard error, status 0.
: >"$work/empty"
for words in "" "help" "--help" "-h"; do
  # shellcheck disable=SC2086
  expect_run 0 "$testdata/help/general.txt" "" $words
done
for golden in "$testdata"/help/*.txt; do
  command=$(basename "$golden" .txt)
  [ "$command" = general ] && continue
  expect_run 0 "$golden" "" help "$command"
  expect_run 0 "$golden" "" "$command" --help
done
"$executable" --cli help capture >"$work/out" 2>"$work/err"
{ [ $? = 0 ] && cmp -s "$work/out" "$testdata/help/capture.txt" && [ ! -s "$work/err" ]; } ||
  fail "Pictavo --cli help capture"

# Usage errors: the message, its hint line and status 2, nothing on standard output.
hint() { printf "Run 'pictavo %s --help' for its options." "$1"; }
general_hint="Run 'pictavo help' for the commands."
while IFS='|' read -r message hint_line words; do
  # shellcheck disable=SC2086
  expect_run 2 "$work/empty" "pictavo: $message"$'\n'"$hint_line"$'\n' $words
done <<ROWS
There's no command "help".|$general_hint|help help
There's no command "Capture".|$general_hint|Capture
Say what to capture: screen, window, region, area or phone.|$(hint capture)|capture -o a.png screen
Unknown option --cursor.|$(hint capture)|capture area --cursor
--output needs a value.|$(hint capture)|capture screen -o
With --no-history, give -o FILE or --clipboard so the capture goes somewhere.|$(hint capture)|capture phone --no-history
--rect doesn't apply to screen.|$(hint capture)|capture screen --rect 1,2,3,4
--format must be png or jpg, not "webp".|$(hint capture)|capture screen --format webp
--app needs a target: screen, window or region.|$(hint ocr)|ocr shot.png --app Editor
There's no 'record pause'; say start, stop, status, edit or export.|$(hint record)|record pause
Give one of FILE, --capture ID and --clipboard.|$(hint pin)|pin a.png --clipboard
--limit needs a whole number, not "ten".|$(hint history)|history -n ten
Unexpected argument "extra".|$(hint version)|version extra
ROWS

wait

# A --set file that is too large or nested 257 deep: usage error; one that is missing: the system's words, no
# hint.
head -c 1000001 /dev/zero >"$work/cwd/big.json"
expect_run 2 "$work/empty" "pictavo: --set needs an edit JSON object in a regular file no larger than 1 MB."$'\n'"$(hint record)"$'\n' \
  record edit --capture X --set big.json
{ printf '{"a":%.0s' $(seq 256); printf '{}'; printf '}%.0s' $(seq 256); } >"$work/cwd/deep.json"
expect_run 2 "$work/empty" "pictavo: --set needs an edit JSON object nested at most 254 levels deep."$'\n'"$(hint record)"$'\n' \
  record edit --capture X --set deep.json
# A file named in Latin-1 ("café" with the byte E9) can't travel as JSON text: refused naming FILE, before anything
# is sent.
latin1_name=$(printf 'caf\351.png')
: >"$work/cwd/$latin1_name"
expect_run 2 "$work/empty" "pictavo: FILE: the name isn't valid UTF-8; rename the file."$'\n'"$(hint ocr)"$'\n' \
  ocr "$latin1_name"
expect_run 2 "$work/empty" "pictavo: $work/cwd/missing.json: No such file or directory"$'\n' \
  record edit --capture X --set missing.json

# Without the application: arguments the tool refuses exit 2, assistants turned off exit 4, and the version
# is answered here. None of them may start the application.
run history --limit 0
{ [ "$status" = 2 ] && [ ! -s "$work/out" ] && grep -q '^pictavo: .*"limit"' "$work/err"; } ||
  fail "history --limit 0: status $status, '$(cat "$work/err")'"
# A value export doesn't take is refused, naming the ones it takes.
expect_run 2 "$work/empty" 'pictavo: "format" must be "mp4" or "gif".'$'\n' \
  record export --capture 6a1b2c3d-0000-4000-8000-000000000001 --format webm
expect_run 2 "$work/empty" 'pictavo: "resolution" must be "original", "1080p", "720p" or "480p".'$'\n' \
  record export --capture 6a1b2c3d-0000-4000-8000-000000000001 --resolution 4k
turned_off="pictavo: Pictavo isn't allowing AI assistants or the command line right now. Open Pictavo Settings › Automation and turn on \"Allow AI assistants and the command line\", then try again."$'\n'
not_found="pictavo: No Pictavo settings were found in $XDG_CONFIG_HOME/Orbeni, so Pictavo doesn't allow AI assistants or the command line from here yet. Open Pictavo Settings › Automation and turn on \"Allow AI assistants and the command line\"; when it is on already, Pictavo keeps its settings elsewhere: copy the configuration there again and paste it into the assistant's settings."$'\n'
expect_run 4 "$work/empty" "$not_found" displays
wait
printf '{"Orbeni.AllowMCP":false}' >"$XDG_CONFIG_HOME/Orbeni/settings.json"
expect_run 4 "$work/empty" "$turned_off" displays
expect_run 4 "$work/empty" "$turned_off" capture screen --no-history -o a.png
run version --json
{ [ "$status" = 0 ] && [ ! -s "$work/err" ] && grep -qx '{"version":"[^"]*"}' "$work/out" && [ "$(wc -l <"$work/out")" = 1 ]; } ||
  fail "version --json: status $status, '$(cat "$work/out")'"
wait
in_background=no
[ -e "$XDG_RUNTIME_DIR/Orbeni/mcp.sock" ] && fail "the application was started"

# With the application running and assistants allowed.
private_display 1280x800
private_application || { fail "the application did not listen"; cat "$work/app.log" >&2; }

# Until the application runs assistant tools, every call comes back as this failure.
unavailable="pictavo: This copy of Pictavo can't run assistant tools yet."$'\n'
tools_built=yes
run displays
if cmp -s "$work/err" <(printf '%s' "$unavailable"); then
  tools_built=no
  [ "$status" = 1 ] && [ ! -s "$work/out" ] || fail "displays: the application's failure exits $status"
  expect_run 1 "$work/empty" "$unavailable" history --json
else
  [ "$status" = 0 ] && grep -qP '^\d+\t' "$work/out" || fail "displays: status $status, '$(cat "$work/out")'"
fi

if [ "$tools_built" = yes ]; then
  run history
  { [ "$status" = 0 ] && { grep -qP '^[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t' "$work/out" || grep -qx "No captures found." "$work/err"; }; } ||
    fail "history: status $status"
  run capture screen --no-history -o a.png
  [ "$status" = 0 ] && [ "$(cat "$work/out")" = "$work/cwd/a.png" ] || fail "capture screen: status $status, '$(cat "$work/out")'"
  import -window root "$work/root.png"
  difference=$(compare -metric AE "$work/cwd/a.png" "$work/root.png" null: 2>&1)
  [ "$difference" = 0 ] || fail "the captured file differs from the screen in $difference pixels"
  # The application's answers in the command's own words: the first line and one status per kind of failure.
  while IFS='|' read -r want_status first words; do
    # shellcheck disable=SC2086
    run $words
    got=$(head -n 1 "$work/err")
    [ "$status" = "$want_status" ] && [[ "$got" == $first ]] ||
      fail "pictavo $words: status $status, '$got', not $want_status, '$first'"
  done <<ROWS
1|pictavo: No window with id 4294967295 is on screen. Run pictavo windows for the current ids.|capture window --id 4294967295 --no-history -o b.png
2|pictavo: No display with id 99. Connected displays: *. Run pictavo displays.|capture screen --display 99 --no-history -o b.png
2|pictavo: There's no capture with id 00000000-0000-0000-0000-000000000001 in Pictavo's history. Run pictavo history.|copy 00000000-0000-0000-0000-000000000001
4|pictavo: Screen recording from AI assistants is off. Open Pictavo Settings › Automation and turn on "Allow screen recording from AI assistants", then try again.|record status
ROWS
  # -o replaces a regular file only: a link's target stays as it was.
  printf 'keep' >"$work/kept.txt"
  ln -s "$work/kept.txt" link.png
  run capture screen --no-history -o link.png
  { [ "$status" = 2 ] && [ -L link.png ] && [ "$(cat "$work/kept.txt")" = keep ] &&
    grep -q "it's a symbolic link" "$work/err"; } || fail "capture onto a link: status $status, '$(cat "$work/err")'"
else
  echo "NOTE: the application runs no assistant tools yet; the capture and history checks are left out." >&2
fi

failures=$(wc -l <"$work/failures")
[ "$failures" = 0 ] || { echo "$failures checks failed" >&2; exit 1; }
echo "all command checks passed"

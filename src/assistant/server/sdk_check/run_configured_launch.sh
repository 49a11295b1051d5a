#!/bin/bash
# As an assistant application starts Pictavo from the configuration Settings copies, with Pictavo not running:
# the helper opens Pictavo on the display the configuration names and the first tool call is answered by it.
set -u
source_dir=$(cd "$(dirname "$0")" && pwd)
executable=$1
if [ ! -f "$source_dir/node_modules/.installed-lock.json" ]; then
  echo "the protocol client is not installed: run scripts/install-node-peers with the npm registry reachable" >&2
  exit 77
fi
# shellcheck source=../../tools/cli/command_check/private_session.sh
. "$source_dir/../../tools/cli/command_check/private_session.sh"
private_session "$executable"
private_display 1280x800
printf '{"Orbeni.OnboardingCompleted":true,"Orbeni.AllowMCP":true,"Orbeni.MCPKnownClients":["configured-check"]}' \
  >"$XDG_CONFIG_HOME/Orbeni/settings.json"
# The configuration as Settings writes it in this session: the folders and the display.
configuration=$(printf '{"mcpServers":{"pictavo":{"command":"%s","args":["--mcp"],"env":{"DISPLAY":"%s","HOME":"%s","XDG_CACHE_HOME":"%s","XDG_CONFIG_HOME":"%s","XDG_DATA_HOME":"%s","XDG_RUNTIME_DIR":"%s"}}}}' \
  "$executable" "$DISPLAY" "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR")
cd "$source_dir" || exit 1
# Only the variables the configuration names reach the helper, as an assistant starts it.
result=$(env -i PATH="$PATH" node call_configured.mjs "$configuration" list_displays)
status=$?
# The application the helper started: this executable running with this private home.
for process in /proc/[0-9]*; do
  [ "$(readlink "$process/exe" 2>/dev/null)" = "$(readlink -f "$executable")" ] || continue
  tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qx "HOME=$HOME" || continue
  tr '\0' '\n' <"$process/cmdline" 2>/dev/null | grep -qx -- "--mcp-launch" && app_pid=${process#/proc/}
done
[ "$status" = 0 ] || { echo "the client failed: $result" >&2; exit 1; }
case $result in
  *'"isError":false'*'\"displays\"'*|*'\"displays\"'*'"isError":false'*) ;;
  *) echo "not answered by a started Pictavo: $result" >&2; exit 1 ;;
esac
[ -n "$app_pid" ] || { echo "no Pictavo was started" >&2; exit 1; }
echo "configured, Pictavo not running: started on $DISPLAY and answered"

# Sourced by the command check and its benchmark: a private home with a `pictavo` link, a private Xvfb display
# and the application on it, each ended on exit. Sets $work, $pictavo and, once started, $DISPLAY.
# private_session EXECUTABLE: the home, its XDG folders and the link; nothing else runs yet.
private_session() {
  executable=$1
  work=$(mktemp -d)
  app_pid=
  xvfb_pid=
  trap private_session_end EXIT
  local home=$work/home
  mkdir -p "$home/config/Orbeni" "$home/data" "$home/cache" "$home/run" "$work/bin"
  chmod 700 "$home/run"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/run
  unset DISPLAY
  ln -s "$executable" "$work/bin/pictavo"
  pictavo=$work/bin/pictavo
}

private_session_end() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# private_display WIDTHxHEIGHT: an Xvfb display on the first free number.
private_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")
}

# private_application [CLIENT [SETTINGS]]: the application of a user past onboarding, with assistants allowed (and
# CLIENT already known, so its first-use card does not cover the screen) and the further SETTINGS members
# ('"Orbeni.X":true,…'); true once it listens (within 60 s).
private_application() {
  printf '{%s"Orbeni.OnboardingCompleted":true,"Orbeni.AllowMCP":true,"Orbeni.MCPKnownClients":["%s"]}' \
    "${2:+$2,}" "${1:-Pictavo command line}" \
    >"$XDG_CONFIG_HOME/Orbeni/settings.json"
  "$executable" --mcp-launch >"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 600); do [ -S "$XDG_RUNTIME_DIR/Orbeni/mcp.sock" ] && return 0; sleep 0.1; done
  return 1
}

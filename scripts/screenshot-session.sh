# Sourced by the screenshot scripts: screenshot_session starts a local cloud store and a virtual X display
# in a scratch folder ($work), exports the store's environment and DISPLAY, and stops both (and the
# program and the mail relay whose pids are in $app_pid and $relay_pid, if any) when the calling script exits.
screenshot_session() {
  work="$(mktemp -d)"
  xvfb_pid=""; app_pid=""; relay_pid=""
  trap screenshot_session_end EXIT
  bash "$root/scripts/services.sh" start "$work/services"
  # shellcheck disable=SC1091
  source "$work/services/services.env"
  local display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display"
}

screenshot_session_end() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  bash "$root/scripts/services.sh" stop "$work/services"
  rm -rf "$work"
}

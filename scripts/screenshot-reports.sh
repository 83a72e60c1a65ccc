#!/usr/bin/env bash
# Takes docs/screenshots/parametros-del-informe.png and one picture of each of the three reports: builds
# if needed, starts a local cloud store and a virtual X display, and runs build/bin/report_screenshots,
# which signs in as the template account, adds a demonstration journal to its local cache and shows the
# real windows. Stops everything it started.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
build="${FONDALIA_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" --target report_screenshots -j"$(nproc)"
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  bash "$root/scripts/services.sh" stop "$work/services"
  rm -rf "$work"
}
trap cleanup EXIT

bash scripts/services.sh start "$work/services"
# shellcheck disable=SC1091
source "$work/services/services.env"

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

# The browser engine refuses to run as root with its sandbox; this run only shows the program's own pages.
env -u DBUS_SESSION_BUS_ADDRESS DISPLAY=":$display" QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 \
  FONDALIA_SOURCE_DIR="$root" "$root/$build/bin/report_screenshots" "$root/docs/screenshots"

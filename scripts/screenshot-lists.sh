#!/usr/bin/env bash
# Takes docs/screenshots/list-window.png and docs/screenshots/record-window.png: builds if needed, starts a
# local cloud store and a virtual X display, signs a new user in, adds a few accounts and fields of the
# user's own, and captures a list window and its record window. Stops everything it started.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
build="${FONDALIA_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" --target framework_screenshots -j"$(nproc)"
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
export DISPLAY=":$display"

mkdir -p "$root/docs/screenshots"
QT_QPA_PLATFORM=xcb "$root/$build/bin/framework_screenshots" "$root/docs/screenshots"
echo "Screenshots: $root/docs/screenshots/list-window.png, $root/docs/screenshots/record-window.png"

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
bash scripts/build.sh report_screenshots
# shellcheck source=scripts/screenshot-session.sh
source "$root/scripts/screenshot-session.sh"
screenshot_session

# The browser engine refuses to run as root with its sandbox; this run only shows the program's own pages.
env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 \
  FONDALIA_SOURCE_DIR="$root" "$root/$build/bin/report_screenshots" "$root/docs/screenshots"

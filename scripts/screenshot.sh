#!/usr/bin/env bash
# Takes docs/screenshots/login-window.png and main-window.png: builds if needed, starts a local cloud store and
# a virtual X display, loads the template account, runs the program from a scratch folder, captures the sign-in
# window, signs in as tulp / tulp by pressing Enter in it (xdotool), waits for the synchronisation to end and
# captures the main window.
# Stops everything it started.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
build="${FONDALIA_BUILD:-build}"
bash scripts/build.sh fondalia fondalia-admin
shots="$root/docs/screenshots"
# shellcheck source=scripts/screenshot-session.sh
source "$root/scripts/screenshot-session.sh"
screenshot_session

# The program runs from its own copy so that its cfg.ini and data stay in the scratch folder.
mkdir -p "$work/app"
cp "$root/$build/bin/fondalia" "$work/app/"
"$root/$build/bin/fondalia-admin" config --config-dir "$work/app" --data "$work/data" >/dev/null
"$root/$build/bin/fondalia-admin" seed --config-dir "$work/app" >/dev/null

# No session bus: the credential store is unreachable and nothing is remembered outside the scratch folder.
(cd "$work/app" && exec env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb ./fondalia >"$work/app.log" 2>&1) &
app_pid=$!

# The first start proposes tulp / tulp; Enter presses "Acceder".
login=$(xdotool search --sync --onlyvisible --name '^Login$' | head -n1)
sleep 0.5
mkdir -p "$shots"
import -window "$login" "$shots/login-window.png"
xdotool windowfocus --sync "$login" key Return

# The synchronisation ends with the snapshot "DB.db"; the status display stops at its next tick.
for _ in $(seq 1 600); do [ -f "$work/data/DB.db" ] && break; sleep 0.2; done
[ -f "$work/data/DB.db" ] || { echo "The synchronisation did not end; see $work/app.log" >&2; cat "$work/app.log" >&2; exit 1; }
sleep 2
main=$(xdotool search --onlyvisible --name '^Fondalia$' | head -n1)
import -window "$main" "$shots/main-window.png"
echo "Screenshots: $shots/login-window.png, $shots/main-window.png"

#!/usr/bin/env bash
# Takes docs/screenshots/login-window.png, main-window.png and mail-editor.png: builds if needed, starts a local
# cloud store and a virtual X display, loads the template account, runs the program from a scratch folder,
# captures the sign-in window, signs in as tulp with its maintenance password (xdotool; with "tulp" the account
# is read-only and offers no record window), waits for the
# synchronisation to end and captures the main window; then opens the five lists from the ribbon and captures
# each (list-journal.png, list-counterparties.png, list-concepts.png, list-scheduled.png, list-accounts.png)
# and the record window of a journal entry (record-journal.png); then opens "Buzón de sugerencias", writes a few
# formatted lines in the mail editor and captures it. Then takes list-window.png and record-window.png: a new
# user with a few accounts and fields of the user's own, a list window and its record window. Then takes
# settings-system.png, settings-signature.png, settings-look.png and settings-fields.png: each page of the
# settings window of a user with a mail account, a signature, a look and fields of their own.
# Stops everything it started.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
build="${FONDALIA_BUILD:-build}"
bash scripts/build.sh fondalia fondalia-admin framework_screenshots settings_screenshots
shots="$root/docs/screenshots"
# shellcheck source=scripts/screenshot-session.sh
source "$root/scripts/screenshot-session.sh"
screenshot_session

# The program runs from its own copy so that its cfg.ini and data stay in the scratch folder.
mkdir -p "$work/app"
cp "$root/$build/bin/fondalia" "$work/app/"
"$root/$build/bin/fondalia-admin" config --config-dir "$work/app" --data "$work/data" --template-pass captura >/dev/null
printf '[Desktop]\nMakerMailbox=sugerencias@fondalia.example\n' >> "$work/app/cfg.ini"
"$root/$build/bin/fondalia-admin" seed --config-dir "$work/app" >/dev/null

# No session bus: the credential store is unreachable and nothing is remembered outside the scratch folder.
# The browser engine refuses to run as root with its sandbox (build machines run this script as root).
sandbox=(); [ "$(id -u)" -eq 0 ] && sandbox=(QTWEBENGINE_DISABLE_SANDBOX=1)
# Amounts and dates as a Spanish desktop shows them.
(cd "$work/app" && exec env -u DBUS_SESSION_BUS_ADDRESS -u LC_ALL LANG=es_ES.UTF-8 QT_QPA_PLATFORM=xcb "${sandbox[@]}" ./fondalia >"$work/app.log" 2>&1) &
app_pid=$!

# The first start proposes tulp / tulp; the password becomes the maintenance one, and Enter presses "Acceder".
login=$(xdotool search --sync --onlyvisible --name '^Login$' | head -n1)
sleep 0.5
mkdir -p "$shots"
import -window "$login" "$shots/login-window.png"
xdotool windowfocus --sync "$login" key Tab ctrl+a
xdotool type --delay 25 captura
xdotool key Return

# The synchronisation ends with the snapshot "DB.db"; the status display stops at its next tick.
for _ in $(seq 1 600); do [ -f "$work/data/DB.db" ] && break; sleep 0.2; done
[ -f "$work/data/DB.db" ] || { echo "The synchronisation did not end; see $work/app.log" >&2; cat "$work/app.log" >&2; exit 1; }
sleep 2
main=$(xdotool search --onlyvisible --name '^Fondalia$' | head -n1)
import -window "$main" "$shots/main-window.png"

# The five lists of the template account, each opened from its ribbon button ("Inicio" holds the first three,
# "Sistema" the other two), and the record window of a journal entry.
list_shot() {  # x y picture: clicks the ribbon button at x y and captures the list's tab
  xdotool mousemove --window "$main" "$1" "$2" click 1
  sleep 2
  import -window "$main" "$shots/$3"
}
list_shot 44 70 list-journal.png
# The second entry, then "Modificar"; Escape closes the record window without a change.
xdotool mousemove --window "$main" 300 386 click 1
sleep 0.3
xdotool mousemove --window "$main" 87 270 click 1
record=$(xdotool search --sync --onlyvisible --name 'Modificar$' | head -n1)
sleep 1
import -window "$record" "$shots/record-journal.png"
xdotool windowfocus --sync "$record" key Escape
sleep 0.5
list_shot 142 80 list-counterparties.png
list_shot 242 80 list-concepts.png
xdotool mousemove --window "$main" 110 15 click 1
sleep 0.5
list_shot 44 70 list-scheduled.png
list_shot 122 70 list-accounts.png
echo "Screenshots: $shots/list-*.png, $shots/record-journal.png"

# "Ayuda" tab, then its first button, "Buzón de sugerencias" (the support button is hidden without SupportURL).
xdotool mousemove --window "$main" 263 15 click 1
sleep 0.5
xdotool mousemove --window "$main" 44 70 click 1
editor=$(xdotool search --sync --onlyvisible --name '^Enviar$' | head -n1)
sleep 3
# Into the body, below the ribbon and the mail fields.
xdotool mousemove --window "$editor" 420 300 click 1
sleep 0.5
xdotool key --delay 60 ctrl+a BackSpace
xdotool type --delay 25 "Hola, equipo de Fondalia:"
xdotool key Return
# Only ASCII is typed: xdotool does not always get other characters through.
xdotool type --delay 25 "Propongo que el informe del diario "
xdotool key ctrl+b
xdotool type --delay 25 "agrupe los gastos por mes"
xdotool key ctrl+b
xdotool type --delay 25 " y muestre el total de cada cuenta."
xdotool key Return
xdotool key ctrl+i
xdotool type --delay 25 "Un saludo, Ana"
xdotool key ctrl+i
sleep 1
import -window "$editor" "$shots/mail-editor.png"
echo "Screenshots: $shots/login-window.png, $shots/main-window.png, $shots/mail-editor.png"

QT_QPA_PLATFORM=xcb "$root/$build/bin/framework_screenshots" "$shots"
echo "Screenshots: $shots/list-window.png, $shots/record-window.png"

env QT_QPA_PLATFORM=xcb "${sandbox[@]}" "$root/$build/bin/settings_screenshots" "$shots"
echo "Screenshots: $shots/settings-system.png, $shots/settings-signature.png, $shots/settings-look.png, $shots/settings-fields.png"

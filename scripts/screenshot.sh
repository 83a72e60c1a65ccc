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
# settings window of a user with a mail account, a signature, a look and fields of their own. Last, a new user's
# first session: the program starts again, the account is created in the sign-in window with the code that the
# local mail relay received, an entry is typed into the journal and "Informe del diario", headed by the name
# of the new account (its address), is captured (new-account-report.png). Stops everything it started.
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

# A local mail relay keeps the mails the program sends (the new account's code) in $work/mail.
coproc RELAY { exec /usr/bin/python3 "$root/tests/peers/relay_peer.py" --out "$work/mail"; }
relay_pid=$RELAY_PID
read -r relay_port <&"${RELAY[0]}"

# The program runs from its own copy so that its cfg.ini and data stay in the scratch folder.
mkdir -p "$work/app"
cp "$root/$build/bin/fondalia" "$work/app/"
"$root/$build/bin/fondalia-admin" config --config-dir "$work/app" --data "$work/data" --template-pass captura >/dev/null
printf '[Desktop]\nMakerMailbox=sugerencias@fondalia.example\n' >> "$work/app/cfg.ini"
"$root/$build/bin/fondalia-admin" seed --config-dir "$work/app" --relay-url "http://127.0.0.1:$relay_port/" >/dev/null

# No session bus: the credential store is unreachable and nothing is remembered outside the scratch folder.
# The browser engine refuses to run as root with its sandbox (build machines run this script as root).
sandbox=(); [ "$(id -u)" -eq 0 ] && sandbox=(QTWEBENGINE_DISABLE_SANDBOX=1)
start_program() {  # amounts and dates as a Spanish desktop shows them
  (cd "$work/app" && exec env -u DBUS_SESSION_BUS_ADDRESS -u LC_ALL LANG=es_ES.UTF-8 QT_QPA_PLATFORM=xcb "${sandbox[@]}" ./fondalia >>"$work/app.log" 2>&1) &
  app_pid=$!
}
# Waits until a synchronisation newer than the file $1 has saved the cache "DB.db".
wait_for_sync() {
  for _ in $(seq 1 600); do [ "$work/data/DB.db" -nt "$1" ] && break; sleep 0.2; done
  [ "$work/data/DB.db" -nt "$1" ] || { echo "The synchronisation did not end; see $work/app.log" >&2; cat "$work/app.log" >&2; exit 1; }
}
touch "$work/start"
start_program

# The first start proposes tulp / tulp; the password becomes the maintenance one, and Enter presses "Acceder".
login=$(xdotool search --sync --onlyvisible --name '^Login$' | head -n1)
sleep 0.5
mkdir -p "$shots"
import -window "$login" "$shots/login-window.png"
xdotool windowfocus --sync "$login" key Tab ctrl+a
xdotool type --delay 25 captura
xdotool key Return

# The synchronisation ends with the snapshot "DB.db"; the status display stops at its next tick.
wait_for_sync "$work/start"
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

# A new user's first session. The program starts again; the sign-in window proposes the template account.
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
touch "$work/restart"
start_program
login=$(xdotool search --sync --onlyvisible --name '^Login$' | head -n1)
sleep 1
# User and password in their boxes, then "Crear una cuenta gratis".
xdotool windowfocus --sync "$login"
xdotool mousemove --window "$login" 220 121 click 1 key ctrl+a
xdotool type --delay 25 "lucia.martin@correo.example"
xdotool mousemove --window "$login" 220 155 click 1 key ctrl+a
xdotool type --delay 25 "clave-de-lucia"
xdotool mousemove --window "$login" 220 257 click 1
# The account code reaches the relay; typed into "Validación", Enter presses "Validar" and the account signs in.
mail=""
for _ in $(seq 1 150); do mail=$(grep -l "Nueva cuenta" "$work/mail/"*.txt 2>/dev/null | head -n1) && [ -n "$mail" ] && break; sleep 0.2; done
[ -n "$mail" ] || { echo "No account code reached the relay; see $work/app.log" >&2; cat "$work/app.log" >&2; exit 1; }
code=$(grep -o '[0-9]\{6\}' "$mail" | tail -n1)
xdotool type --delay 25 "$code"
xdotool key Return
wait_for_sync "$work/restart"
# The account is its own: its settings, which head its reports, name it by the address it signed up with.
account=$(/usr/bin/python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("SELECT Nombre FROM CONFIGURACION").fetchone()[0])' "$work/data/DB.db")
[ "$account" = "lucia.martin@correo.example" ] || { echo "The new account's settings name it \"$account\"" >&2; exit 1; }
sleep 2
main=$(xdotool search --onlyvisible --name '^Fondalia$' | head -n1)
# "Mi diario contable", then "Crear": the date field has the focus, Enter moves on field by field (the counterparty,
# the concept, the detail and the account are left empty), and Enter on "Aceptar" writes the entry; Escape
# closes the next new entry that "Crear otro apunte" opens.
xdotool mousemove --window "$main" 44 70 click 1
sleep 2
xdotool mousemove --window "$main" 24 268 click 1
record=$(xdotool search --sync --onlyvisible --name 'Crear$' | head -n1)
sleep 1
xdotool windowfocus --sync "$record"
xdotool type --delay 25 "$(date +%d/%m/%Y)"
xdotool key --delay 60 Return Return Return Return Return
xdotool type --delay 25 -- "-45.30"
xdotool key --delay 200 Return Return Return
sleep 2
record=$(xdotool search --sync --onlyvisible --name 'Crear$' | head -n1)
xdotool windowfocus --sync "$record" key Escape
sleep 1
# "Informe del diario"; Enter in its parameter window moves through its parameters to "Ver" and presses it.
xdotool mousemove --window "$main" 333 70 click 1
parameters=$(xdotool search --sync --onlyvisible --name '^Informe del diario$' | head -n1)
sleep 1
xdotool windowfocus --sync "$parameters" key --delay 200 Return Return Return Return
report=$(xdotool search --sync --onlyvisible --name '^Vista previa$' | head -n1)
sleep 4
# The report window fills the screen; its own window id captures black under the bare X server.
import -window root "$shots/new-account-report.png"
echo "Screenshot: $shots/new-account-report.png"
# The next pictures are of programs of their own, with nothing over them.
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

QT_QPA_PLATFORM=xcb "$root/$build/bin/framework_screenshots" "$shots"
echo "Screenshots: $shots/list-window.png, $shots/record-window.png"

env QT_QPA_PLATFORM=xcb "${sandbox[@]}" "$root/$build/bin/settings_screenshots" "$shots"
echo "Screenshots: $shots/settings-system.png, $shots/settings-signature.png, $shots/settings-look.png, $shots/settings-fields.png"

#!/usr/bin/env bash
# Sets up what is missing, builds the program and its admin tool, starts the local cloud store with its data
# kept in run/store, loads (or refreshes) the template account, checks a headless sign-in and synchronisation,
# then runs the program. The store and the mail relay stop when the program ends; their data stays for the
# next run, and so does the program's cfg.ini (only its connection to the store is brought up to date).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh fondalia fondalia-admin
build="${FONDALIA_BUILD:-build}"
bin="$root/$build/bin"
services="$root/run/services"
bash scripts/services.sh stop "$services"
relay_pid=""
stop_all() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null || true
  bash "$root/scripts/services.sh" stop "$services"
}
trap stop_all EXIT
bash scripts/services.sh start "$services" "$root/run/store"
# shellcheck disable=SC1091
source "$services/services.env"
# A local mail relay: account codes and password reminders land in run/mail as readable N.txt files.
mkdir -p "$root/run/mail"
coproc RELAY { exec /usr/bin/python3 "$root/tests/peers/relay_peer.py" --out "$root/run/mail"; }
relay_pid=$RELAY_PID
read -r relay_port <&"${RELAY[0]}"
# The program reads its deployment settings from cfg.ini beside the executable.
"$bin/fondalia-admin" config --config-dir "$bin" --data "$root/run/data" --template-pass verko
"$bin/fondalia-admin" seed --config-dir "$bin" --relay-url "http://127.0.0.1:$relay_port/"
# The check signs in with a data folder of its own, so that the program's cache is left alone.
"$bin/fondalia-admin" sync --config-dir "$bin" --data "$root/run/check" --user tulp --pass tulp
echo
echo "Local cloud store running (tables $FONDALIA_TABLE_ENDPOINT, blobs $FONDALIA_BLOB_ENDPOINT), data in $root/run/store."
echo "Mails of the relay (account codes, password reminders) are saved in $root/run/mail."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical display: the program cannot be shown here." >&2
  exit 1
fi
echo "Starting Fondalia (the first time, sign in as tulp / tulp, the read-only template account)."
# The browser engine of the report and mail windows refuses to run as root with its sandbox: for root only,
# the sandbox is switched off.
sandbox=(); [ "$(id -u)" -eq 0 ] && sandbox=(QTWEBENGINE_DISABLE_SANDBOX=1)
env "${sandbox[@]}" "$bin/fondalia"

#!/usr/bin/env bash
# Sets everything up, starts the local cloud store, loads the template account, checks a headless sign-in and
# synchronisation, then runs the program; the store stops when the program ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh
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
bash scripts/services.sh start "$services"
# shellcheck disable=SC1091
source "$services/services.env"
# A local mail relay: account codes and password reminders land in run/mail as readable N.txt files.
mkdir -p "$root/run/mail"
coproc RELAY { exec /usr/bin/python3 "$root/tests/peers/relay_peer.py" --out "$root/run/mail"; }
relay_pid=$RELAY_PID
read -r relay_port <&"${RELAY[0]}"
# The program reads its deployment settings from cfg.ini beside the executable.
bash scripts/write-cfg.sh "$bin" "$root/run/data" verko
"$bin/fondalia-admin" seed --relay-url "http://127.0.0.1:$relay_port/"
"$bin/fondalia-admin" sync --user tulp --pass tulp
echo
echo "Local cloud store running (tables $FONDALIA_TABLE_ENDPOINT, blobs $FONDALIA_BLOB_ENDPOINT)."
echo "Mails of the relay (account codes, password reminders) are saved in $root/run/mail."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical display: the program cannot be shown here." >&2
  exit 1
fi
echo "Starting Fondalia (sign in as tulp / tulp, the read-only template account)."
"$bin/fondalia"

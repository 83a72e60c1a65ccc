#!/usr/bin/env bash
# start DIR [STORE]: starts the local cloud store (Azurite, loopback, free ports) and writes DIR/services.env
#            with the endpoints and the development account, plus the pid to stop. The store keeps its data
#            in the folder STORE when one is given, else in memory only.
# stop DIR:  stops what start started, by its pid.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmd="${1:?start|stop}"; dir="${2:?folder}"; store="${3:-}"
mkdir -p "$dir"; dir="$(cd "$dir" && pwd)"

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

case "$cmd" in
start)
  blob=$(free_port); queue=$(free_port); table=$(free_port)
  if [ -n "$store" ]; then
    mkdir -p "$store"
    persistence=(--location "$(cd "$store" && pwd)")
  else
    persistence=(--inMemoryPersistence)
  fi
  "$root/node_modules/.bin/azurite" --silent "${persistence[@]}" --disableTelemetry --skipApiVersionCheck \
    --blobHost 127.0.0.1 --blobPort "$blob" --queueHost 127.0.0.1 --queuePort "$queue" \
    --tableHost 127.0.0.1 --tablePort "$table" >"$dir/azurite.log" 2>&1 &
  echo $! > "$dir/azurite.pid"
  for _ in $(seq 1 100); do
    if /usr/bin/python3 - "$blob" "$table" <<'PY' 2>/dev/null; then break; fi
import socket, sys
for p in sys.argv[1:]:
    socket.create_connection(("127.0.0.1", int(p)), 0.2).close()
PY
    sleep 0.1
  done
  account=devstoreaccount1
  # The development account's key is public and documented for the local emulator only.
  cat > "$dir/services.env" <<ENV
export FONDALIA_CLOUD_ACCOUNT=$account
export FONDALIA_CLOUD_KEY='Eby8vdM02xNOcqFlqUwJPLlmEtlCDXJ1OUzFT50uSRZ6IFsuFq2UVErCz4I6tq/K1SZFPTOtr/KBHBeksoGMGw=='
export FONDALIA_TABLE_ENDPOINT=http://127.0.0.1:$table/$account
export FONDALIA_BLOB_ENDPOINT=http://127.0.0.1:$blob/$account
ENV
  echo "local cloud store: tables http://127.0.0.1:$table/$account, blobs http://127.0.0.1:$blob/$account"
  ;;
stop)
  if [ -f "$dir/azurite.pid" ]; then
    pid=$(cat "$dir/azurite.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$dir/azurite.pid"
  fi
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

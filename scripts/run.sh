#!/usr/bin/env bash
# Sets everything up, starts the local cloud store, loads the template account and signs it in headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh
build="${FONDALIA_BUILD:-build}"
bin="$root/$build/bin"
services="$root/run/services"
mkdir -p "$root/run/data"
bash scripts/services.sh stop "$services"
trap 'bash "$root/scripts/services.sh" stop "$services"' EXIT
bash scripts/services.sh start "$services"
# shellcheck disable=SC1091
source "$services/services.env"
# The program reads its deployment settings from cfg.ini beside the executable.
cat > "$bin/cfg.ini" <<CFG
[Directory]
Path=$root/run/data/
[Server]
TemplatePass=verko
[Cloud]
AccountName=$FONDALIA_CLOUD_ACCOUNT
AccountKey=$FONDALIA_CLOUD_KEY
TableEndpoint=$FONDALIA_TABLE_ENDPOINT
BlobEndpoint=$FONDALIA_BLOB_ENDPOINT
CFG
"$bin/fondalia-admin" seed
"$bin/fondalia-admin" sync --user tulp --pass tulp
echo
echo "Local cloud store running (tables $FONDALIA_TABLE_ENDPOINT, blobs $FONDALIA_BLOB_ENDPOINT)."
echo "Account devstoreaccount1; the key is in $services/services.env. Press Ctrl+C to stop it."
wait "$(cat "$services/azurite.pid")"

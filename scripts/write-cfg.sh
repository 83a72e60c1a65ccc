#!/usr/bin/env bash
# write-cfg.sh FOLDER DATA_FOLDER [TEMPLATE_PASS]: writes FOLDER/cfg.ini for the local cloud store named by
# the FONDALIA_* environment (source the services.env of services.sh first), with DATA_FOLDER as data folder.
set -euo pipefail
folder="${1:?folder of cfg.ini}"; data="${2:?data folder}"; template_pass="${3:-}"
mkdir -p "$folder" "$data"
{
  echo "[Directory]"
  echo "Path=$(cd "$data" && pwd)/"
  if [ -n "$template_pass" ]; then
    echo "[Server]"
    echo "TemplatePass=$template_pass"
  fi
  echo "[Cloud]"
  echo "AccountName=$FONDALIA_CLOUD_ACCOUNT"
  echo "AccountKey=$FONDALIA_CLOUD_KEY"
  echo "TableEndpoint=$FONDALIA_TABLE_ENDPOINT"
  echo "BlobEndpoint=$FONDALIA_BLOB_ENDPOINT"
} > "$folder/cfg.ini"

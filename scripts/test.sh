#!/usr/bin/env bash
# Sets up, builds, starts the local services, runs every test with CTest and stops the services.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh
build="${FONDALIA_BUILD:-build}"
services="$root/$build/services"
trap 'bash "$root/scripts/services.sh" stop "$services"' EXIT
bash scripts/services.sh start "$services"
# shellcheck disable=SC1091
source "$services/services.env"
export QTWEBENGINE_DISABLE_SANDBOX=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"

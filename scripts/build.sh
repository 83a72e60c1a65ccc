#!/usr/bin/env bash
# build.sh [TARGET...]: configures and builds into ./build (or $FONDALIA_BUILD), the given targets or everything.
# FONDALIA_WERROR=ON makes compiler warnings errors (the CI build does).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FONDALIA_BUILD:-build}"
# ccache (when installed) keys objects on paths relative to the checkout, so every clone shares them.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DFONDALIA_WERROR="${FONDALIA_WERROR:-OFF}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

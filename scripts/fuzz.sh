#!/usr/bin/env bash
# fuzz.sh [SECONDS [TARGET...]]: builds the libFuzzer programs of fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-fuzz (or $FONDALIA_FUZZ_BUILD) and runs each target (all of them by
# default: entityjson filter ini zip script_parse script_run template) for SECONDS (300 by default), starting
# from its stored inputs in fuzz/seeds and fuzz/regressions. What a target finds is written to
# build-fuzz/findings/<target>/; the inputs it learnt stay in build-fuzz/corpus/<target>/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
fi

seconds="${1:-300}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(entityjson filter ini zip script_parse script_run template)

build="${FONDALIA_FUZZ_BUILD:-build-fuzz}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFONDALIA_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  stored=()
  for folder in fuzz/seeds/"$target" fuzz/regressions/"$target"; do
    [ -d "$folder" ] && stored+=("$folder")
  done
  # Scripts and templates are text in a language: its words help the fuzzer along.
  options=(-max_len=65536)
  case "$target" in
    script_parse|script_run|template) options=(-max_len=8192 -dict=fuzz/script.dict) ;;
  esac
  echo "== $target: $seconds s"
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 "${options[@]}" \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${stored[@]}" || status=1
done
exit $status

#!/usr/bin/env bash
# fuzz.sh [seconds] [addrlib|inspect|port|settings ...]: fuzzes the address
# library reader, the inspector's readers of game files, the porter's readers of
# unwind data and code and the settings reader, or the ones named, with
# libFuzzer (clang 16, ASan, UBSan) in build/fuzz, each starting from its
# committed corpus for the given time; 600 s and all of them by default.
set -euo pipefail
usage() {
  echo "usage: fuzz.sh [seconds] [addrlib|inspect|port|settings ...]"
  echo "Fuzzes the readers named (all by default) with libFuzzer in build/fuzz, each for the given seconds (600 by default)."
}
source "$(dirname "$0")/arguments.sh"
help_asked "$@"
cd "$(dirname "$0")/.."
seconds=600
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(addrlib inspect port settings)
for target in "${targets[@]}"; do
  case "$target" in
  addrlib | inspect | port | settings) ;;
  -*) wrong_argument "$target" ;;
  *) wrong "unknown fuzz target '$target': addrlib, inspect, port or settings" ;;
  esac
done
# A build/fuzz made by another compiler (clang 14, before the preset) cannot switch in place.
fresh=()
grep -qs '^CMAKE_CXX_COMPILER:.*=clang++-16$' build/fuzz/CMakeCache.txt || fresh=(--fresh)
cmake --preset fuzz "${fresh[@]}" >/dev/null
cmake --build --preset fuzz --target "${targets[@]/%/_fuzz}"
for target in "${targets[@]}"; do
  corpus=$([ "$target" = addrlib ] && echo corpus || echo "${target}_corpus")
  mkdir -p "build/fuzz/$corpus"
  cp -n "tests/fuzz/$corpus"/* "build/fuzz/$corpus/"
  (cd build/fuzz && "./tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 "$corpus")
done

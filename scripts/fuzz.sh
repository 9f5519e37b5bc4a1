#!/usr/bin/env bash
# fuzz.sh [seconds]: fuzzes each reader of players' files (address library,
# settings) with libFuzzer (clang, ASan, UBSan) in build/fuzz, each starting
# from its committed corpus for the given time; 600 s by default.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_SANITIZE=ON -DVANTREL_FUZZ=ON >/dev/null
cmake --build build/fuzz --target addrlib_fuzz settings_fuzz
for target in addrlib:corpus settings:settings_corpus; do
  name=${target%%:*}
  corpus=build/fuzz/corpus-$name
  mkdir -p "$corpus"
  cp -n "tests/fuzz/${target#*:}"/* "$corpus"/
  (cd build/fuzz && "./tests/fuzz/${name}_fuzz" -max_total_time="${1:-600}" -print_final_stats=1 "corpus-$name")
done

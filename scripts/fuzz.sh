#!/usr/bin/env bash
# fuzz.sh [seconds] [addrlib|inspect]: fuzzes the address library reader, or the
# inspector's readers of game files, with libFuzzer (clang, ASan, UBSan) in
# build/fuzz, starting from the committed corpus; 600 s and addrlib by default.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${2:-addrlib}
case "$target" in
addrlib) corpus=corpus ;;
inspect) corpus=inspect_corpus ;;
*) echo "usage: fuzz.sh [seconds] [addrlib|inspect]" >&2; exit 2 ;;
esac
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_SANITIZE=ON -DVANTREL_FUZZ=ON >/dev/null
cmake --build build/fuzz --target "${target}_fuzz"
mkdir -p "build/fuzz/$corpus"
cp -n "tests/fuzz/$corpus"/* "build/fuzz/$corpus/"
cd build/fuzz
"./tests/fuzz/${target}_fuzz" -max_total_time="${1:-600}" -print_final_stats=1 "$corpus"

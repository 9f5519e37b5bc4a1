#!/usr/bin/env bash
# fuzz.sh [seconds]: fuzzes the address library reader with libFuzzer (clang,
# ASan, UBSan) in build/fuzz, starting from the committed corpus; 600 s by default.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_SANITIZE=ON -DVANTREL_FUZZ=ON >/dev/null
cmake --build build/fuzz --target addrlib_fuzz
mkdir -p build/fuzz/corpus
cp -n tests/fuzz/corpus/* build/fuzz/corpus/
cd build/fuzz
./tests/fuzz/addrlib_fuzz -max_total_time="${1:-600}" -print_final_stats=1 corpus

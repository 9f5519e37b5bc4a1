#!/usr/bin/env bash
# The address library loading benchmark, in an optimised native build (build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench --target addrlib_bench
build/bench/bench/addrlib_bench

#!/usr/bin/env bash
# build.sh cross|native: configures and builds one of the two builds in build/<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
case "$1" in
cross) args=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release) ;;
native) args=(-DVANTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
*) echo "usage: build.sh cross|native" >&2; exit 2 ;;
esac
cmake -S . -B "build/$1" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$1"

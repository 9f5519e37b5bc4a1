#!/usr/bin/env bash
# build.sh cross|native: configures and builds one of the two builds (CMakePresets.json) in build/<name>.
set -euo pipefail
usage() {
  echo "usage: build.sh cross|native"
  echo "Configures and builds build/cross (the Windows build) or build/native (the native build under sanitizers)."
  echo "Fewer compiler jobs at once: CMAKE_BUILD_PARALLEL_LEVEL=2 bash scripts/build.sh cross"
}
case "${1:-}" in
-h | --help) usage; exit 0 ;;
cross | native) (($# == 1)) || { usage >&2; exit 2; } ;;
*) usage >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
cmake --preset "$1" >/dev/null
# A compiler or linker killed by the system (most often for lack of memory) gets one line of advice.
cmake --build --preset "$1" 2>&1 | awk -v build="$1" '
  { print }
  /Killed signal terminated program|terminated with signal 9|signal 9 \[Killed\]/ { killed = 1 }
  END {
    if (killed) {
      printf "The compiler was killed (signal 9), most likely for lack of memory. Build with fewer jobs at once, e.g.: CMAKE_BUILD_PARALLEL_LEVEL=2 bash scripts/build.sh %s (or the same variable before bash scripts/test.sh)\n", build > "/dev/stderr"
    }
  }'

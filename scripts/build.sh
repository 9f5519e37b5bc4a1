#!/usr/bin/env bash
# build.sh cross|native: configures and builds one of the two builds (CMakePresets.json) in build/<name>.
set -euo pipefail
usage() {
  echo "usage: build.sh cross|native"
  echo "Configures and builds build/cross (the Windows build) or build/native (the native build under sanitizers)."
  echo "Fewer compiler jobs at once: CMAKE_BUILD_PARALLEL_LEVEL=2 bash scripts/build.sh cross"
}
source "$(dirname "$0")/arguments.sh"
help_asked "$@"
case "${1:-}" in
cross | native) (($# == 1)) || wrong_argument "$2" ;;
"") wrong "no build named: cross or native" ;;
-*) wrong_argument "$1" ;;
*) wrong "unknown build '$1': cross or native" ;;
esac
cd "$(dirname "$0")/.."
cmake --preset "$1" >/dev/null
# A compiler or linker killed by the system (most often for lack of memory) gets one line of advice.
cmake --build --preset "$1" 2>&1 | awk -v build="$1" '
  { print; fflush() }
  /Killed signal terminated program|terminated with signal 9|signal 9 \[Killed\]/ { killed = 1 }
  END {
    if (killed) {
      printf "The compiler was killed (signal 9), most likely for lack of memory. Build with fewer jobs at once, e.g.: CMAKE_BUILD_PARALLEL_LEVEL=2 bash scripts/build.sh %s (or the same variable before bash scripts/test.sh)\n", build > "/dev/stderr"
    }
  }'

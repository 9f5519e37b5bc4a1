#!/usr/bin/env bash
# build.sh cross|native: configures and builds one of the two builds (CMakePresets.json) in build/<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
cross | native) ;;
*) echo "usage: build.sh cross|native" >&2; exit 2 ;;
esac
cmake --preset "$1" >/dev/null
cmake --build --preset "$1"

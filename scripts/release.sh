#!/usr/bin/env bash
# Builds the release archive, build/cross/Vantrel-<project version>.zip, and checks it.
set -euo pipefail
usage() {
  echo "usage: release.sh"
  echo "Builds the release archive build/cross/Vantrel-<version>.zip and checks it."
}
source "$(dirname "$0")/arguments.sh"
no_arguments "$@"
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset cross >/dev/null
cmake --build --preset release
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/cross/CMakeCache.txt)
bash scripts/check-release.sh "build/cross/Vantrel-$version.zip"

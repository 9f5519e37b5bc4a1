#!/usr/bin/env bash
# Builds the release archive, build/cross/Vantrel-2.4.0.zip, and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset cross >/dev/null
cmake --build --preset release
bash scripts/check-release.sh build/cross/Vantrel-2.4.0.zip

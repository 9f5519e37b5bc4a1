#!/usr/bin/env bash
# All tests: the native build (under ASan and UBSan) and the Windows build
# under Wine, with the real plugin in the stand-in game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

bash scripts/build.sh native &
native=$!
bash scripts/build.sh cross
wait "$native"

status=0
(cd build/native && ctest --output-on-failure) || status=1
(cd build/cross && ctest --output-on-failure) || status=1
exit "$status"

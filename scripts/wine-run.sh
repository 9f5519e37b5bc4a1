#!/usr/bin/env bash
# Runs a Windows program in the build's Wine prefix: wine-run.sh HOME PROGRAM [ARGS...]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh" "$1"
shift
exec "$WINE" "$@"

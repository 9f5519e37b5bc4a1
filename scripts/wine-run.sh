#!/usr/bin/env bash
# Runs a Windows program in the build's Wine prefix: wine-run.sh HOME PROGRAM [ARGS...]
set -euo pipefail
usage() {
  echo "usage: wine-run.sh HOME PROGRAM [ARGS...]"
  echo "Runs the Windows program under Wine in the prefix in HOME (see wine-prefix.sh), never the user's own."
}
case "${1:-}" in
-h | --help) usage; exit 0 ;;
esac
if (($# < 2)); then
  usage >&2
  exit 2
fi
source "$(dirname "$0")/wine-env.sh" "$1"
shift
exec "$WINE" "$@"

#!/usr/bin/env bash
# Runs a Windows program in the build's Wine prefix: wine-run.sh HOME PROGRAM [ARGS...]
set -euo pipefail
usage() {
  echo "usage: wine-run.sh HOME PROGRAM [ARGS...]"
  echo "Runs the Windows program under Wine in the prefix in HOME (see wine-prefix.sh), never the user's own."
}
source "$(dirname "$0")/arguments.sh"
help_asked "$@"
(($#)) || wrong "no HOME named"
[[ $1 != -* ]] || wrong_argument "$1"
(($# >= 2)) || wrong "no PROGRAM named"
source "$(dirname "$0")/wine-env.sh" "$1"
[[ -f $wine_ready ]] || wrong "no prefix in $1: run scripts/wine-prefix.sh up $1"
shift
exec "$WINE" "$@"

#!/usr/bin/env bash
# wine-prefix.sh up|down HOME
# up: makes the prefix once (Documents folder, null graphics driver so message
# boxes can be answered, no debugger on a crash) and starts a persistent
# wineserver; down: stops it.
set -euo pipefail
usage() {
  echo "usage: wine-prefix.sh up|down HOME"
  echo "up: makes the Wine prefix in HOME once and starts its wineserver; down: stops that server."
}
case "${1:-}" in
-h | --help) usage; exit 0 ;;
up | down) (($# == 2)) || { usage >&2; exit 2; } ;;
*) usage >&2; exit 2 ;;
esac
action=$1
# The server outlives this script: it must not keep any descriptor of the
# caller's (ctest waits on its pipes until every holder closes them).
for fd in $(ls /proc/$$/fd); do
  ((fd > 2 && fd != 255)) && eval "exec $fd>&-" 2>/dev/null || true
done
source "$(dirname "$0")/wine-env.sh" "$2"

case "$action" in
up)
  if [[ ! -f $WINEPREFIX/.vantrel-ready-2 ]]; then
    rm -rf "$HOME"
    # Without its own Documents folder Wine maps Documents to $HOME itself.
    mkdir -p "$HOME/Documents"
    "$WINE" wineboot -i >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    # A crashing program ends at once with its exception code: Wine's debugger
    # would wait on it for ever. A debugger that cannot start is never asked.
    "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d none /f >/dev/null 2>&1
    "$WINESERVER" -w
    # Drive T: lets a test put the game at a drive's root.
    mkdir -p "$HOME/drive-t"
    ln -sfn "$HOME/drive-t" "$WINEPREFIX/dosdevices/t:"
    touch "$WINEPREFIX/.vantrel-ready-2"
  fi
  # A server started on demand keeps the caller's stderr open for seconds.
  # Refused only when this prefix's server already runs, which is as good.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  # Start Wine's own services now, so they do not inherit a test's output pipes.
  "$WINE" wineboot </dev/null >/dev/null 2>&1
  ;;
down)
  "$WINESERVER" -k >/dev/null 2>&1 || true
  ;;
esac

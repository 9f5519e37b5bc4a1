#!/usr/bin/env bash
# wine-prefix.sh up|down HOME
# up: makes the prefix once (Documents folder, null graphics driver so message
# boxes can be answered, no debugger on a crash) and starts a persistent
# wineserver; down: stops it. It deletes only what it made: HOME must be
# missing, empty, or hold a prefix it made, else it is left alone.
set -euo pipefail
usage() {
  echo "usage: wine-prefix.sh up|down HOME"
  echo "up: makes the Wine prefix in HOME (a new or empty folder, or one it made before) and starts its wineserver;"
  echo "down: stops that server."
}
source "$(dirname "$0")/arguments.sh"
help_asked "$@"
case "${1:-}" in
up | down) ;;
"") wrong "no action named: up or down" ;;
-*) wrong_argument "$1" ;;
*) wrong "unknown action '$1': up or down" ;;
esac
(($# >= 2)) || wrong "no HOME named"
(($# == 2)) || wrong_argument "$3"
action=$1 given=$2
# The server outlives this script: it must not keep any descriptor of the
# caller's (ctest waits on its pipes until every holder closes them).
for fd in $(ls /proc/$$/fd); do
  ((fd > 2 && fd != 255)) && eval "exec $fd>&-" 2>/dev/null || true
done
source "$(dirname "$0")/wine-env.sh" "$given"

# Every prefix this script made carries one of these, the older ones the first.
made_here() {
  [[ -f $WINEPREFIX/.vantrel-ready || -f $wine_ready ]]
}

case "$action" in
up)
  if [[ -e $HOME && ! -d $HOME ]]; then
    echo "$given is a file, not a folder: name a new folder for the prefix" >&2
    exit 2
  fi
  if [[ -d $HOME && -n $(find "$HOME" -mindepth 1 -maxdepth 1 -print -quit) ]] && ! made_here; then
    echo "$given holds files and no prefix made by this script: it is left alone; name a new or empty folder" >&2
    exit 2
  fi
  if [[ ! -f $wine_ready ]]; then
    rm -rf "$HOME"
    # Marked first, as an older prefix is, so an interrupted start is made anew next time.
    mkdir -p "$WINEPREFIX"
    touch "$WINEPREFIX/.vantrel-ready"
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
    touch "$wine_ready"
  fi
  # A server started on demand keeps the caller's stderr open for seconds.
  # Refused only when this prefix's server already runs, which is as good.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  # Start Wine's own services now, so they do not inherit a test's output pipes.
  "$WINE" wineboot </dev/null >/dev/null 2>&1
  ;;
down)
  # It runs in clean-up traps: a folder without a prefix is no failure.
  if ! made_here; then
    echo "$given holds no prefix made by this script: nothing to stop"
    exit 0
  fi
  "$WINESERVER" -k >/dev/null 2>&1 || true
  ;;
esac

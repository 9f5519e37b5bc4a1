# Only sourced by the other scripts, never run: source wine-env.sh HOME.
# Sets the environment of a Wine prefix of the build's own in HOME, never the user's.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  echo "source this file: source scripts/wine-env.sh HOME" >&2
  exit 2
fi
wine_home=$(realpath -m "$1")
export HOME=$wine_home
export WINEPREFIX=$wine_home/.wine
# There when the prefix is made and set up; wine-prefix.sh writes it last.
wine_ready=$WINEPREFIX/.vantrel-ready-2
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

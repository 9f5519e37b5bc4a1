#!/usr/bin/env bash
# The main job: builds the plugin and runs it in the stand-in game under Wine,
# first in a clean install, then with a Data folder in Documents\My Games\Starfield,
# then as a game whose executable has no version resource.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh cross >/dev/null

build=$PWD/build/cross
home=$build/wine-home
bash scripts/wine-prefix.sh up "$home"
trap 'bash scripts/wine-prefix.sh down "$home"' EXIT
source scripts/wine-env.sh "$home"

game=$build/demo/Starfield
my_games="$HOME/Documents/My Games/Starfield"
rm -rf "$game" "$HOME/Documents/My Games"
mkdir -p "$game/Data/SFSE/Plugins"
cp "$build"/bin/{Starfield.exe,StarfieldNoVersion.exe,steam_api64.dll} "$game/"
cp "$build/bin/Vantrel.dll" "$game/Data/SFSE/Plugins/"

section() { printf '\n===== %s =====\n' "$1"; }
# Transcript values are escaped; show them as the game saw them.
show_transcript() { sed -e 's/\\n/\n    /g' -e 's/\\\\/\\/g' "$game/standin-transcript.txt"; }

run_game() {
  local status=0 exe=${EXE:-Starfield.exe}
  (cd "$game" && "$WINE" "$exe" "$@") || status=$?
  echo "exit code: $status"
}

section "1. A clean install: the game starts with the plugin loaded"
run_game
section "What the stand-in saw"
show_transcript
section "Log file: $my_games/SFSE/Logs/Vantrel.log"
cat "$my_games/SFSE/Logs/Vantrel.log" 2>/dev/null || echo "(none)"

section "2. A Data folder in Documents\\My Games\\Starfield: the guard stops the game"
mkdir -p "$my_games/Data"
run_game
section "What the stand-in saw"
show_transcript | grep -A100 '^plugin:'

section "3. A game without a version resource: the plugin cannot tell its version and stops it"
rm -rf "$my_games/Data"
EXE=StarfieldNoVersion.exe run_game
section "What the stand-in saw"
show_transcript | grep -A100 '^plugin:'

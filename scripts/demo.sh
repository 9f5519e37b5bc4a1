#!/usr/bin/env bash
# The main job: builds the plugin and runs it in the stand-in game under Wine,
# showing what it does in a clean install, with a Data folder in
# Documents\My Games\Starfield (with and without bMO2Compatibility), without
# its address library, and in a game without a version resource.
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
plugins=$game/Data/SFSE/Plugins
my_games="$HOME/Documents/My Games/Starfield"
log="$my_games/SFSE/Logs/Vantrel.log"
rm -rf "$game" "$HOME/Documents/My Games"
mkdir -p "$plugins"
cp "$build"/bin/{Starfield.exe,StarfieldNoVersion.exe,steam_api64.dll} "$game/"
cp "$build/bin/Vantrel.dll" "$plugins/"
(cd "$game" && "$WINE" Starfield.exe '--write-addrlib=Data\SFSE\Plugins\versionlib-1-10-31-0.bin')

section() { printf '\n===== %s =====\n' "$1"; }
# Transcript values are escaped (\\ \n); show them as the game saw them.
unescape() { sed -e 's/\\\\/\x01/g' -e 's/\\n/\n    /g' -e 's/\x01/\\/g'; }
transcript() { unescape <"$game/standin-transcript.txt"; }
transcript_value() { grep -m1 "^$1" "$game/standin-transcript.txt" | sed "s/^$1//" | unescape; }

run_game() {
  local status=0 exe=${EXE:-Starfield.exe}
  (cd "$game" && "$WINE" "$exe" "$@") || status=$?
  echo "exit code: $status"
}

show_boxes() {
  transcript | grep -A100 '^box caption' | grep -v '^site . at-box call:' || echo "(no message box)"
}

show_paths() {
  printf '%-6s %-7s %s\n' site when "path the game built"
  for site in 1 2 3 4 5 6 7; do
    for when in before after; do
      printf '%-6s %-7s %s\n' "$site" "$when" "$(transcript_value "site $site $when: .*path=")"
    done
  done
}

section "1. A clean install: the plugin loads, binds to the host and patches the game"
run_game
section "The game: version resource $(strings -el "$game/Starfield.exe" | grep -m1 -A1 ProductVersion | tail -1), install folder $(transcript_value 'game: install=' | sed 's/ my-games=.*//')"
section "What the host answered and saw"
transcript | grep -E '^(handle|query|pool|listener|preload|load|message):'
section "Each of the seven paths before and after the patch"
show_paths
section "How the sites call now (stubs in the host's branch pool, jumping into Vantrel.dll)"
transcript | grep -E '^site . after call:'
section "Settings file created at first start: $plugins/Vantrel.ini"
cat "$plugins/Vantrel.ini"
section "Log file: $log"
cat "$log"

section "2. A Data folder in Documents\\My Games\\Starfield: the guard stops the game"
mkdir -p "$my_games/Data"
run_game
show_boxes
section "Log file"
cat "$log"

section "3. The same with bMO2Compatibility = true: the game runs, patched"
printf '[General]\r\nbMO2Compatibility = true\r\n' >"$plugins/Vantrel.ini"
run_game
show_boxes
transcript | grep -E '^site 7 after:'
rm -rf "$my_games/Data"
printf '[General]\r\nbMO2Compatibility = false\r\n' >"$plugins/Vantrel.ini"

section "4. No address library file: the report names the file for the game version it detected"
mv "$plugins/versionlib-1-10-31-0.bin" "$game/versionlib.bin.away"
run_game
show_boxes
section "The same as a Microsoft Store build (no steam_api64 module)"
run_game --no-steam
show_boxes
mv "$game/versionlib.bin.away" "$plugins/versionlib-1-10-31-0.bin"

section "5. A game without a version resource: the plugin cannot tell its version and stops it"
EXE=StarfieldNoVersion.exe run_game
show_boxes

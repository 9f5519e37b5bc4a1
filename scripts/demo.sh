#!/usr/bin/env bash
# The main job: builds the plugin and runs it in the stand-in game under Wine,
# showing what it does in a clean install, with a Data folder in
# Documents\My Games\Starfield (with and without bMO2Compatibility), without
# its address library, and in a game without a version resource.
set -euo pipefail
usage() {
  echo "usage: demo.sh"
  echo "Builds the plugin and the stand-in game and shows, run by run under Wine, what the plugin does."
}
source "$(dirname "$0")/arguments.sh"
source "$(dirname "$0")/heartbeat.sh"
no_arguments "$@"
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p build
echo "Building the plugin and the stand-in game in build/cross (a minute or two on a fresh clone; log: build/demo-build.log) ..."
heartbeat_start "building" last_line build/demo-build.log
built=0
bash scripts/build.sh cross >build/demo-build.log 2>&1 || built=$?
heartbeat_stop
if ((built)); then
  cat build/demo-build.log
  echo "The build failed: its output is above and in build/demo-build.log." >&2
  exit 1
fi

build=$PWD/build/cross
home=$build/wine-home
# The made-for game's address library, under the name the plugin looks for (its version is set in CMakeLists.txt).
library=versionlib-$(sed -n 's/^#define VANTREL_GAME_VERSION_DASHED "\(.*\)"$/\1/p' "$build/generated/Plugin/game_version.h").bin
echo "Starting the build's own Wine prefix, build/cross/wine-home (the first time takes a few seconds) ..."
heartbeat_start "starting the Wine prefix"
bash scripts/wine-prefix.sh up "$home"
heartbeat_stop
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
(cd "$game" && "$WINE" Starfield.exe "--write-addrlib=Data\\SFSE\\Plugins\\$library")

section() { printf '\n===== %s =====\n' "$1"; }
# Transcript values are escaped (\\ \n); show them as the game saw them.
unescape() { sed -e 's/\\\\/\x01/g' -e 's/\\n/\n    /g' -e 's/\x01/\\/g'; }
transcript() { unescape <"$game/standin-transcript.txt"; }
transcript_value() { grep -m1 "^$1" "$game/standin-transcript.txt" | sed "s/^$1//" | unescape; }

run_game() {
  local status=0 exe=${EXE:-Starfield.exe}
  (cd "$game" && "$WINE" "$exe" "$@") || status=$?
  case $status in
  0) echo "The game ran and ended normally (exit code 0)." ;;
  1) echo "Vantrel ended the game with a message (exit code 1)." ;;
  *) echo "The game ended with exit code $status." ;;
  esac
}

# The boxes, as shown and answered; what the stand-in looked at while one was open is for the tests.
show_boxes() {
  grep -E '^box (caption|body|answer): ' "$game/standin-transcript.txt" | unescape || echo "(no message box)"
}

# The log, with a message that a box above already showed cut to its first line.
show_log() {
  echo "Log file: $log"
  awk '/^\[/ { cut = 0 } cut { next } /\]\[(critical|error)\]/ && shown { print $0 " ... (the message in the box above)"; cut = 1; next } { print }' \
    shown="$(transcript | grep -c '^box caption' || true)" "$log"
}

# The host's transcript, with the interfaces and messages named.
show_host() {
  transcript | grep -E '^(handle|query|pool|listener|preload|load|message):' | sed -E \
    -e 's/^handle: ([0-9]+)/the plugin got handle \1/' \
    -e 's/^query: handle=[0-9]+ id=1 -> (.*)/asked for the messaging interface (id 1) -> \1/' \
    -e 's/^query: handle=[0-9]+ id=2 -> (.*)/asked for the trampoline interface (id 2) -> \1/' \
    -e 's/^query: handle=[0-9]+ id=3 -> (.*)/asked for the menu interface (id 3) -> \1/' \
    -e 's/^query: handle=[0-9]+ id=4 -> (.*)/asked for the task interface (id 4) -> \1/' \
    -e 's/ -> record$/ -> given/; s/ -> null$/ -> not given (null)/' \
    -e '/^preload: returned$/d' \
    -e 's/^preload: answered 0x00$/preload returned false: the host unloads the plugin and never calls its load/' \
    -e 's/^preload: answered 0x[0-9A-F]+$/preload returned true: the host keeps the plugin and calls its load/' \
    -e 's/^pool: handle=[0-9]+ size=([0-9]+) -> (.*)/asked for \1 bytes of the branch pool (memory near the game for call stubs) -> \2/' \
    -e "s/^listener: handle=[0-9]+ sender=([^ ]+) -> (.*)/registered a listener for the \1 host's messages -> \2/" \
    -e 's/^load: returned (.*)/load returned \1/' \
    -e 's/^message: type=0 to handle=[0-9]+/delivered message 0 (all plugins loaded): the plugin patches the game now/' \
    -e 's/^message: type=([0-9]+) to handle=[0-9]+/delivered message \1/'
}

show_paths() {
  echo "Sites 3 and 4 build folders whose names the stand-in game chose (Leaf3, Leaf4): what the real"
  echo "game builds there is not known. Vantrel changes only these seven paths, and moves no files."
  echo
  printf '%-6s %-7s %s\n' site when "path the game built"
  for site in 1 2 3 4 5 6 7; do
    for when in before after; do
      printf '%-6s %-7s %s\n' "$site" "$when" "$(transcript_value "site $site $when: .*path=")"
    done
  done
}

echo
echo "The stand-in game (build/cross/bin/Starfield.exe) plays both the game and its script extender:"
echo "it loads Vantrel.dll as the host would, answers its questions, and writes down what it saw."
echo "Each run below is one game start in build/cross/demo/Starfield."

section "1. A clean install: the plugin loads, binds to the host and patches the game"
run_game
echo "game version (from Starfield.exe's version resource): $(strings -el "$game/Starfield.exe" | grep -m1 -A1 ProductVersion | tail -1)"
echo "install folder: $(transcript_value 'game: install=' | sed 's/ my-games=.*//')"
section "What the host answered and saw"
show_host
section "Each of the seven paths before and after the patch"
show_paths
section "How the sites call now (stubs in Vantrel's own block near the game, jumping into Vantrel.dll)"
transcript | grep -E '^site . after call:'
section "Settings file created at first start: $plugins/Vantrel.ini"
cat "$plugins/Vantrel.ini"
section "The plugin's log"
show_log

section "2. A Data folder in Documents\\My Games\\Starfield: the guard stops the game"
mkdir -p "$my_games/Data"
run_game
show_boxes
section "The plugin's log"
show_log

section "3. The same with bMO2Compatibility = true: the game runs, patched"
printf '[General]\r\nbMO2Compatibility = true\r\n' >"$plugins/Vantrel.ini"
run_game
show_boxes
echo "The path site 7 builds now: $(transcript_value 'site 7 after: .*path=')"
echo "The plugin's log says why:"
grep -F 'bMO2Compatibility is true in' "$log"
rm -rf "$my_games/Data"
printf '[General]\r\nbMO2Compatibility = false\r\n' >"$plugins/Vantrel.ini"

section "4. No address library file: the script extender disables Vantrel before it runs, with its own message"
mv "$plugins/$library" "$game/versionlib.bin.away"
run_game
show_boxes
echo "What the host did with the plugin:"
transcript | grep '^plugin: '
echo "Vantrel never ran, so it wrote no log this time."
mv "$game/versionlib.bin.away" "$plugins/$library"
section "A Microsoft Store build (no steam_api64 module) with only that file: Vantrel's report names its own"
echo "The script extender looks for $library on every platform; Vantrel reads the Store's"
echo "${library%.bin}-1.bin, which is missing here."
run_game --no-steam
show_boxes

section "5. A game without a version resource: the plugin cannot tell its version and stops it"
EXE=StarfieldNoVersion.exe run_game
show_boxes

echo
echo "Next, all the tests (native, and under Wine in the stand-in game): bash scripts/test.sh"

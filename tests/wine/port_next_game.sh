#!/usr/bin/env bash
# port_next_game.sh HOME BIN NATIVE WORK BUILD MADE_FOR NEXT: the native porter finds the
# made-for stand-in game's seven calls in the next stand-in game, and a plugin
# built with the row it prints (VantrelPorted, never packaged) patches 7 of 7
# there without the version warning. Without the native porter the test is
# skipped (exit 77), saying how to get it. MADE_FOR and NEXT are the two games' versions.
set -euo pipefail
home=$(realpath -m "$1") bin=$2 native=$3 work=$4 build=$5 made_for=$6 next=$7
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts
source "$here/native_inspector.sh"
native_inspector "$native"
native=$(realpath -m "$native")
fail() { echo "FAIL: $*" >&2; exit 1; }

# wine_run FOLDER EXE [ARGS...]: runs the program in the install folder, its output
# in a file: a Wine process must not hold the test's output pipe, which ctest waits on.
wine_run() {
  (cd "$work/$1" && "$scripts/wine-run.sh" "$home" "${@:2}" </dev/null >"$work/$1/wine-run.out" 2>&1)
}

# game FOLDER EXE VERSION: the stand-in game in an install folder of its own, with the
# address library it writes for itself under the Steam name; sets library to its path.
game() {
  mkdir -p "$work/$1/Data/SFSE/Plugins"
  cp "$bin/$2" "$bin/steam_api64.dll" "$work/$1/"
  library=$work/$1/Data/SFSE/Plugins/versionlib-${3//./-}.bin
  wine_run "$1" "$2" "--write-addrlib=Data\\SFSE\\Plugins\\${library##*/}" || fail "$2 did not write its library"
}

rm -rf "$work"
game made Starfield.exe "$made_for"
made_library=$library
game next StarfieldNext.exe "$next"
next_library=$library

status=0
"$native" --port "$work/made/Starfield.exe" "$made_library" "$work/next/StarfieldNext.exe" "$next_library" \
  >"$work/port.txt" || status=$?
cat "$work/port.txt"
((status == 0)) || fail "the porter exited with $status"
row=$(grep '^{ {' "$work/port.txt") || fail "the porter printed no row"
# The README's maintainers' part shows this run's output.
sample=$(awk '/^   From the stand-in game to the next stand-in game/ { found = 1 }
  found && /^   ```$/ { if (inside) exit; inside = 1; next }
  inside { print substr($0, 4) }' "$here/../../README.md")
[[ $sample == "$(cat "$work/port.txt")" ]] || fail "the README's porter output differs from this run's"

mkdir -p "$build/tests/wine/ported"
printf '%s\n' "$row" >"$build/tests/wine/ported/ported_row.inc"
cmake --build "$build" --target VantrelPorted >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "VantrelPorted did not build"; }

# rows DLL: the number of rows in the DLL's section of rows, which ends in fewer zeros than a row takes.
rows() { echo $((16#$(x86_64-w64-mingw32-objdump -h "$1" | awk '$2 == ".vrows" { print $3 }') / 184)); }
(($(rows "$bin/VantrelPorted.dll") == $(rows "$bin/Vantrel.dll") + 1)) ||
  fail "VantrelPorted.dll does not hold one row more than Vantrel.dll"

cp "$bin/VantrelPorted.dll" "$work/next/Data/SFSE/Plugins/Vantrel.dll"
rm -rf "$home/Documents/My Games"
wine_run next StarfieldNext.exe || fail "the next game ended with exit code $?"
log="$home/Documents/My Games/Starfield/SFSE/Logs/Vantrel.log"
cat "$log"
grep -q 'This game is version' "$log" && fail "the ported plugin warns of the game version"
# line_of TEXT: the number of the log's info line with that message.
line_of() { grep -n -F "][info]" "$log" | grep -F ") $1" | grep -v -F ") $1 " | cut -d: -f1 | head -n 1; }
used=$(line_of "Using the call sites of game version $next (Steam)")
patched=$(line_of "7 of 7 call sites patched")
[[ -n $used ]] || fail "the log does not say which row's sites were used"
[[ -n $patched ]] || fail "the log has no 7 of 7"
((used < patched)) || fail "the row's line does not come before 7 of 7"
echo "the ported plugin patched 7 of 7 call sites of game version $next"

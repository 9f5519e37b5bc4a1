#!/usr/bin/env bash
# port_next_game.sh HOME BIN NATIVE WORK BUILD MADE_FOR NEXT: the steps for a new
# game version in docs/MAINTAINING.md on the stand-in games, each step's output its
# sample there: the made-for game's folder kept before the update to the next game;
# the native porter with --write-rows, for Steam from the install folders and
# for the Microsoft Store from copied files, on a copy of call_sites.h that ends
# with one row for both platforms as clang-format lays it out; the disassembly
# of the site found by order; and a plugin built with that row (VantrelPorted,
# never packaged) patching 7 of 7 sites of the next game without the version
# warning. Without the native porter the test is skipped (exit 77), saying how
# to get it. MADE_FOR and NEXT are the two games' versions.
set -euo pipefail
home=$(realpath -m "$1") bin=$2 native=$3 work=$4 build=$5 made_for=$6 next=$7
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
scripts=$top/scripts
source "$here/native_inspector.sh"
source "$here/readme_sample.sh"
native_inspector "$native"
native=$(realpath -m "$native")
work=$(realpath -m "$work")
fail() { echo "FAIL: $*" >&2; exit 1; }

# wine_run FOLDER EXE [ARGS...]: runs the program in the install folder, its output
# in a file: a Wine process must not hold the test's output pipe, which ctest waits on.
wine_run() {
  (cd "$work/$1" && "$scripts/wine-run.sh" "$home" "${@:2}" </dev/null >"$work/$1/wine-run.out" 2>&1)
}

# write_library FOLDER VERSION: the address library that the stand-in game in the
# install folder writes for itself, under the Steam name.
write_library() {
  mkdir -p "$work/$1/Data/SFSE/Plugins"
  wine_run "$1" Starfield.exe "--write-addrlib=Data\\SFSE\\Plugins\\versionlib-${2//./-}.bin" ||
    fail "the game in $1 did not write its library"
}

# step NAME PATTERN OUTPUT: the sample after the line that matches PATTERN is the output,
# with /games for the test's folder.
step() {
  readme_sample "$top/docs/MAINTAINING.md" "$2" >"$work/$1.sample"
  replaced "$work" /games <"$3" >"$work/$1.run"
  sample_is_output "$work/$1.sample" "$work/$1.run" ||
    { cat "$3"; fail "the sample in docs/MAINTAINING.md of $1 is not this run's output (above)"; }
}

made_library=Data/SFSE/Plugins/versionlib-${made_for//./-}.bin
next_library=Data/SFSE/Plugins/versionlib-${next//./-}.bin
rm -rf "$work"
mkdir -p "$work/Starfield"
cp "$bin/Starfield.exe" "$bin/steam_api64.dll" "$work/Starfield/"
write_library Starfield "$made_for"

# 1. The copy of the folder kept before the update, which replaces the game and its library.
cp -a "$work/Starfield" "$work/Starfield-$made_for"
cp "$bin/StarfieldNext.exe" "$work/Starfield/Starfield.exe"
write_library Starfield "$next"
"$native" "$work/Starfield-$made_for/Starfield.exe" >"$work/kept.txt" || fail "the kept game is not patchable"
step kept 'judged as the plugin would judge that install:$' "$work/kept.txt"

# 2. The porter for each platform, writing a copy of the table; the Microsoft Store's files copied out.
mkdir -p "$work/src/Plugin/shared"
cp "$top/.clang-format" "$work/src/"
cp "$top/Plugin/shared/call_sites.h" "$work/src/Plugin/shared/"
for version in "$made_for" "$next"; do
  from=$work/Starfield-$made_for
  [[ $version == "$next" ]] && from=$work/Starfield
  mkdir -p "$work/store-$version"
  cp "$from/Starfield.exe" "$work/store-$version/"
  cp "$from/Data/SFSE/Plugins/versionlib-${version//./-}.bin" "$work/store-$version/versionlib-${version//./-}-1.bin"
done
port() {
  local status=0
  (cd "$work/src" && "$native" --port "${@:2}") >"$work/$1.txt" || status=$?
  ((status == 0)) || { cat "$work/$1.txt"; fail "the porter exited with $status for $1"; }
}
port steam --write-rows Plugin/shared/call_sites.h \
  "$work/Starfield-$made_for/Starfield.exe" "$work/Starfield-$made_for/$made_library" \
  "$work/Starfield/Starfield.exe" "$work/Starfield/$next_library"
step steam "beside each game:$" "$work/steam.txt"
port store --platform store --write-rows Plugin/shared/call_sites.h \
  "$work/store-$made_for/Starfield.exe" "$work/store-$made_for/versionlib-${made_for//./-}-1.bin" \
  "$work/store-$next/Starfield.exe" "$work/store-$next/versionlib-${next//./-}-1.bin"
step store "with one row for both:$" "$work/store.txt"
"$native" --disasm "$work/Starfield/Starfield.exe" 134326 >"$work/disasm.txt" || fail "the disassembly exited with $?"
step disasm "function, as the porter reads it:$" "$work/disasm.txt"

table=$work/src/Plugin/shared/call_sites.h
clang-format --dry-run --Werror "$table" || fail "clang-format would change the table the porter wrote"
# The written table is the shipped one with the row for both platforms at its end.
row=$(awk -v head="	{ { ${next//./, } }, std::nullopt," '$0 == head { found = 1 } found { print } found && / } } },$/ { exit }' "$table")
[[ -n $row ]] || fail "the table has no row for $next (both platforms)"
diff <(grep -v -x -F -f <(printf '%s\n' "$row") "$table") "$top/Plugin/shared/call_sites.h" >/dev/null ||
  fail "the table differs from the shipped one by more than the row for $next"

# 3. A plugin with that row patches the next game, and its log names the row.
mkdir -p "$build/tests/wine/ported"
printf '%s\n' "$row" >"$build/tests/wine/ported/ported_row.inc"
cmake --build "$build" --target VantrelPorted >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "VantrelPorted did not build"; }

# rows DLL: the number of rows in the DLL's section of rows, which ends in fewer zeros than a row takes.
rows() { echo $((16#$(x86_64-w64-mingw32-objdump -h "$1" | awk '$2 == ".vrows" { print $3 }') / 184)); }
(($(rows "$bin/VantrelPorted.dll") == $(rows "$bin/Vantrel.dll") + 1)) ||
  fail "VantrelPorted.dll does not hold one row more than Vantrel.dll"

cp "$bin/VantrelPorted.dll" "$work/Starfield/Data/SFSE/Plugins/Vantrel.dll"
rm -rf "$home/Documents/My Games"
wine_run Starfield Starfield.exe || fail "the next game ended with exit code $?"
log="$home/Documents/My Games/Starfield/SFSE/Logs/Vantrel.log"
cat "$log"
grep -q 'This game is version' "$log" && fail "the ported plugin warns of the game version"
step log "names the row it took:$" "$log"
echo "the ported plugin patched 7 of 7 call sites of game version $next"

#!/usr/bin/env bash
# inspect_agrees.sh HOME BIN NATIVE WORK LIBRARY: the Windows inspector under Wine says
# what the native one says about the stand-in game, with its address library,
# with a broken site and without a version resource, and on --version, --help
# and an unknown option, and refuses --port and --disasm. Paths
# are compared with Wine's Z: drive mapped back, and the decode time is left
# out. The sample output in docs/MAINTAINING.md must be this run's. LIBRARY is
# the Steam file name of the made-for game's address library. Without the
# native inspector the test is skipped (exit 77), saying how to get it.
set -euo pipefail
home=$(realpath -m "$1") bin=$2 native=$3 work=$4 library=$5
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
samples=$scripts/../docs/MAINTAINING.md
source "$(dirname "$0")/native_inspector.sh"
source "$(dirname "$0")/readme_sample.sh"
native_inspector "$native"
native=$(realpath -m "$native")

rm -rf "$work"
mkdir -p "$work/Data/SFSE/Plugins"
cp "$bin"/{Starfield.exe,StarfieldNoVersion.exe,steam_api64.dll,vantrel-inspect.exe} "$work/"
cd "$work"
"$scripts/wine-run.sh" "$home" Starfield.exe "--write-addrlib=Data\\SFSE\\Plugins\\$library"

normalised() {
  tr -d '\r' | sed -E 's/Z:(\\\\|\\)/\//g; s/\\\\|\\/\//g; s/"decode_ms":[0-9.]+/"decode_ms":-/; s/decode in [0-9.]+ ms/decode in - ms/'
}

failures=0
# agree EXPECTED_EXIT ARGS...: both builds give that exit code and the same output and error line.
agree() {
  local expected=$1
  shift
  local windows_exit=0 native_exit=0
  "$scripts/wine-run.sh" "$home" vantrel-inspect.exe "$@" >windows.out 2>windows.err || windows_exit=$?
  "$native" "$@" >native.out 2>native.err || native_exit=$?
  if [[ $windows_exit != "$expected" || $native_exit != "$expected" ]]; then
    echo "$*: exit codes Windows $windows_exit, native $native_exit, expected $expected"
    failures=$((failures + 1))
  fi
  for stream in out err; do
    if ! diff <(normalised <"windows.$stream") <(normalised <"native.$stream"); then
      echo "$*: the builds' std$stream differ (< Windows, > native)"
      failures=$((failures + 1))
    fi
  done
}

agree 0 Starfield.exe
# The sample, line for line, with its game folder for this one.
readme_sample "$samples" 'On the stand-in game:$' >sample.txt
replaced "$work" /tmp/game <native.out >run.txt
if ! sample_is_output sample.txt run.txt; then
  echo "the sample in docs/MAINTAINING.md of vantrel-inspect Starfield.exe is not what it prints on the stand-in (a change to the stand-in moves it; take the sample from this output):"
  cat native.out
  failures=$((failures + 1))
fi
agree 0 --json Starfield.exe
tail -n 1 native.out | grep -q '"text":"Vantrel [0-9.]* can patch all seven sites of this game"' ||
  { echo "the stand-in is not found patchable"; failures=$((failures + 1)); }

# Site 3's call, broken in the file at the offset the inspector names.
offset=$(grep -o '"number":3,[^}]*' native.out | grep -o '"file_offset":[0-9]*' | cut -d: -f2)
cp Starfield.exe Broken.exe
printf '\x90' | dd of=Broken.exe bs=1 seek="$offset" conv=notrunc status=none
agree 1 Broken.exe "Data/SFSE/Plugins/$library"
grep -q 'would end the game with: Patch site 139689+679 does not hold a relative call (found byte 0x90)' native.out ||
  { echo "the broken site is not the verdict"; failures=$((failures + 1)); }

agree 2 StarfieldNoVersion.exe
# A copy outside the plugins' folder, judged by its contents under another name.
cp "Data/SFSE/Plugins/$library" copy.bin
agree 0 Starfield.exe copy.bin
agree 1 --platform store Starfield.exe
agree 0 --version
agree 0 --help
agree 2 --bogus Starfield.exe

# The porter and the disassembly need a decoder the Windows build lacks, so each is refused there in
# one line, not compared.
refused() {
  local mode=$1 exit=0
  shift
  "$scripts/wine-run.sh" "$home" vantrel-inspect.exe "$mode" "$@" >refused.out 2>refused.err || exit=$?
  if [[ $exit != 2 || -s refused.out ||
    $(tr -d '\r' <refused.err) != "vantrel-inspect: $mode is in the native build only, which has the x86-64 decoder" ]]; then
    echo "$mode in the Windows build: exit $exit, output: $(cat refused.out refused.err)"
    failures=$((failures + 1))
  fi
}
refused --port Starfield.exe a.bin Starfield.exe b.bin
refused --disasm Starfield.exe 139670
exit $((failures > 0))

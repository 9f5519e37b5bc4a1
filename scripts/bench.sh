#!/usr/bin/env bash
# Benchmarks: loading the address library, in an optimised native build
# (build/bench); and what delivering message 0 costs in the stand-in under
# Wine while six game threads call the sites, with the cross build's plugin or
# the one given: bench.sh [PLUGIN.dll]
set -euo pipefail
usage() {
  echo "usage: bench.sh [PLUGIN.dll]"
  echo "Benchmarks address library loading (build/bench) and message 0 in the stand-in under Wine, with the"
  echo "cross build's Vantrel.dll or the one given."
}
case "${1:-}" in
-h | --help) usage; exit 0 ;;
-*) usage >&2; exit 2 ;;
esac
if (($# > 1)) || { (($# == 1)) && [[ ! -f $1 ]]; }; then
  usage >&2
  exit 2
fi
plugin=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/bench/addrlib_bench

bash scripts/build.sh cross >/dev/null
build=$PWD/build/cross
home=$build/wine-home
bash scripts/wine-prefix.sh up "$home"
trap 'bash scripts/wine-prefix.sh down "$home"' EXIT
source scripts/wine-env.sh "$home"
game=$build/bench-game
rm -rf "$game"
mkdir -p "$game/Data/SFSE/Plugins"
cp "$build"/bin/{Starfield.exe,steam_api64.dll} "$game/"
cp "${plugin:-$build/bin/Vantrel.dll}" "$game/Data/SFSE/Plugins/Vantrel.dll"
(cd "$game" && "$WINE" Starfield.exe '--write-addrlib=Data\SFSE\Plugins\versionlib-1-10-31-0.bin')
for _ in $(seq 31); do
  (cd "$game" && "$WINE" Starfield.exe --hammer=6 --time >/dev/null)
  grep -m1 '^message 0: ' "$game/standin-transcript.txt" | sed 's/^message 0: //; s/ us$//'
done | sort -n | awk '{ t[NR] = $1 } END {
  printf "message 0 with six game threads, 31 runs: median %d us (lowest %d, highest %d)\n", t[16], t[1], t[NR] }'

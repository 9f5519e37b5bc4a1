#!/usr/bin/env bash
# Benchmarks: loading the address library, in an optimised native build
# (build/bench); and the hold over the game's threads while message 0 patches,
# in the stand-in under Wine, with the cross build's plugin or the one given:
# bench.sh [PLUGIN.dll]. For B busy game threads (0, 8, 32, 128) calling the
# sites, alone and beside I idle threads (128, 2000), it prints the medians
# over RUNS runs (default 5) of message 0's duration and of the busy threads'
# longest pause before message 0 and across it, and the highest pause across;
# then 8 busy threads again beside one CPU-bound process per core.
set -euo pipefail
plugin=${1:+$(realpath "$1")}
runs=${RUNS:-5}
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench --target addrlib_bench
build/bench/bench/addrlib_bench

bash scripts/build.sh cross >/dev/null
build=$PWD/build/cross
home=$build/wine-home
hogs=()
stop() {
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
  bash scripts/wine-prefix.sh down "$home"
}
bash scripts/wine-prefix.sh up "$home"
trap stop EXIT
source scripts/wine-env.sh "$home"
game=$build/bench-game
rm -rf "$game"
mkdir -p "$game/Data/SFSE/Plugins"
cp "$build"/bin/{Starfield.exe,steam_api64.dll} "$game/"
cp "${plugin:-$build/bin/Vantrel.dll}" "$game/Data/SFSE/Plugins/Vantrel.dll"
(cd "$game" && "$WINE" Starfield.exe '--write-addrlib=Data\SFSE\Plugins\versionlib-1-10-31-0.bin')

# One line per run: message 0's duration, longest pause before, longest pause across (us).
runs_of() {
  for _ in $(seq "$runs"); do
    (cd "$game" && "$WINE" Starfield.exe --time "$@" >/dev/null)
    awk '/^message 0: / { m = $3 } /^hammer pauses: / { sub("before=", "", $3); sub("across=", "", $5); b = $3; a = $5 }
      END { print m, (b == "" ? "-" : b), (a == "" ? "-" : a) }' "$game/standin-transcript.txt"
  done
}

# The median of one column of the runs' lines, in milliseconds.
median() {
  cut -d' ' -f"$1" | awk '$1 != "-"' | sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", v[int((NR + 1) / 2)] / 1000; else printf "-" }'
}

row() {
  local label=$1 lines highest
  shift
  lines=$(runs_of "$@")
  highest=$(cut -d' ' -f3 <<<"$lines" | awk '$1 != "-"' | sort -n | tail -n1 | awk '{ printf "%.2f", $1 / 1000 }')
  echo "| $label | $(median 1 <<<"$lines") | $(median 2 <<<"$lines") | $(median 3 <<<"$lines") | ${highest:--} |"
}

echo "Hold over the game's threads, $runs runs each, $(nproc) cores (ms; medians, and the highest pause across):"
echo "| busy + idle threads | message 0 | pause before | pause across | highest across |"
echo "|---|---|---|---|---|"
for idle in 0 128 2000; do
  row "0 + $idle" "--idle=$idle"
done
for busy in 8 32 128; do
  for idle in 0 128 2000; do
    row "$busy + $idle" "--hammer=$busy" "--idle=$idle"
  done
done
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  hogs+=($!)
done
row "8 + 0, a CPU-bound process per core" "--hammer=8"

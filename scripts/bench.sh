#!/usr/bin/env bash
# Benchmarks: loading the address library, in an optimised native build
# (build/bench); and the hold over the game's threads while message 0 patches,
# in the stand-in under Wine, with the cross build's plugin or the ones given:
# bench.sh [PLUGIN.dll ...]. For B busy game threads (0, 8, 32, 128) calling
# the sites, alone and beside I idle threads (128, 2000), it prints for each
# plugin the medians over RUNS runs (default 5) of message 0's duration and of
# the busy threads' longest pause before message 0 and across it, and the
# highest pause across; then 8 busy threads again beside one CPU-bound process
# per core. The plugins take turns run by run, in reverse every other round,
# so that a machine whose state changes meanwhile weighs on all of them alike.
set -euo pipefail
usage() {
  echo "usage: bench.sh [PLUGIN.dll ...]"
  echo "Benchmarks address library loading (build/bench) and the hold over the game's threads while message 0"
  echo "patches, in the stand-in under Wine, with the cross build's Vantrel.dll or the ones given (RUNS=5 runs each)."
}
case "${1:-}" in
-h | --help) usage; exit 0 ;;
-*) usage >&2; exit 2 ;;
esac
plugins=()
for plugin in "$@"; do
  if [[ ! -f $plugin ]]; then
    usage >&2
    exit 2
  fi
  plugins+=("$(realpath "$plugin")")
done
runs=${RUNS:-5}
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/bench/addrlib_bench

bash scripts/build.sh cross >/dev/null
build=$PWD/build/cross
home=$build/wine-home
((${#plugins[@]})) || plugins=("$build/bin/Vantrel.dll")
hogs=()
stop() {
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
  bash scripts/wine-prefix.sh down "$home"
}
bash scripts/wine-prefix.sh up "$home"
trap stop EXIT
source scripts/wine-env.sh "$home"
results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
for p in "${!plugins[@]}"; do
  game=$build/bench-game-$p
  rm -rf "$game"
  mkdir -p "$game/Data/SFSE/Plugins"
  cp "$build"/bin/{Starfield.exe,steam_api64.dll} "$game/"
  cp "${plugins[$p]}" "$game/Data/SFSE/Plugins/Vantrel.dll"
  (cd "$game" && "$WINE" Starfield.exe '--write-addrlib=Data\SFSE\Plugins\versionlib-1-10-31-0.bin')
done

# Appends one line per run to results/CONFIG.P: message 0's duration, longest pause before, longest pause across (us).
measure() {
  local config=$1
  shift
  local order reversed=() run
  for ((p = ${#plugins[@]} - 1; p >= 0; p--)); do reversed+=("$p"); done
  for run in $(seq "$runs"); do
    # Every other round in reverse: the machine alternates between a fast and a
    # slow start from one run to the next, which a fixed order would hand to
    # the same plugin every time.
    ((run % 2)) && order=("${!plugins[@]}") || order=("${reversed[@]}")
    for p in "${order[@]}"; do
      game=$build/bench-game-$p
      if ! (cd "$game" && "$WINE" Starfield.exe --time "$@" >/dev/null); then
        echo "$config" >>"$results/failed.$p"
        continue
      fi
      awk '/^message 0: / { m = $3 } /^hammer pauses: / { sub("before=", "", $3); sub("across=", "", $5); b = $3; a = $5 }
        END { print m, (b == "" ? "-" : b), (a == "" ? "-" : a) }' "$game/standin-transcript.txt" >>"$results/$config.$p"
    done
  done
}

# The median of one column of a results file, in milliseconds.
median() {
  cut -d' ' -f"$1" "$2" | awk '$1 != "-"' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", v[int((NR + 1) / 2)] / 1000; else printf "-" }'
}

row() {
  local file=$results/$1.$2 highest
  highest=$(cut -d' ' -f3 "$file" | awk '$1 != "-"' | sort -n | tail -n1 | awk '{ printf "%.2f", $1 / 1000 }')
  echo "| ${1//_/ } | $(median 1 "$file") | $(median 2 "$file") | $(median 3 "$file") | ${highest:--} |"
}

configs=()
for idle in 0 128 2000; do
  configs+=("0_+_$idle")
  measure "0_+_$idle" "--idle=$idle"
done
for busy in 8 32 128; do
  for idle in 0 128 2000; do
    configs+=("${busy}_+_$idle")
    measure "${busy}_+_$idle" "--hammer=$busy" "--idle=$idle"
  done
done
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  hogs+=($!)
done
configs+=("8_+_0,_a_CPU-bound_process_per_core")
measure "8_+_0,_a_CPU-bound_process_per_core" "--hammer=8"
for pid in "${hogs[@]}"; do kill "$pid"; done
hogs=()

for p in "${!plugins[@]}"; do
  echo
  echo "${plugins[$p]}: the hold, $runs runs each, $(nproc) cores (ms; medians, and the highest pause across)"
  echo "| busy + idle threads | message 0 | pause before | pause across | highest across |"
  echo "|---|---|---|---|---|"
  for config in "${configs[@]}"; do
    row "$config" "$p"
  done
  if [[ -f $results/failed.$p ]]; then
    echo "runs that failed, left out above: $(sort "$results/failed.$p" | uniq -c | tr -s ' \n' ' ' | tr _ ' ')"
  fi
done

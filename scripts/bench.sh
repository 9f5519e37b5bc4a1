#!/usr/bin/env bash
# Benchmarks: loading the address library, in an optimised native build
# (build/bench); the call write under Wine with the system's own
# FlushProcessWriteBuffers, with Vantrel's barrier and with it planted out:
# TOGGLE_RUNS runs (default 10) of TOGGLE_WRITES writes (default 20000) of a
# call that straddles a cache line beside 2, 4 and 8 calling threads, counting
# the runs in which a call was torn; and message 0, when the plugin patches
# the sites, in the stand-in under Wine, with the cross build's plugin, the
# parent commit's (BASELINE=REV for another commit; built once in
# build/baseline-COMMIT) and the ones given: bench.sh [PLUGIN.dll ...]. For B
# busy game threads (0, 8, 32, 128, 512)
# calling the sites, beside I idle threads (0, 128, 2000), it prints for each
# plugin the medians over RUNS runs (default 7) of message 0's duration and of
# the busy threads' longest pause before message 0 and across it, and the
# highest pause across; then 8 busy threads again beside one CPU-bound process
# per core; then whether each plugin meets the goals. The plugins take turns
# run by run, in reverse every other round, so that a machine whose state
# changes meanwhile weighs on all of them alike.
set -euo pipefail
usage() {
  echo "usage: bench.sh [PLUGIN.dll ...]"
  echo "Benchmarks address library loading (build/bench), the call write under Wine with and without Vantrel's"
  echo "barrier (TOGGLE_RUNS=10 runs of TOGGLE_WRITES=20000 writes each), and message 0 in the stand-in under Wine"
  echo "beside busy and idle game threads, with the cross build's Vantrel.dll, the parent commit's (BASELINE=REV) and"
  echo "the ones given (RUNS=7 runs each), and checks the goals."
}
source "$(dirname "$0")/arguments.sh"
help_asked "$@"
entries=(SFSEPlugin_Version SFSEPlugin_Preload SFSEPlugin_Load)
# A plugin is a 64-bit Windows DLL that exports the host's entries; anything
# else would fail every start.
check_plugin() {
  local dump missing=()
  if ! is_windows_image "$1"; then
    echo "not a plugin DLL: $1 is not a 64-bit Windows image" >&2
    exit 2
  fi
  dump=$(x86_64-w64-mingw32-objdump -p "$1")
  if ! sed -n '/^Characteristics/,/^$/p' <<<"$dump" | grep -qx $'\tDLL'; then
    echo "not a plugin DLL: $1 is a program, not a DLL" >&2
    exit 2
  fi
  local exports
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' <<<"$dump")
  for entry in "${entries[@]}"; do
    grep -qx "$entry" <<<"$exports" || missing+=("$entry")
  done
  if ((${#missing[@]})); then
    echo "not a plugin DLL: $1 does not export ${missing[*]}" >&2
    exit 2
  fi
}
given=()
for plugin in "$@"; do
  need_file "$plugin"
  check_plugin "$plugin"
  given+=("$(realpath "$plugin")")
done
runs=${RUNS:-7}
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/bench/addrlib_bench

bash scripts/build.sh cross >/dev/null
build=$PWD/build/cross
home=$build/wine-home
# The made-for game's address library, under the name the plugin looks for (its version is set in CMakeLists.txt).
library=versionlib-$(sed -n 's/^#define VANTREL_GAME_VERSION_DASHED "\(.*\)"$/\1/p' "$build/generated/Plugin/game_version.h").bin
# The parent commit's plugin, built once from its files alone.
baseline=$(git rev-parse --verify "${BASELINE:-HEAD^}^{commit}")
baseline_dir=$PWD/build/baseline-$baseline
if [[ ! -f $baseline_dir/build/cross/bin/Vantrel.dll ]]; then
  rm -rf "$baseline_dir"
  mkdir -p "$baseline_dir"
  git archive "$baseline" | tar -x -C "$baseline_dir"
  (cd "$baseline_dir" && cmake --preset cross >/dev/null && cmake --build --preset cross --target Vantrel >/dev/null)
fi
plugins=("$build/bin/Vantrel.dll" "$baseline_dir/build/cross/bin/Vantrel.dll" "${given[@]}")
hogs=()
stop() {
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
  bash scripts/wine-prefix.sh down "$home"
}
bash scripts/wine-prefix.sh up "$home"
trap stop EXIT
source scripts/wine-env.sh "$home"

# count_torn PROGRAM CALLERS: TOGGLE_RUNS runs of TOGGLE_WRITES writes of the call
# beside CALLERS calling threads. Prints the runs with a torn call, the runs
# that crashed (counted among them), the torn calls and all calls. A torn call
# lands on a pad that counts it, or faults and is caught and counted.
count_torn() {
  local run out calls=0 torn=0 torn_runs=0 crashed=0 c t
  for run in $(seq "$toggle_runs"); do
    if out=$(cd "$build/bin" && "$WINE" "$1" "$2" "$toggle_writes" 2>/dev/null); then
      read -r c t <<<"$(sed -E 's/^calls=([0-9]+) torn=([0-9]+).*/\1 \2/' <<<"$out")"
      calls=$((calls + c)) torn=$((torn + t))
      ((t == 0)) || torn_runs=$((torn_runs + 1))
    else
      crashed=$((crashed + 1)) torn_runs=$((torn_runs + 1))
    fi
  done
  echo "$torn_runs $crashed $torn $calls"
}
toggle_runs=${TOGGLE_RUNS:-10} toggle_writes=${TOGGLE_WRITES:-20000}
echo
echo "the call write under Wine with its own FlushProcessWriteBuffers: a call at 62 mod 64 written $toggle_writes times a run, $toggle_runs runs each"
echo "| calling threads | with Vantrel's barrier: runs with a torn call | torn calls | barrier planted out: runs with a torn call | torn calls |"
echo "|---|---|---|---|---|"
for callers in 2 4 8; do
  line="| $callers |"
  for program in toggle_bench.exe toggle_bench_without_barrier.exe; do
    read -r torn_runs crashed torn calls <<<"$(count_torn "$program" "$callers")"
    line+=" $torn_runs of $toggle_runs ($crashed crashed) | $torn of $calls calls |"
  done
  echo "$line"
done

results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
for p in "${!plugins[@]}"; do
  game=$build/bench-game-$p
  rm -rf "$game"
  mkdir -p "$game/Data/SFSE/Plugins"
  cp "$build"/bin/{Starfield.exe,steam_api64.dll} "$game/"
  cp "${plugins[$p]}" "$game/Data/SFSE/Plugins/Vantrel.dll"
  (cd "$game" && "$WINE" Starfield.exe "--write-addrlib=Data\\SFSE\\Plugins\\$library")
done

# measure CONFIG=OPTIONS...: RUNS rounds, each of one run per case and plugin, in
# which each run appends a line to results/CONFIG.P: message 0's duration,
# longest pause before, longest pause across (us). Each round runs every case,
# so that a change in the machine's load (it is shared) weighs on all cases
# alike, as the goals compare them.
measure() {
  local order reversed=() run case config
  for ((p = ${#plugins[@]} - 1; p >= 0; p--)); do reversed+=("$p"); done
  for run in $(seq "$runs"); do
    # Every other round in reverse: the machine alternates between a fast and a
    # slow start from one run to the next, which a fixed order would hand to
    # the same plugin every time.
    ((run % 2)) && order=("${!plugins[@]}") || order=("${reversed[@]}")
    for case in "$@"; do
      config=${case%%=*}
      for p in "${order[@]}"; do
        game=$build/bench-game-$p
        # shellcheck disable=SC2086 # a case's options are words
        if ! (cd "$game" && "$WINE" Starfield.exe --time ${case#*=} >/dev/null); then
          echo "$config" >>"$results/failed.$p"
          continue
        fi
        awk '/^message 0: / { m = $3 } /^hammer pauses: / { sub("before=", "", $3); sub("across=", "", $5); b = $3; a = $5 }
          END { print m, (b == "" ? "-" : b), (a == "" ? "-" : a) }' "$game/standin-transcript.txt" >>"$results/$config.$p"
      done
    done
  done
}

# The median of one column of a results file in microseconds, or - when it has none.
median() {
  [[ -f $2 ]] || { echo -; return; }
  cut -d' ' -f"$1" "$2" | awk '$1 != "-"' | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'
}

ms() { awk -v us="$1" 'BEGIN { if (us == "-") print "-"; else printf "%.2f", us / 1000 }'; }

row() {
  local file=$results/$1.$2 highest=-
  [[ -f $file ]] && highest=$(cut -d' ' -f3 "$file" | awk '$1 != "-"' | sort -n | tail -n1)
  echo "| ${1//_/ } | $(ms "$(median 1 "$file")") | $(ms "$(median 2 "$file")") | $(ms "$(median 3 "$file")") | $(ms "${highest:--}") |"
}

# goal TEXT VALUE LIMIT: met when VALUE is at most LIMIT (both in us).
goal() {
  local verdict
  verdict=$(awk -v v="$2" -v l="$3" 'BEGIN { if (v == "-" || l == "-") print "not measured"; else print (v <= l ? "met" : "missed") }')
  echo "- $1: $verdict"
}

# ratio A B: A / B, for the goals' figures.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2fx", a / b }'; }

goals() {
  local p=$1 busy idle none many before across alone own parent
  for busy in 0 8 32 128 512; do
    none=$(median 1 "$results/${busy}_+_0.$p") many=$(median 1 "$results/${busy}_+_2000.$p")
    goal "message 0 beside $busy busy threads, with 2000 idle threads within 1.2x of none: $(ms "$many") ms against $(ms "$none") ms ($(ratio "$many" "$none"))" \
      "$many" "$(awk -v n="$none" 'BEGIN { print n == "-" ? "-" : n * 1.2 }')"
  done
  for busy in 8 128 512; do
    for idle in 0 128 2000; do
      before=$(median 2 "$results/${busy}_+_$idle.$p") across=$(median 3 "$results/${busy}_+_$idle.$p")
      goal "$busy busy + $idle idle threads, longest pause across message 0 within 1.2x of the scheduler's before it: $(ms "$across") ms against $(ms "$before") ms ($(ratio "$across" "$before"))" \
        "$across" "$(awk -v n="$before" 'BEGIN { print n == "-" ? "-" : n * 1.2 }')"
    done
  done
  alone=$(median 1 "$results/0_+_0.$p")
  goal "message 0 with no other thread within 3 ms: $(ms "$alone") ms" "$alone" 3000
  ((p == 0)) || return 0
  for idle in 0 2000; do
    own=$(median 1 "$results/0_+_$idle.0") parent=$(median 1 "$results/0_+_$idle.1")
    goal "message 0 beside $idle idle threads within 1.2x of the parent commit's: $(ms "$own") ms against $(ms "$parent") ms ($(ratio "$own" "$parent"))" \
      "$own" "$(awk -v n="$parent" 'BEGIN { print n == "-" ? "-" : n * 1.2 }')"
  done
}

configs=() cases=()
for busy in 0 8 32 128 512; do
  for idle in 0 128 2000; do
    configs+=("${busy}_+_$idle")
    cases+=("${busy}_+_$idle=--hammer=$busy --idle=$idle")
  done
done
measure "${cases[@]}"
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  hogs+=($!)
done
configs+=("8_+_0,_a_CPU-bound_process_per_core")
measure "8_+_0,_a_CPU-bound_process_per_core=--hammer=8"
for pid in "${hogs[@]}"; do kill "$pid"; done
hogs=()

for p in "${!plugins[@]}"; do
  echo
  echo "${plugins[$p]}: message 0, $runs runs each, $(nproc) cores (ms; medians, and the highest pause across)"
  echo "| busy + idle threads | message 0 | pause before | pause across | highest across |"
  echo "|---|---|---|---|---|"
  for config in "${configs[@]}"; do
    row "$config" "$p"
  done
  if [[ -f $results/failed.$p ]]; then
    echo "runs that failed, left out above: $(sort "$results/failed.$p" | uniq -c | tr -s ' \n' ' ' | tr _ ' ')"
  fi
  echo
  echo "goals:"
  goals "$p"
done

#!/usr/bin/env bash
# All tests: the native build (under ASan and UBSan) and the Windows build
# under Wine, with the real plugin in the stand-in game. Each build writes to a
# log of its own, shown when it fails; the run says when each build is done and
# each group of Windows cases has run, and ends with one line per suite.
set -euo pipefail
usage() {
  echo "usage: test.sh"
  echo "Builds native and cross and runs all tests; ends with one \"N passed, M failed\" line per suite."
}
if (($#)); then
  [[ $# == 1 && ($1 == -h || $1 == --help) ]] && { usage; exit 0; }
  usage >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p build

# build NAME: builds into build/NAME, its output in build/NAME-build.log, and says when it ends.
build() {
  local status=0
  bash scripts/build.sh "$1" >"build/$1-build.log" 2>&1 || status=$?
  if ((status)); then
    echo "the $1 build failed after $SECONDS s"
  else
    echo "the $1 build is done after $SECONDS s"
  fi
  return "$status"
}

echo "building native and cross (logs: build/native-build.log, build/cross-build.log) ..."
SECONDS=0
build native &
native=$!
declare -A build_status=([native]=0 [cross]=0)
build cross || build_status[cross]=$?
wait "$native" || build_status[native]=$?
for name in native cross; do
  if ((build_status[$name])); then
    echo "===== the $name build failed: build/$name-build.log ====="
    cat "build/$name-build.log"
  fi
done
((build_status[native] == 0 && build_status[cross] == 0)) || exit 1

# follow_cases BUILD_DIR PID: while PID runs, a line each time wine_tests.exe in
# BUILD_DIR has run every case of a test suite, with the count of cases done, read
# from the file its supervised cases' process writes (tests/wine/case_progress.h).
# A case may run the program again, with a file of its own, only while the first
# file exists: the one file there is the first run's.
follow_cases() {
  local dir=$1 pid=$2 files=()
  while kill -0 "$pid" 2>/dev/null; do
    mapfile -t files < <(compgen -G "$dir/wine-tests-progress-*.txt")
    ((${#files[@]} == 1)) && break
    sleep 0.2
  done
  ((${#files[@]} == 1)) || return 0
  local -A planned=() ended=()
  local total=0 done=0 kind name suite
  while read -r kind name; do
    suite=${name%%.*}
    case $kind in
    iteration) planned=() ended=() total=0 done=0 ;;
    plan) planned[$suite]=$((${planned[$suite]:-0} + 1)) total=$((total + 1)) ;;
    end)
      ended[$suite]=$((${ended[$suite]:-0} + 1)) done=$((done + 1))
      [[ ${ended[$suite]} == "${planned[$suite]:-}" ]] && echo "      wine_tests: $suite done, $done of $total cases"
      ;;
    esac
  done < <(tail -n +1 -f --pid="$pid" "${files[0]}")
}

# suite NAME BUILD_DIR GTEST_DIR: runs ctest there, each GoogleTest program
# writing its results to GTEST_DIR (as that program names the folder), and
# prints "NAME: P passed, F failed", counting each GoogleTest case and each
# other ctest test once. A program that fails beyond its cases (a crash) counts once more.
suite() {
  local name=$1 dir=$2 results=$2/test-results
  rm -rf "$results" "$dir"/wine-tests-progress-*.txt
  mkdir -p "$results"
  local status=0
  # The pipe ends once both ctest and the lines that follow its cases have ended.
  (
    cd "$dir"
    ctest_pid=$BASHPID  # this process ends with ctest, its last command
    follow_cases "$PWD" "$ctest_pid" &
    GTEST_OUTPUT="xml:$3/" ctest --output-on-failure
  ) | tee "$results/ctest.log" || status=1
  local passed=0 failed=0 test result xml tests failures skipped
  while read -r test result; do
    xml=$results/$test.xml
    if [[ -f $xml ]]; then
      tests=$(grep -m1 -o '<testsuites tests="[0-9]*"' "$xml" | grep -o '[0-9]*')
      failures=$(grep -m1 -o '<testsuites[^>]* failures="[0-9]*"' "$xml" | grep -o '[0-9]*"$' | tr -d '"')
      skipped=$(grep -m1 -o '<testsuites[^>]* disabled="[0-9]*"' "$xml" | grep -o '[0-9]*"$' | tr -d '"')
      passed=$((passed + tests - failures - skipped))
      failed=$((failed + failures))
      [[ $result == Passed || $failures -gt 0 ]] || failed=$((failed + 1))
    elif [[ $result == Passed ]]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
    fi
  done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.* *(\*\*\*)?([A-Za-z]+).*/\1 \3/p' "$results/ctest.log")
  summary+=("$name: $passed passed, $failed failed")
  return "$status"
}

summary=()
status=0
suite native build/native "$PWD/build/native/test-results" || status=1
suite windows build/cross "Z:$PWD/build/cross/test-results" || status=1
echo
printf '%s\n' "${summary[@]}"
exit "$status"

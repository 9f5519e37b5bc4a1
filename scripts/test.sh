#!/usr/bin/env bash
# All tests: the native build (under ASan and UBSan) and the Windows build
# under Wine, with the real plugin in the stand-in game. Each build writes to a
# log of its own, shown when it fails; the run ends with one line per suite.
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

echo "building native and cross (logs: build/native-build.log, build/cross-build.log) ..."
bash scripts/build.sh native >build/native-build.log 2>&1 &
native=$!
declare -A build_status=([native]=0 [cross]=0)
bash scripts/build.sh cross >build/cross-build.log 2>&1 || build_status[cross]=$?
wait "$native" || build_status[native]=$?
for name in native cross; do
  if ((build_status[$name])); then
    echo "===== the $name build failed: build/$name-build.log ====="
    cat "build/$name-build.log"
  fi
done
((build_status[native] == 0 && build_status[cross] == 0)) || exit 1

# suite NAME BUILD_DIR GTEST_DIR: runs ctest there, each GoogleTest program
# writing its results to GTEST_DIR (as that program names the folder), and
# prints "NAME: P passed, F failed", counting each GoogleTest case and each
# other ctest test once. A program that fails beyond its cases (a crash) counts once more.
suite() {
  local name=$1 dir=$2 results=$2/test-results
  rm -rf "$results"
  mkdir -p "$results"
  local status=0
  (cd "$dir" && GTEST_OUTPUT="xml:$3/" ctest --output-on-failure) | tee "$results/ctest.log" || status=1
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

#!/usr/bin/env bash
# All tests: the native build (under ASan and UBSan) and the Windows build
# under Wine, with the real plugin in the stand-in game. Each build writes to a
# log of its own, shown when it fails; the run says when each build is done and
# each group of Windows cases has run, and at least every 15 s what it is at.
# It ends with one line per suite, and one that names the skipped tests; the
# exit code is 1 when any test failed.
set -euo pipefail
usage() {
  echo "usage: test.sh"
  echo "Builds native and cross and runs all tests; ends with one \"N passed, M failed, S skipped\" line per suite."
}
source "$(dirname "$0")/arguments.sh"
source "$(dirname "$0")/heartbeat.sh"
no_arguments "$@"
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

# builds_at: where each build that still runs is, by the last line of its log.
builds_at() {
  local name at=""
  for name in native cross; do
    if kill -0 "${builder[$name]}" 2>/dev/null; then
      at+="${at:+; }$name: $(last_line "build/$name-build.log")"
    fi
  done
  echo "$at"
}

echo "building native and cross (logs: build/native-build.log, build/cross-build.log) ..."
SECONDS=0
declare -A builder=() build_status=([native]=0 [cross]=0)
for name in native cross; do
  build "$name" &
  builder[$name]=$!
done
heartbeat_start "building" builds_at
for name in native cross; do
  wait "${builder[$name]}" || build_status[$name]=$?
done
heartbeat_stop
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

# gtest_cases XML: one line per case that ran in a GoogleTest result file,
# "OUTCOME<TAB>NAME<TAB>REASON", OUTCOME passed, failed or skipped (GTEST_SKIP,
# with its message). Disabled cases, which other cases run, are left out.
gtest_cases() {
  awk '
    function attr(key) {
      return match($0, " " key "=\"[^\"]*\"") ? substr($0, RSTART + length(key) + 3, RLENGTH - length(key) - 4) : ""
    }
    function text(s) {
      gsub(/&#x0A;/, " ", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    function finish() {
      if (name != "") print outcome "\t" name "\t" reason
      name = ""
    }
    /<testcase / {
      finish()
      if (attr("status") == "notrun") next
      name = attr("classname") "." attr("name")
      outcome = attr("result") == "skipped" ? "skipped" : "passed"
      reason = ""
      if ($0 ~ /\/>[ \t]*$/) finish()
      next
    }
    /<failure / { outcome = "failed" }
    /<skipped / {
      # The message begins with the file and line of the skip.
      reason = attr("message")
      at = index(reason, "&#x0A;")
      reason = at ? text(substr(reason, at + 6)) : ""
    }
    /<\/testcase>/ { finish() }
  ' "$1"
}

# skip_reason BUILD_DIR TEST: the last line a ctest test that skipped itself printed, which says why.
skip_reason() {
  awk -v name="$2" '
    /^[0-9]+\/[0-9]+ Test: / { here = substr($0, index($0, ": ") + 2) == name; next }
    here && /^Output:$/ { output = 1; getline; next }
    output && /^<end of output>$/ { exit }
    output && NF { last = $0 }
    END { sub(/^[Ss]kipped: */, "", last); print last }
  ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null
}

# last_started CTEST_LOG: the test that ctest started last.
last_started() {
  sed -nE 's/^ +Start +[0-9]+: //p' "$1" | tail -n 1
}

# suite NAME BUILD_DIR GTEST_DIR: runs ctest there, each GoogleTest program
# writing its results to GTEST_DIR (as that program names the folder), and adds
# "NAME: P passed, F failed, S skipped" to the summary, counting each GoogleTest
# case and each other ctest test once, but none that is disabled, and a line that
# names each skipped one with its reason. A program that fails beyond its cases (a crash) counts once
# more, and so does a ctest run that fails with no test failed. Returns 1 when
# anything failed.
suite() {
  local name=$1 dir=$2 results=$2/test-results
  rm -rf "$results" "$dir"/wine-tests-progress-*.txt
  mkdir -p "$results"
  local ctest_status=0
  heartbeat_start "$name tests" last_started "$results/ctest.log"
  # The pipe ends once both ctest and the lines that follow its cases have ended.
  (
    cd "$dir"
    ctest_pid=$BASHPID  # this process ends with ctest, its last command
    follow_cases "$PWD" "$ctest_pid" &
    GTEST_OUTPUT="xml:$3/" ctest --output-on-failure --no-tests=error
  ) | tee "$results/ctest.log" || ctest_status=$?
  heartbeat_stop
  local passed=0 failed=0 skipped=() test result xml outcome case reason cases_failed
  while read -r test result; do
    xml=$results/$test.xml
    if [[ -f $xml ]]; then
      cases_failed=0
      while IFS=$'\t' read -r outcome case reason; do
        case $outcome in
        passed) passed=$((passed + 1)) ;;
        failed) failed=$((failed + 1)) cases_failed=1 ;;
        skipped) skipped+=("$case (${reason:-no reason given})") ;;
        esac
      done < <(gtest_cases "$xml")
      case $result in
      Passed | Skipped | "Not Run (Disabled)") ;;
      *) ((cases_failed)) || failed=$((failed + 1)) ;;
      esac
    else
      case $result in
      Passed) passed=$((passed + 1)) ;;
      Skipped)
        reason=$(skip_reason "$dir" "$test")
        skipped+=("$test (${reason:-no reason given})")
        ;;
      "Not Run (Disabled)") ;;
      *) failed=$((failed + 1)) ;;
      esac
    fi
  done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.* *(\*\*\*)?(.*[^ ]) +[0-9.]+ sec$/\1 \3/p' "$results/ctest.log")
  if ((ctest_status && !failed)); then
    echo "$name: ctest failed (exit code $ctest_status) with no test failed: see $results/ctest.log"
    failed=1
  fi
  summary+=("$name: $passed passed, $failed failed, ${#skipped[@]} skipped")
  if ((${#skipped[@]})); then
    local list
    list=$(printf '%s; ' "${skipped[@]}")
    summary+=("$name skipped: ${list%; }")
  fi
  ((failed == 0))
}

summary=()
status=0
suite native build/native "$PWD/build/native/test-results" || status=1
suite windows build/cross "Z:$PWD/build/cross/test-results" || status=1
echo
printf '%s\n' "${summary[@]}"
exit "$status"

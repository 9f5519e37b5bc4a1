#!/usr/bin/env bash
# arguments_test.sh SCRIPTS WORK: every script in SCRIPTS answers --help with its
# usage (exit 0), and a wrong argument with one line on stderr that names what is
# wrong, then its usage (exit 2), both without doing its job: the commands a job
# would run are stand-ins here that write down each call. A script that is only
# sourced refuses to be run, and check-release.sh refuses a file that is not a
# zip archive and bench.sh one that is not a plugin DLL, each in one line with
# exit 2. A build whose compiler is killed says how to retry. wine-prefix.sh
# deletes nothing it did not make. test.sh's summary counts passed, failed and
# skipped tests, names the skipped ones, and its exit code agrees with it.
set -uo pipefail
scripts=$(realpath "$1") work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work/fakes" "$work/killed" "$work/real-objdump"
calls=$work/calls.txt
for command in cmake ctest ninja dpkg-query apt-get zip unzip clang x86_64-w64-mingw32-strip \
  x86_64-w64-mingw32-objdump; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$command" "$calls" >"$work/fakes/$command"
  chmod +x "$work/fakes/$command"
done
# A cmake whose build ends as GCC does when the system kills its compiler.
cat >"$work/killed/cmake" <<'FAKE'
#!/bin/sh
[ "$1" = --build ] || exit 0
echo "x86_64-w64-mingw32-g++-posix: fatal error: Killed signal terminated program cc1plus"
echo "ninja: build stopped: subcommand failed."
exit 1
FAKE
chmod +x "$work/killed/cmake"
# The same stand-ins but the real objdump, for the scripts that read a file's headers before their job.
for fake in "$work"/fakes/*; do
  [[ $fake == */x86_64-w64-mingw32-objdump ]] || ln -s "$fake" "$work/real-objdump/"
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# call SCRIPT ARGS...: runs the script in the folder $from (WORK) with the stand-in
# commands (those in WORK/$fakes), writing its streams to WORK/out and WORK/err;
# sets status to its exit code.
fakes=fakes from=$work
call() {
  local script=$1
  shift
  rm -f "$calls"
  status=0
  (cd "$from" && PATH="$work/$fakes:$PATH" bash "$scripts/$script" "$@" >"$work/out" 2>"$work/err" </dev/null) ||
    status=$?
}

# helps SCRIPT ARGS...: the script exits with 0, its usage line is the first
# line of stdout, stderr is empty, and nothing was called.
helps() {
  local script=$1
  shift
  call "$script" "$@"
  ((status == 0)) || fail "$script $*: exit code $status, expected 0 ($(head -c 300 "$work/err"))"
  head -n 1 "$work/out" | grep -q "^usage: $script" || fail "$script $*: no usage line on stdout"
  [[ -s $work/err ]] && fail "$script $*: stderr is not empty: $(head -c 300 "$work/err")"
  [[ -s $calls ]] && fail "$script $*: did part of its job: $(tr '\n' ';' <"$calls")"
}

# wrong MESSAGE SCRIPT ARGS...: the script exits with 2, stderr is the line
# MESSAGE followed by the usage, stdout is empty, and nothing was called.
wrong() {
  local message=$1 script=$2
  shift 2
  call "$script" "$@"
  ((status == 2)) || fail "$script $*: exit code $status, expected 2 ($(head -c 300 "$work/err"))"
  [[ $(head -n 1 "$work/err") == "$message" ]] ||
    fail "$script $*: the first line on stderr is not \"$message\": $(head -c 300 "$work/err")"
  sed -n 2p "$work/err" | grep -q "^usage: $script" || fail "$script $*: no usage line after the message"
  [[ -s $work/out ]] && fail "$script $*: stdout is not empty: $(head -c 300 "$work/out")"
  [[ -s $calls ]] && fail "$script $*: did part of its job: $(tr '\n' ';' <"$calls")"
}

# refuse MESSAGE SCRIPT ARGS...: the script exits with 2 and says only one line,
# on stderr, that begins with MESSAGE, and nothing was called.
refuse() {
  local message=$1 script=$2
  shift 2
  call "$script" "$@"
  ((status == 2)) || fail "$script $*: exit code $status, expected 2 ($(head -c 300 "$work/err"))"
  [[ $(wc -l <"$work/err") == 1 && $(cat "$work/err") == "$message"* ]] ||
    fail "$script $*: stderr is not the one line \"$message\": $(head -c 300 "$work/err")"
  [[ -s $work/out ]] && fail "$script $*: stdout is not empty: $(head -c 300 "$work/out")"
  [[ -s $calls ]] && fail "$script $*: did part of its job: $(tr '\n' ';' <"$calls")"
}

for path in "$scripts"/*.sh; do
  script=$(basename "$path")
  if [[ $(head -n 1 "$path") != '#!'* ]]; then
    head -n 2 "$path" | grep -qi 'only sourced' || fail "$script has no #! line and does not say it is only sourced"
    refuse "source this file" "$script"
    refuse "source this file" "$script" "$work/home"
    continue
  fi
  helps "$script" --help
  helps "$script" -h
  wrong "unknown option '--no-such-option'" "$script" --no-such-option
done

missing=$work/no-such-file
targets="addrlib, inspect, port or settings"
while IFS='|' read -r command message; do
  read -ra words <<<"$command"
  wrong "$message" "${words[@]}"
done <<TABLE
build.sh|no build named: cross or native
build.sh windows|unknown build 'windows': cross or native
build.sh cross native|unexpected argument 'native'
build.sh native --bogus|unknown option '--bogus'
bench.sh $missing|no such file: $missing
bench.sh $missing $missing|no such file: $missing
bench.sh $work|not a file: $work
check-release.sh|no archive named
check-release.sh $missing|no such file: $missing
check-release.sh $missing $missing|unexpected argument '$missing'
demo.sh now|unexpected argument 'now'
fuzz.sh 10 everything|unknown fuzz target 'everything': $targets
fuzz.sh ten|unknown fuzz target 'ten': $targets
fuzz.sh 5 addrlib --bogus|unknown option '--bogus'
package.sh $missing $missing $work/out.zip|no such file: $missing
package.sh $scripts/build.sh|missing arguments: INI ARCHIVE
package.sh $scripts/build.sh $scripts/build.sh|missing arguments: ARCHIVE
package.sh $scripts/build.sh $scripts/build.sh $work/out.zip extra|unexpected argument 'extra'
release.sh now|unexpected argument 'now'
setup.sh now|unexpected argument 'now'
test.sh native|unexpected argument 'native'
wine-prefix.sh|no action named: up or down
wine-prefix.sh up|no HOME named
wine-prefix.sh sideways $work/home|unknown action 'sideways': up or down
wine-prefix.sh up $work/home extra|unexpected argument 'extra'
wine-run.sh|no HOME named
wine-run.sh $work/home|no PROGRAM named
wine-run.sh $work/home Starfield.exe|no prefix in $work/home: run scripts/wine-prefix.sh up $work/home
TABLE

# Sourced, the prefix's environment does not end the shell that sourced it.
sourced=$(bash -c 'source "$1" "$2"; echo "went on with WINEPREFIX=$WINEPREFIX"' _ "$scripts/wine-env.sh" "$work/home" 2>&1)
[[ $sourced == "went on with WINEPREFIX=$work/home/.wine" ]] || fail "sourcing wine-env.sh: $sourced"

# A file that is not a zip archive is refused before unzip reads it.
printf '# Vantrel\n' >"$work/README.md"
refuse "not a zip archive" check-release.sh "$work/README.md"

# pe FILE CHARACTERISTICS: a 64-bit PE image with no sections, CHARACTERISTICS its
# two flag bytes as printf escapes.
pe() {
  {
    printf 'MZ'; head -c 58 /dev/zero; printf '\x40\x00\x00\x00'
    printf 'PE\0\0\x64\x86\x00\x00'; head -c 12 /dev/zero; printf '\xf0\x00%b' "$2"
    printf '\x0b\x02'; head -c 106 /dev/zero; printf '\x10\x00\x00\x00'; head -c 128 /dev/zero
  } >"$1"
}
# A file that is not a plugin DLL is refused before anything is built.
cp "$(type -P true)" "$work/linux-program"
pe "$work/program.exe" '\x22\x00'
pe "$work/no-exports.dll" '\x22\x20'
fakes=real-objdump
while read -r file message; do
  refuse "not a plugin DLL: $work/$file $message" bench.sh "$work/$file"
done <<TABLE
README.md is not a 64-bit Windows image
linux-program is not a 64-bit Windows image
program.exe is a program, not a DLL
no-exports.dll does not export SFSEPlugin_Version SFSEPlugin_Preload SFSEPlugin_Load
TABLE
# package.sh reads the DLL's headers before strip would: a file that is no Windows
# image is named; one that is goes on to strip.
for file in README.md linux-program; do
  wrong "not a 64-bit Windows image: $work/$file" package.sh "$work/$file" "$work/README.md" "$work/out.zip"
done
call package.sh "$work/no-exports.dll" "$work/README.md" "$work/out.zip"
grep -qs '^x86_64-w64-mingw32-strip ' "$calls" || fail "package.sh did not strip a Windows image: $(cat "$work/err")"
fakes=fakes

# wine-prefix.sh deletes only what it made. A folder with files of its own, the
# current folder, another Wine prefix and a file are refused by up, in one line,
# and left as they were; down leaves them alone too, with one line and exit 0,
# as it does a missing folder.
folders=$work/folders
mkdir -p "$folders/notes" "$folders/other-wine/.wine"
echo notes >"$folders/notes/notes.txt"
echo registry >"$folders/other-wine/.wine/system.reg"
echo text >"$folders/file"
# state PATH: what lies at PATH, names, sizes and contents.
state() {
  [[ -e $1 ]] || { echo missing; return; }
  (cd "$(dirname "$1")" && find "$(basename "$1")" -printf '%p %y %s\n' -type f -exec md5sum {} + | sort)
}
while read -r dir given message; do
  before=$(state "$folders/$given")
  from=$folders/$dir
  refuse "$message" wine-prefix.sh up "$given"
  from=$work
  [[ $(state "$folders/$given") == "$before" ]] || fail "wine-prefix.sh up $given changed what was there"
done <<TABLE
. notes notes holds files and no prefix made by this script
. other-wine other-wine holds files and no prefix made by this script
. file file is a file, not a folder
notes . . holds files and no prefix made by this script
TABLE
for given in notes other-wine file missing; do
  before=$(state "$folders/$given")
  call wine-prefix.sh down "$folders/$given"
  ((status == 0)) || fail "wine-prefix.sh down $given: exit code $status, expected 0"
  [[ $(wc -l <"$work/out") == 1 && $(cat "$work/out") == "$folders/$given holds no prefix made by this script"* ]] ||
    fail "wine-prefix.sh down $given: stdout is not the one line that says so: $(head -c 300 "$work/out")"
  [[ -s $work/err ]] && fail "wine-prefix.sh down $given: stderr is not empty: $(head -c 300 "$work/err")"
  [[ $(state "$folders/$given") == "$before" ]] || fail "wine-prefix.sh down $given changed what was there"
done
# Its own folders, with Wine: a missing one, an empty one and one with an older
# prefix's marker, whose files it made and makes anew, each made at once; then a
# ready prefix, which it keeps with what it holds.
mkdir -p "$folders/empty" "$folders/older/.wine"
touch "$folders/older/.wine/.vantrel-ready"
echo "an older prefix's" >"$folders/older/left-over.txt"
own=(absent empty older)
trap 'for folder in "${own[@]}"; do bash "$scripts/wine-prefix.sh" down "$folders/$folder" >/dev/null; done' EXIT
for folder in "${own[@]}"; do
  (bash "$scripts/wine-prefix.sh" up "$folders/$folder" >"$folders/$folder.out" 2>&1 </dev/null
    echo $? >"$folders/$folder.status") &
done
wait
echo "made by a test" >"$folders/absent/Documents/kept.txt"
call wine-prefix.sh up "$folders/absent"
[[ $status == 0 && -f $folders/absent/Documents/kept.txt ]] ||
  fail "wine-prefix.sh up on its ready prefix: exit code $status, or it did not keep what the prefix holds"
for folder in "${own[@]}"; do
  [[ $(cat "$folders/$folder.status") == 0 ]] ||
    fail "wine-prefix.sh up $folder: exit code $(cat "$folders/$folder.status"): $(head -c 300 "$folders/$folder.out")"
  [[ -f $folders/$folder/.wine/.vantrel-ready-2 ]] || fail "wine-prefix.sh up $folder made no prefix"
  [[ -e $folders/$folder/left-over.txt ]] && fail "wine-prefix.sh up $folder kept a file of its older prefix"
  call wine-prefix.sh down "$folders/$folder"
  [[ $status == 0 && ! -s $work/out ]] || fail "wine-prefix.sh down $folder: exit code $status: $(cat "$work/out")"
done

# A killed compiler: the build fails and says how to build with fewer jobs; another failure does not.
for fakes in killed fakes; do
  status=0
  (cd "$work" && PATH="$work/$fakes:$PATH" bash "$scripts/build.sh" native >"$work/out" 2>"$work/err") || status=$?
  ((status != 0)) || fail "build.sh native with the $fakes cmake: exit code 0"
  advice=0
  grep -q 'CMAKE_BUILD_PARALLEL_LEVEL=2 bash scripts/build.sh native' "$work/err" && advice=1
  if [[ $fakes == killed ]]; then
    ((advice)) || fail "a killed compiler gives no advice: $(cat "$work/err")"
    grep -q 'Killed signal terminated program' "$work/out" || fail "build.sh hides the build's own output"
  else
    ((advice == 0)) || fail "a failed build that was not killed is taken for a killed one"
  fi
done

# test.sh's summary, from what ctest printed, its log of each test's output and
# the GoogleTest result files, here written by a stand-in ctest in a copy of the
# scripts: a line per suite, one that names its skipped tests with their reasons,
# and an exit code that is 1 exactly when a test failed.
suites=$work/suites
mkdir -p "$suites/fakes" "$suites/repo/build/native" "$suites/repo/build/cross"
cp -r "$scripts" "$suites/repo/scripts"
printf '#!/bin/sh\necho "install ok installed"\n' >"$suites/fakes/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$suites/fakes/cmake"
# The stand-in ctest plays the case in WORK/suites/case for its build folder.
cat >"$suites/fakes/ctest" <<FAKE
#!/bin/sh
played=$suites/case/\$(basename "\$PWD")
cat "\$played/console"
mkdir -p Testing/Temporary test-results
cp "\$played/LastTest.log" Testing/Temporary/
cp "\$played"/*.xml test-results/ 2>/dev/null
exit \$(cat "\$played/status")
FAKE
chmod +x "$suites/fakes"/*
# play BUILD STATUS TESTS...: the stand-in ctest for BUILD ends with STATUS, and
# prints a result line for each test, given as NAME=RESULT (Passed, ***Skipped, ...).
play() {
  local played=$suites/case/$1 status=$2 n=0 test result
  shift 2
  rm -rf "$played"
  mkdir -p "$played"
  echo "$status" >"$played/status"
  for test in "$@"; do
    n=$((n + 1))
    result=${test#*=}
    [[ $result == '***'* ]] || result="   $result"
    printf '    Start %d: %s\n%d/%d Test #%d: %s ..........%s    0.50 sec\n' \
      "$n" "${test%%=*}" "$n" "$#" "$n" "${test%%=*}" "$result" >>"$played/console"
  done
  : >"$played/LastTest.log"
}
# output BUILD TEST LINES...: what TEST printed, in ctest's log of that build.
output() {
  local log=$suites/case/$1/LastTest.log
  printf '1/1 Testing: %s\n1/1 Test: %s\nCommand: "%s"\nOutput:\n----------\n' "$2" "$2" "$2" >>"$log"
  printf '%s\n' "${@:3}" >>"$log"
  printf '<end of output>\nTest time =   0.50 sec\n----------\nTest Passed.\n\n' >>"$log"
}
# cases BUILD PROGRAM CASES...: the GoogleTest result file of PROGRAM, a case each
# given as NAME=OUTCOME (completed, failed, skipped:MESSAGE, disabled).
cases() {
  local xml=$suites/case/$1/$2.xml c name outcome
  shift 2
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<testsuites tests="9" failures="9" disabled="9" errors="0" time="0" name="AllTests">'
    echo '  <testsuite name="Suite" tests="9" failures="9" disabled="9" skipped="9" errors="0" time="0">'
    for c in "$@"; do
      name=${c%%=*} outcome=${c#*=}
      case $outcome in
      completed) echo "    <testcase name=\"$name\" file=\"t.cpp\" line=\"2\" status=\"run\" result=\"completed\" time=\"0\" classname=\"Suite\" />" ;;
      failed)
        echo "    <testcase name=\"$name\" file=\"t.cpp\" line=\"5\" status=\"run\" result=\"completed\" time=\"0\" classname=\"Suite\">"
        echo '      <failure message="t.cpp:5&#x0A;Failed" type=""><![CDATA[t.cpp:5'
        echo 'Failed]]></failure>'
        echo '    </testcase>'
        ;;
      skipped:*)
        echo "    <testcase name=\"$name\" file=\"t.cpp\" line=\"3\" status=\"run\" result=\"skipped\" time=\"0\" classname=\"Suite\">"
        echo "      <skipped message=\"t.cpp:3&#x0A;${outcome#skipped:}\"><![CDATA[t.cpp:3"
        echo 'the message]]></skipped>'
        echo '    </testcase>'
        ;;
      disabled) echo "    <testcase name=\"$name\" file=\"t.cpp\" line=\"4\" status=\"notrun\" result=\"suppressed\" time=\"0\" classname=\"Suite\" />" ;;
      esac
    done
    echo '  </testsuite>'
    echo '</testsuites>'
  } >"$xml"
}
# summary EXIT LINES...: test.sh ends with these lines and this exit code.
summary() {
  local expected=$1 lines
  shift
  status=0
  (cd "$suites" && PATH="$suites/fakes:$PATH" bash repo/scripts/test.sh >out 2>err </dev/null) || status=$?
  lines=$(tail -n $# "$suites/out")
  [[ $lines == "$(printf '%s\n' "$@")" ]] ||
    fail "test.sh's summary, expected:$(printf '\n  %s' "$@")"$'\n'"but it ended:"$'\n'"$(tail -n 8 "$suites/out")"
  ((status == expected)) || fail "test.sh's exit code $status with that summary, expected $expected"
}

# Skips of both kinds, and no failure: a ctest test that ends with 77 and a
# GoogleTest case that skips itself; disabled tests and cases are not counted.
play native 0 native_tests=Passed script_arguments=Passed inspect_agrees=***Skipped
output native script_arguments "every script answers --help"
output native inspect_agrees "built the inspector?" "skipped: the native build's inspector is missing: /x (bash scripts/build.sh native)"
cases native native_tests Reads=completed Writes=completed "Needs=skipped:a file &lt;that&gt; is &amp; &quot;is not&quot;" DISABLED_Old=disabled
play cross 0 wine_prefix_up=Passed wine_tests=Passed "quiet=***Not Run (Disabled)" port_next_game=***Skipped
cases cross wine_tests Runs=completed
output cross port_next_game
summary 0 \
  "native: 3 passed, 0 failed, 2 skipped" \
  "native skipped: Suite.Needs (a file <that> is & \"is not\"); inspect_agrees (the native build's inspector is missing: /x (bash scripts/build.sh native))" \
  "windows: 2 passed, 0 failed, 1 skipped" \
  "windows skipped: port_next_game (no reason given)"

# Failures: a failed case, a program that crashed after its cases, a test that
# did not run, and a ctest that failed with every test passed.
play native 8 native_tests=***Failed script_arguments=***Failed "inspect_agrees=***Not Run"
cases native native_tests Reads=completed Writes=failed
play cross 8 wine_prefix_up=Passed "wine_tests=***Exception: SegFault"
cases cross wine_tests Runs=completed
summary 1 "native: 1 passed, 3 failed, 0 skipped" "windows: 2 passed, 1 failed, 0 skipped"
play native 0 native_tests=Passed
cases native native_tests Reads=completed
play cross 8 wine_prefix_up=Passed
summary 1 "native: 1 passed, 0 failed, 0 skipped" "windows: 1 passed, 1 failed, 0 skipped"

((failures == 0)) && echo "every script answers --help and a wrong argument with its usage"
exit $((failures > 0))

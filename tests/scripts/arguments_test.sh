#!/usr/bin/env bash
# arguments_test.sh SCRIPTS WORK: every script in SCRIPTS answers --help with its
# usage (exit 0) and a wrong argument with its usage on stderr (exit 2), both
# without doing its job: the commands a job would run are stand-ins here that
# write down each call. A script that is only sourced refuses to be run, and
# check-release.sh refuses a file that is not a zip archive and bench.sh one that
# is not a plugin DLL, each in one line with exit 2. And a build whose compiler
# is killed says how to retry.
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

# call SCRIPT ARGS...: runs the script in WORK with the stand-in commands (those in
# WORK/$fakes), writing its streams to WORK/out and WORK/err; sets status to its exit code.
fakes=fakes
call() {
  local script=$1
  shift
  rm -f "$calls"
  status=0
  (cd "$work" && PATH="$work/$fakes:$PATH" bash "$scripts/$script" "$@" >"$work/out" 2>"$work/err" </dev/null) ||
    status=$?
}

# run EXIT STREAM SCRIPT ARGS...: the script exits with EXIT, its usage line is
# the first line of STREAM (out or err), the other stream is empty, and nothing was called.
run() {
  local expected=$1 stream=$2 script=$3
  shift 3
  call "$script" "$@"
  local other=$([[ $stream == out ]] && echo err || echo out)
  ((status == expected)) || fail "$script $*: exit code $status, expected $expected ($(head -c 300 "$work/err"))"
  head -n 1 "$work/$stream" | grep -q "^usage: $script" || fail "$script $*: no usage line on std$stream"
  [[ -s $work/$other ]] && fail "$script $*: std$other is not empty: $(head -c 300 "$work/$other")"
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
  run 0 out "$script" --help
  run 0 out "$script" -h
  run 2 err "$script" --no-such-option
done

missing=$work/no-such-file
while read -r script args; do
  # shellcheck disable=SC2086 # the table's arguments are words
  run 2 err "$script" $args
done <<TABLE
build.sh
build.sh windows
build.sh cross native
bench.sh $missing
bench.sh $missing $missing
check-release.sh
check-release.sh $missing
demo.sh now
fuzz.sh 10 everything
fuzz.sh ten
package.sh $missing $missing $work/out.zip
package.sh $scripts/build.sh
release.sh now
setup.sh now
test.sh native
wine-prefix.sh
wine-prefix.sh up
wine-prefix.sh sideways $work/home
wine-prefix.sh up $work/home extra
wine-run.sh
wine-run.sh $work/home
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
fakes=fakes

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

((failures == 0)) && echo "every script answers --help and a wrong argument with its usage"
exit $((failures > 0))

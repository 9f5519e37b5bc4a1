# shellcheck shell=bash
# Only sourced by the other scripts, never run: source arguments.sh, after the
# script's usage function. --help prints the usage; a wrong argument is named
# in one line on stderr, then the usage follows, and the script exits 2.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  echo "source this file: source scripts/arguments.sh, after a usage function" >&2
  exit 2
fi

# wrong MESSAGE: what is wrong, then the usage; exit 2.
wrong() {
  echo "$1" >&2
  usage >&2
  exit 2
}

# wrong_argument ARG: an argument the script does not take.
wrong_argument() {
  if [[ $1 == -* ]]; then
    wrong "unknown option '$1'"
  fi
  wrong "unexpected argument '$1'"
}

# help_asked ARGS...: the usage and exit 0 when the first argument is -h or --help.
help_asked() {
  if [[ ${1:-} == -h || ${1:-} == --help ]]; then
    usage
    exit 0
  fi
}

# no_arguments ARGS...: for a script that takes none but --help.
no_arguments() {
  help_asked "$@"
  if (($#)); then
    wrong_argument "$1"
  fi
}

# need_file PATH: PATH names a file.
need_file() {
  if [[ $1 == -* ]]; then
    wrong_argument "$1"
  fi
  if [[ ! -e $1 ]]; then
    wrong "no such file: $1"
  fi
  if [[ ! -f $1 ]]; then
    wrong "not a file: $1"
  fi
}

# is_windows_image FILE: whether FILE is a 64-bit Windows image (a PE32+ program or DLL).
is_windows_image() {
  local header
  header=$(x86_64-w64-mingw32-objdump -f "$1" 2>/dev/null) && [[ $header == *"file format pei-x86-64"* ]]
}

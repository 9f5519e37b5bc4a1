#!/usr/bin/env bash
# check-release.sh ARCHIVE: the archive holds exactly the plugin and its default
# settings file in Data/SFSE/Plugins, and the plugin imports only system DLLs.
set -euo pipefail
usage() {
  echo "usage: check-release.sh ARCHIVE"
  echo "Checks that the release archive holds exactly Vantrel.dll and the default Vantrel.ini in"
  echo "Data/SFSE/Plugins, and that the DLL imports only system DLLs."
}
source "$(dirname "$0")/arguments.sh"
help_asked "$@"
(($#)) || wrong "no archive named"
(($# == 1)) || wrong_argument "$2"
need_file "$1"
archive=$1
# A zip begins with a local file header, or with the end record when it is empty.
case $(head -c 4 "$archive" | od -An -tx1 | tr -d ' \n') in
504b0304 | 504b0506) ;;
*) echo "not a zip archive" >&2; exit 2 ;;
esac
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

listing=$(unzip -Z1 "$archive" | grep -v '/$' | sort)
expected=$'Data/SFSE/Plugins/Vantrel.dll\nData/SFSE/Plugins/Vantrel.ini'
[[ $listing == "$expected" ]] || fail "archive holds: $listing"

unzip -q "$archive" -d "$unpacked"
cmp -s "$unpacked/Data/SFSE/Plugins/Vantrel.ini" <(printf '[General]\r\nbMO2Compatibility = false\r\n') ||
  fail "Vantrel.ini is not the default settings file"

dll=$unpacked/Data/SFSE/Plugins/Vantrel.dll
x86_64-w64-mingw32-objdump -h "$dll" | grep -q '\.debug' && fail "Vantrel.dll is not stripped"
while read -r name; do
  case "${name,,}" in
  kernel32.dll | user32.dll | shell32.dll | ole32.dll | advapi32.dll | version.dll | msvcrt.dll) ;;
  *) fail "Vantrel.dll imports $name" ;;
  esac
done < <(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p')
echo "release archive OK: $archive"

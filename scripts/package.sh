#!/usr/bin/env bash
# package.sh DLL INI ARCHIVE: the release archive, laid out as a mod manager
# installs it into the game folder (Data\SFSE\Plugins).
set -euo pipefail
usage() {
  echo "usage: package.sh DLL INI ARCHIVE"
  echo "Writes the release archive ARCHIVE: the stripped DLL and the INI in Data/SFSE/Plugins, same bytes each time."
}
source "$(dirname "$0")/arguments.sh"
help_asked "$@"
for arg in "$@"; do
  [[ $arg != -* ]] || wrong_argument "$arg"
done
arguments=(DLL INI ARCHIVE)
(($# >= 3)) || wrong "missing arguments: ${arguments[*]:$#}"
(($# == 3)) || wrong_argument "$4"
dll=$1 ini=$2 archive=$3
need_file "$dll"
need_file "$ini"
is_windows_image "$dll" || wrong "not a 64-bit Windows image: $dll"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/Data/SFSE/Plugins"
# Without a fixed epoch strip stamps the DLL with the current time.
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip -o "$stage/Data/SFSE/Plugins/Vantrel.dll" "$dll"
cp "$ini" "$stage/Data/SFSE/Plugins/Vantrel.ini"
# The same inputs give the same bytes: fixed times, modes and order.
entries=(Data/ Data/SFSE/ Data/SFSE/Plugins/ Data/SFSE/Plugins/Vantrel.dll Data/SFSE/Plugins/Vantrel.ini)
cd "$stage"
chmod 755 "${entries[@]:0:3}"
chmod 644 "${entries[@]:3}"
TZ=UTC touch -d '2000-01-01 00:00:00' "${entries[@]}"
rm -f "$archive"
TZ=UTC zip -q -X "$archive" "${entries[@]}"
echo "release archive: $archive"

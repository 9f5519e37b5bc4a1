#!/usr/bin/env bash
# package.sh DLL INI ARCHIVE: the release archive, laid out as a mod manager
# installs it into the game folder (Data\SFSE\Plugins).
set -euo pipefail
dll=$1 ini=$2 archive=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/Data/SFSE/Plugins"
x86_64-w64-mingw32-strip -o "$stage/Data/SFSE/Plugins/Vantrel.dll" "$dll"
cp "$ini" "$stage/Data/SFSE/Plugins/Vantrel.ini"
rm -f "$archive"
(cd "$stage" && zip -q -X -r "$archive" Data)
echo "release archive: $archive"

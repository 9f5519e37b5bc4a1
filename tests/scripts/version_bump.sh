#!/usr/bin/env bash
# version_bump.sh SCRATCH: a version raised in its one home reaches the DLL's
# version resource in an incremental build, and that build's DLL and release
# archive are byte for byte a clean build's; the release step in
# docs/MAINTAINING.md shows what they give.
set -euo pipefail
usage() { echo "usage: version_bump.sh SCRATCH (a folder of this run's own, made anew)"; }
(($# == 1)) || { usage >&2; exit 2; }
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$1
rm -rf "$scratch"
mkdir -p "$scratch/src"
git -C "$top" ls-files -z | (cd "$top" && xargs -0 tar -cf -) | tar -xf - -C "$scratch/src"

# build DIR: the release target of the Windows build in DIR, its output in DIR.log.
build() {
  { cmake --preset cross -S "$scratch/src" -B "$1" && cmake --build "$1" --target release; } >"$1.log" 2>&1 ||
    { cat "$1.log"; echo "FAIL: the build in $1 failed" >&2; exit 1; }
}

build "$scratch/incremental"
old=$(sed -n 's/^project(Vantrel VERSION \([0-9.]*\).*/\1/p' "$scratch/src/CMakeLists.txt")
new=${old%.*}.$((${old##*.} + 1))
sed -i "s/^project(Vantrel VERSION $old/project(Vantrel VERSION $new/" "$scratch/src/CMakeLists.txt"
build "$scratch/incremental"
build "$scratch/clean"

strings -el "$scratch/incremental/bin/Vantrel.dll" | grep -qx "$new.0" ||
  { echo "FAIL: the incremental build's version resource does not say $new.0" >&2; exit 1; }
for file in bin/Vantrel.dll "Vantrel-$new.zip"; do
  cmp "$scratch/incremental/$file" "$scratch/clean/$file" ||
    { echo "FAIL: $file of the incremental build after $old -> $new differs from a clean build's" >&2; exit 1; }
done
# The release step in docs/MAINTAINING.md shows what the check of the archive and the resource give, for its own version.
source "$top/tests/wine/readme_sample.sh"
readme_sample "$top/docs/MAINTAINING.md" "compares the result with a clean build's):\$" >"$scratch/release.sample"
shown=$(sed -n 's/^release archive OK: build\/cross\/Vantrel-\(.*\)\.zip$/\1/p' "$scratch/release.sample")
[[ -n $shown ]] || { echo "FAIL: the release step in docs/MAINTAINING.md shows no archive" >&2; exit 1; }
{
  echo "..."
  bash "$scratch/src/scripts/check-release.sh" "$scratch/incremental/Vantrel-$new.zip" | replaced "$scratch/incremental" build/cross
  strings -el "$scratch/incremental/bin/Vantrel.dll" | grep -x "$new.0"
} >"$scratch/release.run"
replaced "$shown" "$new" <"$scratch/release.sample" >"$scratch/release.wanted"
sample_is_output "$scratch/release.wanted" "$scratch/release.run" ||
  { cat "$scratch/release.run"; echo "FAIL: the release step in docs/MAINTAINING.md is not what it gives (above)" >&2; exit 1; }
echo "version bump $old -> $new: the incremental build's Vantrel.dll and Vantrel-$new.zip are the clean build's"

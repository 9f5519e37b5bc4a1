#!/usr/bin/env bash
# release.sh TARBALL VERSION DIR: one sqlite3 release for the porter's corpus in
# DIR: its amalgamation, sqlite3.c, made from the release's source tree, and that
# compiled with optimisation for 64-bit Windows as sqlite3.dll, with DWARF, the
# unwind info of .pdata, and a version resource of VERSION.0, which the porter
# reads as the program's version.
set -euo pipefail
(($# == 3)) || { echo "usage: release.sh TARBALL VERSION DIR" >&2; exit 2; }
tarball=$(realpath "$1") version=$2 dir=$(realpath -m "$3")
work=$dir.partial
rm -rf "$work"
mkdir -p "$work/source" "$work/build"
tar -xJf "$tarball" -C "$work/source" --strip-components=1
cd "$work/build"
../source/configure --disable-tcl >configure.log 2>&1 || { cat configure.log; exit 1; }
make sqlite3.c >make.log 2>&1 || { cat make.log; exit 1; }
cat >version.rc <<RC
1 VERSIONINFO
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "ProductVersion", "$version.0"
    END
  END
END
RC
x86_64-w64-mingw32-windres version.rc -o version.o
# clang finds the MinGW-w64 headers and libraries, but not the cross GCC's libgcc.
libgcc=$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name)")
# Tuned for GDB, the DWARF also records each call made (DW_TAG_GNU_call_site), which
# tells calls from data that a straight sweep decodes as calls; the code is the same as with -g.
clang-16 --target=x86_64-w64-windows-gnu -O2 -ggdb -shared -static --ld-path=ld.lld-16 -L"$libgcc" \
  sqlite3.c version.o -o sqlite3.dll
mkdir -p "$work/release"
mv sqlite3.c sqlite3.dll "$work/release"
cd "$(dirname "$dir")"
rm -rf "$dir"
mv "$work/release" "$dir"
rm -rf "$work"

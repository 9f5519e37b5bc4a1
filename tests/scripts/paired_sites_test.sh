#!/usr/bin/env bash
# paired_sites_test.sh COMPILER SOURCE GENERATED WORK: Plugin/src/hooks.cpp does not
# compile with a replacement out of its site's place, or with two forwarding sites
# through one thunk, and compiles as shipped. Each case compiles a copy of the file
# with one line changed. GENERATED holds the generated headers.
set -euo pipefail
compiler=$1 source=$(realpath "$2") generated=$(realpath "$3") work=$(realpath -m "$4")
hooks=$source/Plugin/src/hooks.cpp
message="kReplacements pairs with the sites"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"

# compile NAME [FROM TO]: compiles hooks.cpp with the line FROM written TO; its
# output in WORK/NAME/compile.txt, its exit status the compiler's.
compile() {
  local name=$1 folder=$work/$1
  mkdir -p "$folder"
  if (($# == 3)); then
    grep -q -x -F "$2" "$hooks" || fail "$name: no line '$2' in $hooks"
    awk -v from="$2" -v to="$3" '$0 == from { $0 = to } { print }' "$hooks" >"$folder/hooks.cpp"
  else
    cp "$hooks" "$folder/hooks.cpp"
  fi
  "$compiler" -std=c++20 -fsyntax-only -I"$source" -I"$generated" "$folder/hooks.cpp" >"$folder/compile.txt" 2>&1
}

# mispaired NAME FROM TO: that change does not compile, for the pairing.
mispaired() {
  ! compile "$@" || fail "$1: compiled"
  grep -q -F "$message" "$work/$1/compile.txt" || { cat "$work/$1/compile.txt"; fail "$1: not for the pairing"; }
  echo "$1: does not compile"
}

compile shipped || { cat "$work/shipped/compile.txt"; fail "shipped: does not compile"; }
echo "shipped: compiles"
mispaired a_site_out_of_place $'\t\tForwarding<2>(Site::under_root_2),' $'\t\tForwarding<2>(Site::under_root_3),'
mispaired one_thunk_twice $'\t\tForwarding<2>(Site::under_root_2),' $'\t\tForwarding<1>(Site::under_root_2),'
mispaired a_site_left_out $'\t\t{ Site::motd_media_2, AddressOf<CopyMotdMediaPath>, nullptr },' ''

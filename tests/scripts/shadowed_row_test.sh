#!/usr/bin/env bash
# shadowed_row_test.sh COMPILER SOURCE GENERATED WORK: Plugin/shared/call_sites.h
# does not compile with a row in kCallSites that is never chosen, because the rows
# before it serve its game version on every platform it serves, and compiles with
# rows that are each chosen somewhere. Each case compiles a copy of the header
# with rows added at the end of the table. GENERATED holds Plugin/game_version.h.
set -euo pipefail
compiler=$1 source=$(realpath "$2") generated=$(realpath "$3") work=$(realpath -m "$4")
header=$source/Plugin/shared/call_sites.h
message="a row of kCallSites is never chosen"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"

grep -q '^inline constexpr CallSiteRow kCallSites\[\] = {$' "$header" || fail "no kCallSites table in $header"

# compile NAME ROWS...: compiles the header with the rows added to kCallSites; its
# output in WORK/NAME/compile.txt, its exit status the compiler's.
compile() {
  local name=$1 folder=$work/$1
  shift
  mkdir -p "$folder/Plugin/shared"
  awk -v rows="$(printf '\t%s\n' "$@")" '
    /^inline constexpr CallSiteRow kCallSites\[\] = \{$/ { table = 1 }
    table && /^};$/ { print rows; table = 0 }
    { print }' "$header" >"$folder/Plugin/shared/call_sites.h"
  printf '#include "Plugin/shared/call_sites.h"\n' >"$folder/rows.cpp"
  "$compiler" -std=c++20 -fsyntax-only -I"$folder" -I"$source" -I"$generated" "$folder/rows.cpp" \
    >"$folder/compile.txt" 2>&1
}

sites='{ { { 1, 10, 0 }, { 2, 20, 0 }, { 3, 30, 0 }, { 4, 40, 0 }, { 5, 50, 0 }, { 6, 60, 0 }, { 7, 70, 0 } } }'
made_for='{ VANTREL_GAME_VERSION_PARTS }'
next='{ 1, 10, 99, 0 }'
steam=REL::database::Platform::steam store=REL::database::Platform::microsoft_store

# never NAME ROWS...: the table with these rows does not compile, for a row never chosen.
never() {
  local name=$1
  ! compile "$@" || fail "$name: compiled"
  grep -q -F "$message" "$work/$name/compile.txt" || { cat "$work/$name/compile.txt"; fail "$name: not for its row"; }
  echo "$name: does not compile"
}

# chosen NAME ROWS...: the table with these rows compiles.
chosen() {
  local name=$1
  compile "$@" || { cat "$work/$1/compile.txt"; fail "$name: does not compile"; }
  echo "$name: compiles"
}

chosen shipped_rows
chosen a_row_for_each_platform "{ $next, $steam, $sites }," "{ $next, $store, $sites },"
chosen a_platform_row_then_one_for_both "{ $next, $steam, $sites }," "{ $next, std::nullopt, $sites },"
never a_steam_row_after_the_made_for_row_for_both "{ $made_for, $steam, $sites },"
never the_made_for_row_twice "{ $made_for, std::nullopt, $sites },"
never a_store_row_twice "{ $next, $store, $sites }," "{ $next, $store, $sites },"
never a_row_for_both_after_one_for_each "{ $next, $steam, $sites }," "{ $next, $store, $sites }," \
  "{ $next, std::nullopt, $sites },"

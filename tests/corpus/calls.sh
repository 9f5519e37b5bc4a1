#!/usr/bin/env bash
# calls.sh DIR: reads DIR/sqlite3.dll and writes
#   DIR/symbols: each function name that names one address, and its RVA;
#   DIR/calls: each direct call, as its function, its offset there, its callee,
#     how many frames the call's address has (more than 1: inside inlined code)
#     and the innermost frame's file, line and column, from the DWARF.
# A function or callee without a name of its own is "-".
set -euo pipefail
(($# == 1)) || { echo "usage: calls.sh DIR" >&2; exit 2; }
dll=$1/sqlite3.dll
base=$(llvm-objdump-16 -p "$dll" | awk '$1 == "ImageBase" { print $2 }')
# shellcheck disable=SC2016 # awk's program
hex='function hex(s,   n, i) {
  sub(/^0x/, "", s)
  for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
  return n
}'
llvm-nm-16 "$dll" | awk -v base="$base" "$hex"'
  $2 ~ /^[tT]$/ && $3 !~ /^\./ { count[$3]++; address[$3] = $1 }
  END { for (name in count) if (count[name] == 1) printf "%s\t%d\n", name, hex(address[name]) - hex(base) }
' | LC_ALL=C sort >"$1/symbols"

llvm-objdump-16 -d --no-show-raw-insn "$dll" | awk -v base="$base" "$hex"'
  FILENAME == ARGV[1] { if ($2 in names) names[$2] = "-"; else names[$2] = $1
    named[$1] = 1; next }
  /^[0-9a-f]+ <[^>]+>:$/ { start = hex($1); function_name = substr($2, 2, length($2) - 3); next }
  $2 == "callq" && $3 ~ /^0x/ {
    at = $1; sub(/:$/, "", at); target = hex($3) - hex(base)
    printf "%s\t%d\t%s\t0x%s\n", (function_name in named) ? function_name : "-", hex(at) - start,
      (target in names) ? names[target] : "-", at
  }
' "$1/symbols" - >"$1/calls.partial"
cut -f4 "$1/calls.partial" |
  llvm-symbolizer-16 --obj="$dll" --inlines --functions=none |
  awk 'BEGIN { RS = "" } { n = split($1, place, ":"); print NF "\t" place[n - 2] "\t" place[n - 1] "\t" place[n] }' |
  paste "$1/calls.partial" - | cut -f1-3,5- >"$1/calls"
rm "$1/calls.partial"

#!/usr/bin/env bash
# calls.sh DIR: reads DIR/sqlite3.dll and writes
#   DIR/symbols: each function name that names one address, and its RVA;
#   DIR/calls: each direct call that a straight sweep decodes, as its function,
#     its offset there, its callee, whether the DWARF records a call that
#     returns right after it (1) or not (0: data that decodes as a call), how
#     many frames its address has (more than 1: inside inlined code), and the
#     innermost frame's file, line and column.
# A function or callee without a name of its own is "-".
set -euo pipefail
(($# == 1)) || { echo "usage: calls.sh DIR" >&2; exit 2; }
dll=$1/sqlite3.dll
base=$(llvm-objdump-16 -p "$dll" | awk '$1 == "ImageBase" { print $2 }')
# Addresses as RVAs, which stay exact in awk's numbers.
# shellcheck disable=SC2016 # awk's program
rva='function rva(s,   n, i) {
  sub(/^0x/, "", s); sub(/:$/, "", s)
  for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
  return n - base
}'
llvm-nm-16 "$dll" | awk -v base="$((16#$base))" "$rva"'
  $2 ~ /^[tT]$/ && $3 !~ /^\./ { count[$3]++; address[$3] = $1 }
  END { for (name in count) if (count[name] == 1) printf "%s\t%d\n", name, rva(address[name]) }
' | LC_ALL=C sort >"$1/symbols"

llvm-dwarfdump-16 --debug-info "$dll" | awk -v base="$((16#$base))" "$rva"'
  $2 ~ /^DW_TAG_(GNU_)?call_site$/ { site = 1; next }
  site && $1 ~ /^DW_AT_(low_pc|call_return_pc)$/ { gsub(/[()]/, "", $2); print rva(tolower($2)) }
  $1 ~ /^0x/ { site = 0 }
' >"$1/returns"

llvm-objdump-16 -d --no-show-raw-insn "$dll" | awk -v base="$((16#$base))" "$rva"'
  FILENAME == ARGV[1] { if ($2 in names) names[$2] = "-"; else names[$2] = $1
    named[$1] = 1; next }
  FILENAME == ARGV[2] { returns[$1] = 1; next }
  /^[0-9a-f]+ <[^>]+>:$/ { start = rva($1); function_name = substr($2, 2, length($2) - 3); next }
  $2 == "callq" && $3 ~ /^0x/ {
    at = rva($1); target = rva($3)
    printf "%s\t%d\t%s\t%d\t0x%s\n", (function_name in named) ? function_name : "-", at - start,
      (target in names) ? names[target] : "-", (at + 5) in returns, $1
  }
' "$1/symbols" "$1/returns" - >"$1/calls.disassembled"
cut -f5 "$1/calls.disassembled" | sed 's/:$//' |
  llvm-symbolizer-16 --obj="$dll" --inlines --functions=none |
  awk 'BEGIN { RS = "" } { n = split($1, place, ":"); print NF "\t" place[n - 2] "\t" place[n - 1] "\t" place[n] }' |
  paste "$1/calls.disassembled" - | cut -f1-4,6- >"$1/calls.partial"
rm "$1/calls.disassembled" "$1/returns"
mv "$1/calls.partial" "$1/calls"

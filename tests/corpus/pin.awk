# awk -F'\t' -f pin.awk LINES NEW/symbols OLD/calls NEW/calls: sorts each call of the old
# release (calls.sh) into one of
#   pinned FUNCTION OFFSET CALLEE NEW_OFFSET: in both releases the only call to
#     the callee from the function at its file, line and column, outside inlined
#     code, and one that the DWARF records;
#   lost FUNCTION OFFSET CALLEE: the same in the old release; the new has no
#     call to the callee there, but calls it elsewhere;
#   gone FUNCTION OFFSET CALLEE: the same, and the new calls the callee nowhere;
#   excluded FUNCTION OFFSET CALLEE WHY: none of these.
# LINES holds diff's unchanged ranges of the amalgamation: first and last old
# line, and the first new line. Lines of other files (the C runtime's) are the same.
function place(file, line) { return file ~ /(^|\/)sqlite3\.c$/ ? "sqlite3.c" SUBSEP line : file SUBSEP line }
function new_line(file, line,   low, high, middle) {
  if (file !~ /(^|\/)sqlite3\.c$/) return line
  low = 0; high = ranges - 1
  while (low <= high) {
    middle = int((low + high) / 2)
    if (last[middle] < line) low = middle + 1; else high = middle - 1
  }
  return low < ranges && first[low] <= line ? line - first[low] + new_first[low] : 0
}
FILENAME == ARGV[1] { first[ranges] = $1 + 0; last[ranges] = $2 + 0; new_first[ranges++] = $3 + 0; next }
FILENAME == ARGV[2] { functions[$1]; next }
FILENAME == ARGV[3] {
  calls++
  for (i = 1; i <= 8; i++) old[calls, i] = $i
  key[calls] = $1 SUBSEP $3 SUBSEP place($6, $7) SUBSEP $8
  at_old[key[calls]]++
  next
}
{
  k = $1 SUBSEP $3 SUBSEP place($6, $7) SUBSEP $8
  at_new[k]++; new_recorded[k] = $4; new_frames[k] = $5; new_offset[k] = $2
  callees[$1, $3]
  if ($7 == 0) unplaced[$1, $3]
}
END {
  for (i = 1; i <= calls; i++) {
    fn = old[i, 1]; callee = old[i, 3]; head = fn " " old[i, 2] " " callee
    why = fn == "-" ? "the function has no name of its own" : callee == "-" ? "the callee has no name of its own" \
      : !old[i, 4] ? "no call site in the DWARF" : old[i, 5] > 1 ? "inside inlined code" \
      : old[i, 7] == 0 ? "no source line" \
      : at_old[key[i]] > 1 ? "not the only call there in the old release" \
      : !(fn in functions) ? "the new release has no such function" : ""
    if (why == "") {
      line = new_line(old[i, 6], old[i, 7])
      k = fn SUBSEP callee SUBSEP place(old[i, 6], line) SUBSEP old[i, 8]
      if (line == 0) why = "its line changed"
      else if (at_new[k] > 1) why = "not the only call there in the new release"
      else if (at_new[k] == 1 && !new_recorded[k]) why = "no call site in the DWARF of the new release"
      else if (at_new[k] == 1 && new_frames[k] > 1) why = "inside inlined code in the new release"
      else if (at_new[k] == 1) { print "pinned " head " " new_offset[k]; continue }
      else if ((fn SUBSEP callee) in unplaced) why = "the new release calls the callee without a source line"
      else { print ((fn SUBSEP callee) in callees ? "lost " : "gone ") head; continue }
    }
    print "excluded " head " " why
  }
}

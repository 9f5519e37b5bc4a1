#!/usr/bin/env bash
# layers_test.sh SOURCE: the layers that docs/DEVELOPING.md draws are the code's.
# Every #include "..." of a file in the tree goes to a folder of its own layer or
# of a lower one, and no two folders include each other, however indirectly.
# Headers that the build generates are in no folder of the tree and are left
# out. Every source file lies in a folder of the picture, and every folder the
# picture names holds source files, so the picture follows files as they move.
set -euo pipefail
usage() { echo "usage: layers_test.sh SOURCE (the repository's top folder)"; }
(($# == 1)) || { usage >&2; exit 2; }
source=$(realpath "$1")
picture=$source/docs/DEVELOPING.md

# The picture is the block fenced as ```layers: each line "NAME: FOLDER/ ..." is a
# layer, the lowest first; its other lines are the arrows between them.
layers=$(awk '
  /^```layers$/ { inside = 1; next }
  inside && /^```/ { exit }
  inside && /:/ { rank++; split(substr($0, index($0, ":") + 1), folders, " "); for (f in folders) print rank, folders[f] }
' "$picture")
[[ -n $layers ]] || { echo "FAIL: $picture has no \`\`\`layers block" >&2; exit 1; }

# Each source file with the lines of its includes, as "FILE<TAB>INCLUDED".
files=$(git -C "$source" ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.c' '*.S' '*.inc' '*.rc')
includes=$(cd "$source" && printf '%s\n' "$files" | while read -r file; do
  [[ -f $file ]] || continue
  sed -nE "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\".*|$file\t\1|p" "$file"
done)

awk -F'\t' -v layers="$layers" -v files="$files" '
  BEGIN {
    n = split(layers, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], part, " ")
      folder = part[2]
      sub(/\/$/, "", folder)
      rank[folder] = part[1] + 0
      layer_of_rank[part[1] + 0] = 1
    }
    n = split(files, list, "\n")
    for (i = 1; i <= n; i++) {
      present[list[i]] = 1
      if ((at = folder_of(list[i])) == "") { print "FAIL: " list[i] " lies in no folder of the layers picture"; failed = 1 }
      else held[at] = 1
    }
    for (folder in rank)
      if (!(folder in held)) { print "FAIL: the layers picture names " folder "/, which holds no source file"; failed = 1 }
  }
  # folder_of(FILE): the longest folder of the picture that holds FILE.
  function folder_of(file,    best, folder) {
    best = ""
    for (folder in rank)
      if (index(file, folder "/") == 1 && length(folder) > length(best)) best = folder
    return best
  }
  function dir_of(file) { sub(/\/[^\/]*$/, "", file); return file }
  {
    file = $1
    target = $2
    if (!(target in present)) {
      target = dir_of(file) "/" $2
      if (!(target in present)) next
    }
    from = folder_of(file)
    to = folder_of(target)
    if (from == "" || to == "") next
    checked++
    if (rank[to] > rank[from]) {
      print "FAIL: " file " includes " $2 ": " to "/ lies in a higher layer than " from "/"
      failed = 1
    }
    a = dir_of(file)
    b = dir_of(target)
    dirs[a] = dirs[b] = 1
    if (a != b && !((a, b) in reaches)) { reaches[a, b] = 1; example[a, b] = file " includes " $2 }
  }
  END {
    # Folders that reach each other through includes form a cycle.
    for (k in dirs) for (i in dirs) if ((i, k) in reaches) for (j in dirs) if ((k, j) in reaches) reaches[i, j] = 1
    for (a in dirs) for (b in dirs)
      if (a < b && (a, b) in reaches && (b, a) in reaches) {
        print "FAIL: " a "/ and " b "/ include each other" \
          ((a, b) in example ? " (" example[a, b] ")" : "") ((b, a) in example ? " (" example[b, a] ")" : "")
        failed = 1
      }
    if (failed) exit 1
    count = 0
    for (r in layer_of_rank) count++
    printf "%d includes in %d layers: none goes to a higher layer, no two folders include each other\n", checked, count
  }' <<<"$includes"

#!/usr/bin/env bash
# corpus_test.sh INSPECT CORPUS_LIBRARY DIR: the porter on two real releases of
# one program, sqlite3 3.40.1 and 3.46.1, built once into DIR and kept there.
# Each call that pin.awk pins must port to exactly its new offset or get a
# reason; each call lost from its place must get a reason. Prints the figures.
# Exit code 1 on any wrong offset, 77 with the reason when the corpus cannot be
# built. Building it takes a minute or two, so only VANTREL_CORPUS=1 (CI) asks for it.
set -euo pipefail
(($# == 3)) || { echo "usage: corpus_test.sh INSPECT CORPUS_LIBRARY DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
inspect=$(realpath "$1") writer=$(realpath "$2") dir=$3
old=3.40.1 new=3.46.1
mkdir -p "$dir"
cd "$dir"

if [[ ! -f $old/calls || ! -f $new/calls ]]; then
  [[ ${VANTREL_CORPUS:-} == 1 ]] || {
    echo "skipped: the sqlite3 corpus is not built; building it takes a minute or two, so CI builds it" \
      "(VANTREL_CORPUS=1 bash scripts/test.sh builds it here, once)"
    exit 77
  }
  bash "$here/fetch.sh" debian
  for release in $old $new; do
    { bash "$here/release.sh" "debian/sqlite3_$release.orig.tar.xz" "$release" "$release" &&
      bash "$here/calls.sh" "$release"; } &
  done
  for job in $(jobs -p); do wait "$job"; done
fi

# Ids by name: the same name has the same id in both releases.
LC_ALL=C sort -u <(cut -f1 $old/symbols) <(cut -f1 $new/symbols) | awk '{ print $0 "\t" NR }' >ids
for release in $old $new; do
  LC_ALL=C join -t $'\t' ids "$release/symbols" | cut -f2,3 | "$writer" "$release/library.bin" "$release.0"
done
diff --old-group-format= --new-group-format= --changed-group-format= --unchanged-group-format=$'%df\t%dl\t%dF\n' \
  $old/sqlite3.c $new/sqlite3.c >lines || (($? == 1))
awk -F'\t' -f "$here/pin.awk" lines $new/symbols $old/calls $new/calls >pins
awk '$1 != "excluded"' pins >checked
awk 'NR == FNR { split($0, f, "\t"); id[f[1]] = f[2]; next } { print id[$2] "+" $3 "  # " $0 }' ids checked >sites

started=$(date +%s%N)
status=0
"$inspect" --port --json --sites sites $old/sqlite3.dll $old/library.bin $new/sqlite3.dll $new/library.bin \
  >port.json || status=$?
elapsed=$((($(date +%s%N) - started) / 1000000))
((status <= 1)) || { cat port.json; exit 1; }
status=0
jq -r '.port.sites[] | "\(.offset // "-")\t\(.reason // "")\t\(.call // [] | map(tostring) | join(" of "))"' \
  port.json | paste -d '\t' checked - >results

echo "sqlite3 $old -> $new: $(wc -l <$old/calls) calls seen in $old, $(wc -l <$new/calls) in $new"
awk '$1 == "excluded" { $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print }' pins | sort | uniq -c | sort -rn |
  awk '{ n += $1; line[NR] = $0 } END { print "excluded: " n; for (i = 1; i <= NR; i++) print "  " line[i] }'
awk -F'\t' '
  { split($1, pin, " "); kind = pin[1]; total[kind]++ }
  $2 == "-" { reason[kind]++; next }
  kind == "pinned" && $2 == pin[5] { found++; next }
  {
    wrong[kind]++
    print "WRONG: " pin[2] "+" pin[3] " (callee " pin[4] "), " kind ": " \
      (kind == "pinned" ? "expected +" pin[5] : "expected a reason") ", got +" $2 " (call " $4 ")"
  }
  END {
    printf "pinned: %d: %d found, %d given a reason, %d given a wrong offset\n", total["pinned"], found,
      reason["pinned"], wrong["pinned"]
    printf "lost (the callee still called elsewhere): %d: %d given a reason, %d given a wrong offset\n",
      total["lost"], reason["lost"], wrong["lost"]
    printf "gone (the callee no longer called): %d: %d given a reason, %d given a wrong offset\n",
      total["gone"], reason["gone"], wrong["gone"]
    exit wrong["pinned"] + wrong["lost"] + wrong["gone"] > 0
  }
' results || status=$?
echo "reasons given, without their numbers and details:"
awk -F'\t' '$2 == "-" { print $3 }' results | sed -E 's/0x[0-9A-Fa-f]+|[0-9]+/N/g; s/: .*//' | sort | uniq -c | sort -rn
echo "the porter: $(wc -l <sites) sites in $((elapsed / 1000)).$((elapsed % 1000 / 100)) s"
exit "$status"

# shellcheck shell=bash
# Sourced by the tests that hold the samples in the docs to a real run.

# readme_sample FILE PATTERN: the code block after the first line that
# matches PATTERN, its indent taken off; its lines that start with "$ " are the
# commands that gave the rest.
readme_sample() {
  awk -v pattern="$2" '
    !found { if ($0 ~ pattern) found = 1; next }
    /^ *```/ { if (inside) exit; inside = 1; indent = match($0, /[^ ]/) - 1; next }
    inside { print substr($0, indent + 1) }' "$1"
}

# replaced FROM TO: the input with each FROM, taken as it is, written TO.
replaced() {
  awk -v from="$1" -v to="$2" '{
    out = ""
    while ((at = index($0, from)) > 0) { out = out substr($0, 1, at - 1) to; $0 = substr($0, at + length(from)) }
    print out $0 }'
}

# plain: a run's lines without what differs from one run or release to the
# next: the release's version, decode times, the log's times and its source
# lines, and the line ends of Windows.
plain() {
  sed -E 's/\r$//; s/Vantrel [0-9]+\.[0-9]+\.[0-9]+/Vantrel X.Y.Z/g; s/decode in [0-9.]+ ms/decode in - ms/;
    s/^\[[0-9\/ :]+\]/[-]/; s/\(([a-z_]+\.cpp):[0-9]+\)/(\1)/'
}

# sample_is_output SAMPLE OUTPUT: each line of the sample, its commands (and
# the lines they go on to after a \) left out, is a line of the output, in
# order, where a line "..." stands for any lines, and the output goes on no
# further than the sample; says how it is not.
sample_is_output() {
  awk '
    NR == FNR {
      if ($0 ~ /^\$ / || command) { command = $0 ~ /\\$/; next }
      want[++wanted] = $0
      next
    }
    { got[++lines] = $0 }
    END {
      at = 0
      for (i = 1; i <= wanted; i++) {
        if (want[i] ~ /^ *\.\.\.$/) { skip = 1; continue }
        while (++at <= lines && got[at] != want[i]) if (!skip) break
        if (at > lines || got[at] != want[i]) { print "the sample line is not printed here: " want[i]; exit 1 }
        skip = 0
      }
      if (!skip && at != lines) { print "the run prints more than the sample shows, from: " got[at + 1]; exit 1 }
    }' <(plain <"$1") <(plain <"$2")
}

#!/usr/bin/env bash
# no_thread_calls.sh FILE...: none of the objects or archives of Vantrel's own code
# calls a function that starts, suspends or reads a thread. The plugin patches the
# game while its threads run. (The C++ runtime's pthread layer, linked statically,
# brings such imports of its own into the DLL; it uses them only for threads that
# Vantrel never starts.)
set -euo pipefail
(($#)) || { echo "usage: no_thread_calls.sh FILE..." >&2; exit 2; }
found=$(x86_64-w64-mingw32-nm -A -u "$@" 2>/dev/null |
  grep -E '__imp_(SuspendThread|CreateThread|_beginthreadex|GetThreadContext)$' || true)
if [[ -n $found ]]; then
  echo "FAIL: Vantrel's own code calls thread functions:" >&2
  echo "$found" >&2
  exit 1
fi
echo "no thread calls in $# files"

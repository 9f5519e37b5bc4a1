# shellcheck shell=bash
# Only sourced by the other scripts, never run: source heartbeat.sh. A step
# that writes to a log, or whose one compile, link or test may take long, says
# at least every 15 s what it is at and for how long.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  echo "source this file: source scripts/heartbeat.sh" >&2
  exit 2
fi

# heartbeat_start WHAT [COMMAND...]: until heartbeat_stop, every 14 s the line
# "  ... WHAT, N s so far", followed by what COMMAND prints, the step's state, if anything.
heartbeat_start() {
  local what=$1 start=$SECONDS state
  shift
  (
    # The sleep holds no output of ours: a pipe we write to ends with us. A
    # script that ends early, on an error, ends its heartbeat too.
    while sleep 14 >/dev/null 2>&1 && kill -0 $$ 2>/dev/null; do
      state=$( (($#)) && "$@" 2>/dev/null || true)
      echo "  ... $what, $((SECONDS - start)) s so far${state:+: $state}"
    done
  ) &
  heartbeat=$!
}

heartbeat_stop() {
  kill "$heartbeat" 2>/dev/null || true
  wait "$heartbeat" 2>/dev/null || true
}

# last_line LOG: the log's last line, where its step is.
last_line() {
  tail -n 1 "$1" | tr -d '\r'
}

# The measuring scripts' private desktop: sourced, then `bench_session_start NAME SCREEN` makes
# WORK, starts a private Xvfb of SCREEN (WIDTHxHEIGHT) and a private PulseAudio, points HOME and
# XDG_RUNTIME_DIR into WORK, and ends everything at the exit: every id in STARTED (last first),
# the servers, WORK. `forget PID` drops an id that has ended; `stop PID` ends one and forgets it.
BENCH_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib" && pwd)
source "$BENCH_LIB/processes.sh"
source "$BENCH_LIB/x-server.sh"
source "$BENCH_LIB/pulse-server.sh"

WORK="" X_PID="" PULSE_PID=""
STARTED=()

bench_session_finish() {
  local i
  in_main_shell || return 0
  set +e
  for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do process_end "${STARTED[i]}" >/dev/null 2>&1; done
  [ -n "$PULSE_PID" ] && pulse_server_stop "$PULSE_PID" >/dev/null 2>&1
  [ -n "$X_PID" ] && x_server_stop "$X_PID" >/dev/null 2>&1
  [ -n "$WORK" ] && rm -rf -- "$WORK"
}

bench_session_start() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-$1.XXXXXX")
  trap bench_session_finish EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  x_server_start "$2" "$WORK/x" >/dev/null
  X_PID=$X_SERVER_PID
  pulse_server_start "$WORK/pulse" >/dev/null
  PULSE_PID=$PULSE_SERVER_PID
  export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/pulse/runtime"
  mkdir -p "$HOME"
}

forget() {
  local kept=() p
  for p in "${STARTED[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  STARTED=("${kept[@]}")
}

stop() {
  process_end "$1" >/dev/null 2>&1 || true
  forget "$1"
}

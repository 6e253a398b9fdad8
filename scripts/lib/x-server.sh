#!/usr/bin/env bash
# A private X server for tests and demos: Xvfb on a free display number that the server picks
# itself (-displayfd), with a given screen size, 24-bit colour and the RandR extension, no TCP.
#
# As a library (source it):
#   x_server_start [WIDTHxHEIGHT] [DIR]  starts a server (default 1024x768) with its files in DIR
#                              (made if missing, mktemp if not given), waits (bounded) until it
#                              takes connections, prints DISPLAY and exports DISPLAY,
#                              X_SERVER_PID and X_SERVER_DIR. Returns non-zero, with nothing left
#                              running, when it does not come up.
#   x_server_stop PID [DIR]    ends that server (TERM, then KILL after a bounded wait) and
#                              removes DIR if given.
# As a command:
#   x-server.sh start [WIDTHxHEIGHT] DIR   prints "PID DISPLAY" on one line
#   x-server.sh stop PID [DIR]

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

x_server_stop() {
  local pid=${1:?x_server_stop needs a pid} dir=${2:-} status=0
  process_end "$pid" || status=1
  if [ -n "$dir" ] && [ -d "$dir" ]; then rm -rf -- "$dir"; fi
  return "$status"
}

x_server_start() {
  local size=${1:-1024x768} dir=${2:-} pid deadline number=""
  if ! [[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
    echo "x-server: the screen size must be WIDTHxHEIGHT, not \"$size\"" >&2
    return 2
  fi
  if ! command -v Xvfb >/dev/null; then
    echo "x-server: Xvfb is needed (package xvfb)" >&2
    return 1
  fi
  if [ -z "$dir" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-xvfb.XXXXXX") || return 1
  fi
  mkdir -p "$dir" || return 1
  dir=$(cd "$dir" && pwd) || return 1
  : >"$dir/display"

  # The server writes its display number to fd 3 once it takes connections.
  Xvfb -displayfd 3 -screen 0 "${size}x24" +extension RANDR -nolisten tcp -noreset \
    3>"$dir/display" </dev/null >"$dir/server.log" 2>&1 &
  pid=$!
  process_track "$pid"

  deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    number=$(head -n 1 "$dir/display" 2>/dev/null)
    if [[ $number =~ ^[0-9]+$ ]]; then
      export DISPLAY=":$number" X_SERVER_PID=$pid X_SERVER_DIR=$dir
      echo "$DISPLAY"
      return 0
    fi
    process_alive "$pid" || break
    sleep 0.05
  done
  echo "x-server: Xvfb did not come up; its log:" >&2
  cat "$dir/server.log" >&2 2>/dev/null || true
  x_server_stop "$pid" >/dev/null 2>&1 || true
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  case "${1:-}" in
    start)
      x_server_start "${2:-1024x768}" "${3:?start needs a directory}" >/dev/null || exit 1
      echo "$X_SERVER_PID $DISPLAY"
      ;;
    stop)
      x_server_stop "${2:?stop needs a pid}" "${3:-}"
      ;;
    *)
      echo "usage: $0 start [WIDTHxHEIGHT] DIR | stop PID [DIR]" >&2
      exit 2
      ;;
  esac
fi

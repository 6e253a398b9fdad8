#!/usr/bin/env bash
# A private PulseAudio daemon for tests: its own directory (runtime dir, socket, state, log),
# no default script, no autospawn, no idle exit, a null sink as the default sink. It touches
# no system or user daemon and works when run as root in a container. Commands in DIR/extra.pa,
# where that file exists, run after the usual set-up (a test's further sinks, say).
#
# As a library (source it):
#   pulse_server_start [DIR]   starts a daemon in DIR (made if missing, mktemp if not given),
#                              waits (bounded) until it answers, prints PULSE_SERVER and
#                              exports PULSE_SERVER, PULSE_SERVER_PID, PULSE_SERVER_DIR and
#                              PULSE_CLIENTCONFIG (a client.conf with autospawn off). Returns
#                              non-zero, with nothing left running, when it does not come up.
#   pulse_server_stop PID [DIR] ends that daemon (TERM, then KILL after a bounded wait) and
#                              removes DIR if given.
#   pulse_server_exec DIR      becomes the daemon (exec, foreground, no wait): for a caller
#                              that starts, watches and reaps the process itself.
# As a command:
#   pulse-server.sh start DIR  prints "PID PULSE_SERVER" on one line
#   pulse-server.sh exec DIR
#   pulse-server.sh stop PID [DIR]

# The default sink's name.
PULSE_SERVER_SINK=${PULSE_SERVER_SINK:-quenbrel_null}

# shellcheck source=processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

pulse_server_stop() {
  local pid=${1:?pulse_server_stop needs a pid} dir=${2:-} status=0
  process_end "$pid" || status=1
  if [ -n "$dir" ] && [ -d "$dir" ]; then rm -rf -- "$dir"; fi
  return "$status"
}

# Writes the daemon's files into DIR (made if missing) and prints DIR's absolute path.
_pulse_server_prepare() {
  local dir=$1
  mkdir -p "$dir/runtime" "$dir/state" "$dir/config" || return 1
  chmod 700 "$dir" "$dir/runtime" || return 1
  dir=$(cd "$dir" && pwd) || return 1
  printf 'autospawn = no\n' >"$dir/client.conf"
  cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=$PULSE_SERVER_SINK sink_properties=device.description=Null
set-default-sink $PULSE_SERVER_SINK
PA
  if [ -f "$dir/extra.pa" ]; then cat "$dir/extra.pa" >>"$dir/server.pa" || return 1; fi
  echo "$dir"
}

_pulse_server_check_tools() {
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "pulse-server: pulseaudio and pactl are needed (packages pulseaudio, pulseaudio-utils)" >&2
    return 1
  fi
}

# Runs the daemon for DIR in this process (exec), in the foreground, without waiting for it
# to answer: for a caller that starts and reaps it itself. Its log goes to DIR/server.log.
pulse_server_exec() {
  local dir=${1:?pulse_server_exec needs a directory}
  _pulse_server_check_tools || return 1
  dir=$(_pulse_server_prepare "$dir") || return 1
  # Everything the daemon could reach of the user's session points into DIR or nowhere.
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER \
    HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" \
    XDG_STATE_HOME="$dir/state" PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
    PULSE_CONFIG_PATH="$dir/config" PULSE_CLIENTCONFIG="$dir/client.conf" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" \
    pulseaudio -n -F "$dir/server.pa" --daemonize=no --use-pid-file=no --system=no \
    --exit-idle-time=-1 --realtime=no --high-priority=no --log-target=stderr \
    </dev/null >"$dir/server.log" 2>&1
}

pulse_server_start() {
  local dir=${1:-} pid deadline made=
  _pulse_server_check_tools || return 1
  if [ -z "$dir" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-pulse.XXXXXX") || return 1
    made=1
  fi
  dir=$(_pulse_server_prepare "$dir") || return 1
  pulse_server_exec "$dir" &
  pid=$!
  process_track "$pid"

  deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    if ! process_alive "$pid"; then break; fi
    # Up once it answers with the null sink as its default sink.
    if [ "$(PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf" \
      timeout 2 pactl get-default-sink 2>/dev/null)" = "$PULSE_SERVER_SINK" ]; then
      export PULSE_SERVER="unix:$dir/native" PULSE_SERVER_PID=$pid PULSE_SERVER_DIR=$dir
      export PULSE_CLIENTCONFIG="$dir/client.conf"
      echo "$PULSE_SERVER"
      return 0
    fi
    sleep 0.1
  done
  echo "pulse-server: the daemon did not come up; its log:" >&2
  cat "$dir/server.log" >&2 2>/dev/null || true
  pulse_server_stop "$pid" >/dev/null 2>&1 || true
  if [ -n "$made" ]; then rm -rf -- "$dir"; fi
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  case "${1:-}" in
    start)
      pulse_server_start "${2:?start needs a directory}" >/dev/null || exit 1
      echo "$PULSE_SERVER_PID $PULSE_SERVER"
      ;;
    exec)
      pulse_server_exec "${2:?exec needs a directory}"
      ;;
    stop)
      pulse_server_stop "${2:?stop needs a pid}" "${3:-}"
      ;;
    *)
      echo "usage: $0 start DIR | exec DIR | stop PID [DIR]" >&2
      exit 2
      ;;
  esac
fi

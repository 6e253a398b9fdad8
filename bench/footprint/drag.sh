#!/usr/bin/env bash
# The CPU time of a real drag step: quenbrel docked in the demo host on a private Xvfb and
# PulseAudio, the knob held and moved STEPS times (default 400) with xdotool; prints the
# slider's CPU time (all its threads) per step in microseconds. Every process is ended by its id.
#
#   drag.sh QUENBREL_BIN_DIR [STEPS]
set -euo pipefail
BIN=$1
STEPS=${2:-400}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LIB=$HERE/../../scripts/lib
source "$LIB/processes.sh"
source "$LIB/x-server.sh"
source "$LIB/pulse-server.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-drag.XXXXXX")
PIDS=()
X_PID="" PULSE_PID=""
finish() {
  local i
  set +e
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do process_end "${PIDS[i]}" >/dev/null 2>&1; done
  [ -n "$PULSE_PID" ] && pulse_server_stop "$PULSE_PID" >/dev/null 2>&1
  [ -n "$X_PID" ] && x_server_stop "$X_PID" >/dev/null 2>&1
  rm -rf -- "$WORK"
}
trap finish EXIT

x_server_start 1024x768 "$WORK/x" >/dev/null
X_PID=$X_SERVER_PID
pulse_server_start "$WORK/pulse" >/dev/null
PULSE_PID=$PULSE_SERVER_PID
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/pulse/runtime"
mkdir -p "$HOME" "$WORK/app"
cp "$BIN/quenbrel" "$WORK/app/quenbrel"
timeout 10 pactl set-sink-volume @DEFAULT_SINK@ 0
"$BIN/quenbrel-demo-host" --at 0,0 --size 400x120 >/dev/null 2>&1 &
PIDS+=($!)
sleep 1
(cd "$WORK/app" && exec ./quenbrel) >"$WORK/slider.log" 2>&1 &
SLIDER=$!
PIDS+=("$SLIDER")
sleep 2  # the first tick lays the slider out: the knob at offset 2 of the window at 40, 40

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%.0f", s}'; }
xdotool mousemove --sync 44 47 mousedown 1
sleep 0.5
# One xdotool call per step, so that each step is handled (and presented) on its own rather
# than folded with the next ones into one presentation.
before=$(cpu_ns "$SLIDER")
for ((i = 0; i < STEPS; i++)); do xdotool mousemove $((44 + 10 + i % 60)) 47; done
sleep 0.5
after=$(cpu_ns "$SLIDER")
xdotool mouseup 1
echo "drag step CPU: $(((after - before) / STEPS / 1000)) us per step over $STEPS steps"

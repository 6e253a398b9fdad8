#!/usr/bin/env bash
# The CPU time of a real drag step: quenbrel docked in the demo host on a private Xvfb and
# PulseAudio, the knob held and moved STEPS times (default 400) with xdotool, measured in turn
# with the single-thread drag floor (floor_single.cpp --drag: one thread, the volume set and the
# bar filled on each motion) in DRAG_ROUNDS interleaved rounds (default 2). Prints each
# program's CPU time (all its threads) per step in microseconds, each round, and the ratio of the
# medians. Every process is ended by its id.
#
#   drag.sh QUENBREL_BIN_DIR [STEPS]
set -euo pipefail
BIN=$1
STEPS=${2:-400}
ROUNDS=${DRAG_ROUNDS:-2}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/session.sh"

bench_session_start drag 1024x768
c++ -O2 -std=c++20 -o "$WORK/floor_single" "$HERE/floor_single.cpp" -lX11 -lpulse
mkdir -p "$WORK/app"
cp "$BIN/quenbrel" "$WORK/app/quenbrel"

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%.0f", s}'; }

# drag_step_us NAME: starts NAME, holds its knob (the slider's knob at offset 2 of its window at
# 40, 40 after the first tick; the floor's bar at 40, 40), moves it STEPS times and prints the CPU
# time per step. One xdotool call per step, so that each step is handled (and presented) on its
# own rather than folded with the next ones into one presentation.
drag_step_us() {
  local name=$1 subject host="" before after i
  timeout 10 pactl set-sink-volume @DEFAULT_SINK@ 0
  if [ "$name" = quenbrel ]; then
    "$BIN/quenbrel-demo-host" --at 0,0 --size 400x120 >/dev/null 2>&1 &
    host=$!
    STARTED+=("$host")
    sleep 1
    (cd "$WORK/app" && exec ./quenbrel) >"$WORK/slider.log" 2>&1 &
    subject=$!
    STARTED+=("$subject")
    sleep 2
  else
    "$WORK/floor_single" 40 40 --drag >"$WORK/floor.log" 2>&1 &
    subject=$!
    STARTED+=("$subject")
    sleep 1
  fi
  xdotool mousemove --sync 44 47 mousedown 1
  sleep 0.5
  before=$(cpu_ns "$subject")
  for ((i = 0; i < STEPS; i++)); do xdotool mousemove $((44 + 10 + i % 60)) 47; done
  sleep 0.5
  after=$(cpu_ns "$subject")
  xdotool mouseup 1
  stop "$subject"
  [ -n "$host" ] && stop "$host"
  echo $(((after - before) / STEPS / 1000))
}

median() { sort -n | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >"$WORK/quenbrel.us"
: >"$WORK/floor.us"
for round in $(seq "$ROUNDS"); do
  for name in quenbrel floor; do
    us=$(drag_step_us "$name")
    echo "round $round: $name drag step CPU: $us us per step over $STEPS steps"
    echo "$us" >>"$WORK/$name.us"
  done
done
q=$(median <"$WORK/quenbrel.us") f=$(median <"$WORK/floor.us")
echo "drag step CPU, medians: quenbrel $q us, single-thread drag floor $f us"
awk -v q="$q" -v f="$f" 'BEGIN {if (f > 0) printf "drag step CPU, quenbrel / single-thread drag floor: %.2f\n", q / f}'

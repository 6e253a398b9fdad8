#!/usr/bin/env bash
# The footprint comparison: quenbrel docked in the demo host against three tray volume controls
# (pnmixer, volumeicon, pasystray, each in a trayer panel) and two bare Xlib + libpulse programs
# that draw a bar on each change: the floor (floor_single.cpp, one thread polling both sockets)
# and floor-threaded (floor.cpp, libpulse's threaded loop waking the drawing thread through a
# pipe), all on one private Xvfb and PulseAudio started as the end-to-end tests start them.
#
#   footprint.sh QUENBREL_BIN_DIR OUT_FILE
#
# In each round every program is measured in turn (interleaved rounds, FOOTPRINT_ROUNDS, default
# 2): start-up to the first painted frame; PSS and private dirty memory 10 s after the start; CPU
# time and wake-ups (context switches of all its threads) over FOOTPRINT_IDLE seconds idle
# (default 60) and over FOOTPRINT_LOAD seconds (default 60) while the volume changes 10 times a
# second; the delay from a volume change to changed pixels on the screen, over
# FOOTPRINT_CHANGES (default 20) changes at random moments. Every process started here is ended
# by its id. OUT_FILE gets one line per program and round:
#   NAME ROUND START_MS PSS_KB DIRTY_KB IDLE_CPU_MS IDLE_WAKEUPS LOAD_CPU_MS LOAD_WAKEUPS DELAYS_US...
# The subject quenbrel-wide is the slider with an 8192x64 track skin (a window of 8192x32, of
# which the screen shows the first 1280 pixels), for what a change costs with a wide skin. The
# subject quenbrel-base is the slider of another build, FOOTPRINT_BASE_BIN (its bin folder), so
# that a change is measured against the build before it in the same run.
set -euo pipefail

BIN=$1
OUT=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/session.sh"

ROUNDS=${FOOTPRINT_ROUNDS:-2}
IDLE=${FOOTPRINT_IDLE:-60}
LOAD=${FOOTPRINT_LOAD:-60}
CHANGES=${FOOTPRINT_CHANGES:-20}
SUBJECTS=${FOOTPRINT_SUBJECTS:-"quenbrel quenbrel-wide floor floor-threaded pnmixer volumeicon pasystray"}

bench_session_start footprint 1280x800

log() { echo "[footprint $(date +%T)] $*" >&2; }

# The tools the comparison needs (scripts/bench installs them).
c++ -O2 -std=c++20 -o "$WORK/floor" "$HERE/floor_single.cpp" -lX11 -lpulse
c++ -O2 -std=c++20 -o "$WORK/floor-threaded" "$HERE/floor.cpp" -lX11 -lpulse
c++ -O2 -std=c++20 -o "$WORK/probe" "$HERE/probe.cpp" -lX11 -lpulse

# ALSA clients (pnmixer, volumeicon) reach the same server through ALSA's pulse plugin.
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$HOME/.asoundrc"
# GTK programs want a session bus; a private one, ended with the rest.
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$WORK/dbus" 2>/dev/null || true
  if [ -s "$WORK/dbus" ]; then
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$WORK/dbus")
    STARTED+=("$(sed -n 2p "$WORK/dbus")")
  fi
fi

set_volume() { timeout 10 pactl set-sink-volume @DEFAULT_SINK@ "$1"; }

# Sum over the process's threads: run time in ns (schedstat) and context switches.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print s + 0}'
}

# window_rect ID: "X Y W H" of a window on the screen.
window_rect() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

# on_screen: the part of "X Y W H" (stdin) that lies on the 1280x800 screen.
on_screen() {
  awk '{x0 = $1 < 0 ? 0 : $1; y0 = $2 < 0 ? 0 : $2; x1 = $1 + $3 > 1280 ? 1280 : $1 + $3
        y1 = $2 + $4 > 800 ? 800 : $2 + $4; print x0, y0, x1 - x0, y1 - y0}'
}

TRAYER_PID=""
TRAY_RECT=""
start_tray() {
  trayer --edge top --align left --widthtype pixel --width 160 --heighttype pixel --height 32 \
    --SetDockType true --transparent false --tint 0x303030 >"$WORK/trayer.log" 2>&1 &
  TRAYER_PID=$!
  STARTED+=("$TRAYER_PID")
  local i id
  for i in $(seq 50); do
    id=$(xdotool search --pid "$TRAYER_PID" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then TRAY_RECT=$(window_rect "$id"); [ -n "$TRAY_RECT" ] && break; fi
    sleep 0.1
  done
  sleep 1
}

# start SUBJECT: starts it, waits for its first frame; PID and RECT (where its pixels change)
# and START_MS are set.
PID="" RECT="" START_MS="-" HOST_PID=""
start_subject() {
  local name=$1 first begun
  case $name in
    quenbrel | quenbrel-wide | quenbrel-base)
      rm -rf "$WORK/app"
      mkdir -p "$WORK/app"
      if [ "$name" = quenbrel-base ]; then
        cp "${FOOTPRINT_BASE_BIN:?quenbrel-base needs FOOTPRINT_BASE_BIN}/quenbrel" "$WORK/app/quenbrel"
      else
        cp "$BIN/quenbrel" "$WORK/app/quenbrel"
      fi
      # Written back, as an installed program's file is: pages of a file just written count as
      # the process's private dirty memory until then.
      sync "$WORK/app/quenbrel"
      if [ "$name" = quenbrel-wide ]; then
        convert -size 8192x64 xc:'#d2d2d2' -fill '#65ddff' -draw 'rectangle 0,32 8191,63' \
          BMP3:"$WORK/app/quenbrel_back.bmp"
        printf '[plugin]\nsx2=8185\n' >"$WORK/app/quenbrel.ini"
      fi
      # The wide slider gets a host as wide as the screen, which shows its first 1240 pixels.
      local at=200,300 size=400x120
      [ "$name" = quenbrel-wide ] && at=0,300 size=1280x120
      "$BIN/quenbrel-demo-host" --at "$at" --size "$size" >/dev/null 2>&1 &
      HOST_PID=$!
      STARTED+=("$HOST_PID")
      sleep 1
      # The host's client origin plus xf, yf: the designed face.
      RECT="$((${at%,*} + 40)) 340 114 33"
      ;;
    floor) RECT="700 300 100 14" ;;
    floor-threaded) RECT="700 330 100 14" ;;  # its own place: the floor left its bar at 300
    *) RECT=$TRAY_RECT ;;
  esac
  "$WORK/probe" first-change $RECT 15 >"$WORK/first" &
  local probe=$!
  STARTED+=("$probe")
  while [ ! -s "$WORK/first" ]; do sleep 0.01; done
  begun=$(date +%s%N)
  case $name in
    quenbrel | quenbrel-wide | quenbrel-base) (cd "$WORK/app" && exec ./quenbrel) >"$WORK/$name.log" 2>&1 & ;;
    floor | floor-threaded) "$WORK/$name" $(echo "$RECT" | cut -d" " -f1-2) >"$WORK/$name.log" 2>&1 & ;;
    *) "$name" >"$WORK/$name.log" 2>&1 & ;;
  esac
  PID=$!
  STARTED+=("$PID")
  wait "$probe" || true
  forget "$probe"
  first=$(sed -n 2p "$WORK/first")
  START_MS="-"
  [ -n "$first" ] && START_MS=$(((first - begun) / 1000000))
  if [[ $name == quenbrel* ]]; then
    sleep 1.5  # the slider shows itself at the first tick
    local id
    id=$(xdotool search --name '^quenbrel$' 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && RECT=$(window_rect "$id" | on_screen)
  fi
}

measure() {
  local name=$1 round=$2 pss dirty c0 w0 c1 w1 idle_cpu idle_wake load_cpu load_wake delays
  set_volume 40%
  start_subject "$name"
  log "$name: first frame after $START_MS ms"
  sleep 10
  pss=$(awk '/^Pss:/ {print $2}' /proc/"$PID"/smaps_rollup)
  dirty=$(awk '/^Private_Dirty:/ {print $2}' /proc/"$PID"/smaps_rollup)
  c0=$(cpu_ns "$PID") w0=$(wakeups "$PID")
  sleep "$IDLE"
  c1=$(cpu_ns "$PID") w1=$(wakeups "$PID")
  idle_cpu=$(((c1 - c0) / 1000000)) idle_wake=$((w1 - w0))
  c0=$c1 w0=$w1
  "$WORK/probe" load "$LOAD" 10 13107 52428
  c1=$(cpu_ns "$PID") w1=$(wakeups "$PID")
  load_cpu=$(((c1 - c0) / 1000000)) load_wake=$((w1 - w0))
  # The tray icons show the mute state, not the level: their delay is that of a mute change.
  local change=(9830 58982)
  case $name in quenbrel* | floor*) ;; *) change=(mute mute) ;; esac
  delays=$("$WORK/probe" latency $RECT "$CHANGES" "${change[@]}" | tr '\n' ' ')
  timeout 10 pactl set-sink-mute @DEFAULT_SINK@ 0
  log "$name: PSS $pss kB, idle $idle_cpu ms / $idle_wake wake-ups, load $load_cpu ms / $load_wake"
  echo "$name $round $START_MS $pss $dirty $idle_cpu $idle_wake $load_cpu $load_wake $delays" >>"$OUT"
  stop "$PID"
  [ -n "$HOST_PID" ] && stop "$HOST_PID"
  HOST_PID=""
  sleep 1
}

: >"$OUT"
start_tray
for round in $(seq "$ROUNDS"); do
  for name in $SUBJECTS; do
    if [[ $name != quenbrel* && $name != floor* ]] && ! command -v "$name" >/dev/null; then
      log "$name is not installed: left out"
      continue
    fi
    measure "$name" "$round"
  done
done

#!/usr/bin/env bash
# What a large skin costs the real program at start: quenbrel docked in the demo host with the
# built-in skin and with a 4096x4096 back skin, in interleaved rounds, on one private Xvfb and
# PulseAudio started as the end-to-end tests start them.
#
#   start.sh QUENBREL_BIN_DIR [ROUNDS]        (default 5 rounds)
#
# Prints one line per skin and round: NAME ROUND FIRST_MS DRAWN_MS PSS_KB, where FIRST_MS is
# from the exec to the first change of the designed face's pixels (as footprint.sh measures it),
# DRAWN_MS from the exec to the next change, the slider laid out at the skin's size by the first
# tick (which comes a second after the show), and PSS_KB the memory 3 s after the start.
# QUENBREL_HUGE_SKIN_DEPTH picks the 4096x4096 file's layout: "24" (default, a 48 MB file) or
# "1" (ImageMagick's choice for two colours, a 2 MB file). QUENBREL_START_WRAP is put before
# the program (a profiler: "perf record -e cpu-clock -g -o FILE --"; PSS is then the wrapper's).
set -euo pipefail

BIN=$1
ROUNDS=${2:-5}
DEPTH=${QUENBREL_HUGE_SKIN_DEPTH:-24}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/session.sh"

bench_session_start start 1280x800

c++ -O2 -std=c++20 -o "$WORK/probe" "$HERE/probe.cpp" -lX11 -lpulse

# The huge skin: an empty half on top, a filled half below, as every track skin.
mkdir -p "$WORK/skins"
if [ "$DEPTH" = 1 ]; then
  convert -size 4096x4096 xc:'#d2d2d2' -fill '#65ddff' -draw 'rectangle 0,2048 4095,4095' \
    BMP3:"$WORK/skins/quenbrel_back.bmp"
else
  convert -size 4096x4096 xc:'#d2d2d2' -fill '#65ddff' -draw 'rectangle 0,2048 4095,4095' \
    -type TrueColor BMP3:"$WORK/skins/quenbrel_back.bmp"
fi

RECT="240 340 114 33"  # the host's client origin (200, 300) plus xf, yf: the designed face


# wait_ready FILE: waits for the probe's "ready", for the caller to act.
wait_ready() { while [ ! -s "$1" ]; do sleep 0.01; done; }

measure() {
  local name=$1 round=$2 host probe pid begun first drawn pss
  rm -rf "$WORK/app"
  mkdir -p "$WORK/app"
  cp "$BIN/quenbrel" "$WORK/app/quenbrel"
  if [ "$name" = huge ]; then
    cp "$WORK/skins/quenbrel_back.bmp" "$WORK/app/"
    printf '[plugin]\nsx2=4090\n' >"$WORK/app/quenbrel.ini"
  fi
  cat "$WORK/app/"*.bmp >/dev/null 2>&1 || true  # in the page cache, as a second start finds it
  "$BIN/quenbrel-demo-host" --at 200,300 --size 400x120 >/dev/null 2>&1 &
  host=$!
  STARTED+=("$host")
  sleep 1
  "$WORK/probe" first-change $RECT 15 >"$WORK/first" &
  probe=$!
  STARTED+=("$probe")
  wait_ready "$WORK/first"
  begun=$(date +%s%N)
  (cd "$WORK/app" && exec ${QUENBREL_START_WRAP:-} ./quenbrel) >"$WORK/$name.log" 2>&1 &
  pid=$!
  STARTED+=("$pid")
  wait "$probe" || true
  forget "$probe"
  "$WORK/probe" first-change $RECT 15 >"$WORK/drawn" &
  probe=$!
  STARTED+=("$probe")
  wait "$probe" || true
  forget "$probe"
  first=$(sed -n 2p "$WORK/first")
  drawn=$(sed -n 2p "$WORK/drawn")
  sleep 1
  pss=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo -)
  echo "$name $round $(((first - begun) / 1000000)) $(((drawn - begun) / 1000000)) $pss"
  stop "$pid"
  stop "$host"
  sleep 0.5
}

for round in $(seq "$ROUNDS"); do
  for name in builtin huge; do measure "$name" "$round"; done
done

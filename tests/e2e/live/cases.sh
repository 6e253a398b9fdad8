#!/usr/bin/env bash
# Outside changes shown at once, and a sound server that comes after the slider, end to end:
#
#   bash cases.sh CASE      (CASE: one of the names below, without "case_")
#
# The slider's timer reads the volume once a second, and a release of the knob restarts it: for
# a whole interval after a release no tick comes. Each case clicks the knob (a press and a
# release that change no volume), so the next tick is known to be an interval away, and then
# changes the volume with pactl. The new face must show well inside that interval, which only
# the mixer's change notification can do: a tick-only slider shows it one interval after the
# release at the earliest.

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# The timer's interval, and the part of it after a release in which the face must show: a
# tick-only slider would show the change only after the whole interval.
TICK_INTERVAL=1.0
BEFORE_THE_TICK=0.9

# _restart_the_timer VOLUME: a click in the middle of the knob, which stands at offset
# 2 + VOLUME * 94 / 65535 (5 pixels wide) in the 100x14 slider.
_restart_the_timer() {
  local offset=$(((2 * $1 * 94 + 65535) / (2 * 65535) + 2))
  e2e_click "$SLIDER_WINDOW" $((offset + 2)) 7
}

_docked_slider_at_half() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_set_sink_volume 32768
  e2e_wait_face 2.5 "$SLIDER_WINDOW" 32768
}

# e2e_wait_face with a deadline measured from STARTED_NS (date +%s%N).
_face_before_the_tick() {
  local started=$1 volume=$2 left
  left=$(awk -v s="$started" -v now="$(date +%s%N)" -v b="$BEFORE_THE_TICK" \
    'BEGIN { l = b - (now - s) / 1e9; printf "%.3f", l > 0 ? l : 0 }')
  e2e_poll "$left" e2e_face_is "$SLIDER_WINDOW" "$volume" ||
    e2e_fail "volume $volume was not on screen within $BEFORE_THE_TICK s of the release that" \
      "restarted the ${TICK_INTERVAL} s timer (last: $E2E_DIFFERENCES differing pixels)"
}

case_change_before_the_tick() {
  _docked_slider_at_half
  local raw released shown=32768
  # The pictures first, so that the waits below only take screenshots.
  for raw in 13107 52429 0 65536; do e2e_preview "$(e2e_mixer_for_server "$raw")"; done
  for raw in 13107 52429 0 65536; do
    _restart_the_timer "$shown"
    released=$(date +%s%N)
    e2e_set_sink_volume "$raw"
    shown=$(e2e_mixer_for_server "$raw")
    _face_before_the_tick "$released" "$shown"
    e2e_log "server volume $raw on screen before the tick"
  done
}

# A held-down volume key: many changes in a row end with the face of the last one, at once.
case_burst_ends_on_the_last() {
  _docked_slider_at_half
  local raw released last=29491
  e2e_preview "$(e2e_mixer_for_server "$last")"
  _restart_the_timer 32768
  released=$(date +%s%N)
  for raw in 36045 39321 42598 45875 49152 45875 42598 39321 36045 32768 $last; do
    e2e_set_sink_volume "$raw"
  done
  _face_before_the_tick "$released" "$(e2e_mixer_for_server "$last")"
  # And it stays: no later tick or late notification shows an earlier volume.
  e2e_holds_for 1.5 "the face of the last volume" e2e_face_is "$SLIDER_WINDOW" \
    "$(e2e_mixer_for_server "$last")"
}

# Started before the sound server: the slider opens the one mixer device all the same and
# follows the server as soon as it runs (it tries again once a second).
case_server_comes_later() {
  e2e_begin
  pulse_server_stop "$E2E_PULSE_PID" >/dev/null 2>&1
  E2E_PULSE_PID=""
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_wait_face 2.5 "$SLIDER_WINDOW" 0
  pulse_server_start "$E2E_WORK/pulse" >/dev/null || e2e_fail "PulseAudio did not start again"
  E2E_PULSE_PID=$PULSE_SERVER_PID
  e2e_set_sink_volume 32768
  e2e_wait_face 5 "$SLIDER_WINDOW" 32768
  # And it sets the volume of that server.
  e2e_click "$SLIDER_WINDOW" 20 7
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 20)"
}

e2e_main "$@"

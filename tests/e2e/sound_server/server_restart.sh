#!/usr/bin/env bash
# The sound server is killed under the running slider and a new one is started on the same
# socket: the slider keeps running and showing the last volume it read while there is no server,
# then follows the new server's volume and sets it, and still ends in order.
#
#   bash server_restart.sh restart      (the programs come from the environment, ../lib.sh)

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# A tick comes once a second; after the server is back, the next connection attempt comes within
# a second more.
TICK_WAIT=2.5
RECONNECT_WAIT=6

_slider_alive() { process_alive "$SLIDER_PID"; }
_face_stays() { e2e_face_is "$@"; }

case_restart() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_set_sink_volume 32768
  e2e_folder
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  before=$(e2e_mixer_for_server 32768)
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" "$before"

  e2e_log "killing the sound server (pid $E2E_PULSE_PID)"
  kill -KILL "$E2E_PULSE_PID"
  wait "$E2E_PULSE_PID" 2>/dev/null || true
  E2E_PULSE_PID=""
  # Without a server every read fails: the knob stays where the last read put it, and a press on
  # the track has nothing to set.
  e2e_holds_for 2.5 "the slider keeps showing volume $before without a server" \
    _face_stays "$SLIDER_WINDOW" "$before"
  e2e_click "$SLIDER_WINDOW" 20 7
  e2e_holds_for 1.5 "the slider keeps running without a server" _slider_alive

  e2e_log "starting a new sound server on the same socket"
  pulse_server_start "$E2E_WORK/pulse" >/dev/null || e2e_fail "PulseAudio did not start again"
  E2E_PULSE_PID=$PULSE_SERVER_PID
  e2e_set_sink_volume 19661
  after=$(e2e_mixer_for_server 19661)
  e2e_wait_face "$RECONNECT_WAIT" "$SLIDER_WINDOW" "$after"

  e2e_click "$SLIDER_WINDOW" 70 7
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 70)"

  kill -TERM "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT on SIGTERM"
  grep -q "the sound server connection ended" "$E2E_WORK/slider.log" ||
    e2e_fail "the slider did not tell that the server went away"
}

e2e_main "$@"

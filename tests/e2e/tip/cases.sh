#!/usr/bin/env bash
# End-to-end cases of the slider's tip on a private X server and sound server:
#
#   bash cases.sh CASE      (CASE: one of the names below, without "case_")
#
# The tip is an override-redirect window titled "quenbrel" of class "quenbrel-tip", drawn with
# the core font "fixed" (6 pixels a character) with 4 pixels each side and a border of 1.

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

_tip_window() { e2e_find_windows quenbrel quenbrel-tip | head -n 1; }

# The tip is shown, TEXT_LENGTH characters wide; TIP_WINDOW is its id.
_tip_shown() {
  TIP_WINDOW=$(_tip_window)
  [ -n "$TIP_WINDOW" ] && e2e_geometry "$TIP_WINDOW" && [ "$GEOM_MAP" = IsViewable ] &&
    { TIP_WIDTH=$GEOM_W; [ "$GEOM_W" -eq $(($1 * 6 + 8)) ]; }
}

_tip_hidden() {
  TIP_WINDOW=$(_tip_window)
  [ -z "$TIP_WINDOW" ] || { e2e_geometry "$TIP_WINDOW" && [ "$GEOM_MAP" != IsViewable ]; }
}

# PNG of the screen's rectangle around the slider and its tip, four times enlarged, for a look.
_picture() {
  _e2e_bounded import -window root -crop "220x60+$(($1 - 10))+$(($2 - 10))" +repage \
    "png:$E2E_WORK/$3-1x.png" 2>/dev/null &&
    _e2e_bounded convert "$E2E_WORK/$3-1x.png" -scale 400% "png:$E2E_WORK/$3.png" ||
    e2e_fail "no screenshot $3"
  e2e_log "picture: $E2E_WORK/$3.png"
  if [ -n "${E2E_KEEP_PICTURES:-}" ]; then cp "$E2E_WORK/$3.png" "$E2E_KEEP_PICTURES/"; fi
}

case_rest_shows_the_state_and_leaving_or_pressing_hides_it() {
  e2e_begin
  e2e_folder
  e2e_start_host
  e2e_set_sink_volume 83%
  e2e_set_sink_mute 0
  e2e_start_slider
  e2e_wait_slider_laid_out 10
  e2e_geometry "$SLIDER_WINDOW"
  local sx=$GEOM_X sy=$GEOM_Y

  # A rest over the frame (not the track): "quenbrel: 83 %", below the slider by the pointer.
  e2e_pointer_to "$SLIDER_WINDOW" 30 1
  e2e_wait_until 5 "the tip \"quenbrel: 83 %\" is shown" _tip_shown 14
  [ "$GEOM_X,$GEOM_Y" = "$((sx + 30)),$((sy + 14 + 2))" ] ||
    e2e_fail "the tip stands at $GEOM_X,$GEOM_Y, not below the slider at the pointer"
  _picture "$sx" "$sy" tip-volume

  # It follows the line while shown.
  e2e_set_sink_mute 1
  e2e_wait_until 5 "the tip turns to \"quenbrel: muted (83 %)\"" _tip_shown 22
  _picture "$sx" "$sy" tip-muted
  e2e_set_sink_mute 0
  e2e_wait_until 5 "the tip turns back to \"quenbrel: 83 %\"" _tip_shown 14

  # The pointer leaves: gone.
  _e2e_bounded xdotool mousemove --sync 300 200
  e2e_wait_until 5 "the tip goes when the pointer leaves" _tip_hidden
  e2e_holds_for 1 "no tip away from the slider" _tip_hidden

  # Back, rested, then pressed: gone, and not back while the button is held.
  e2e_pointer_to "$SLIDER_WINDOW" 30 1
  e2e_wait_until 5 "the tip comes back" _tip_shown 14
  e2e_press "$SLIDER_WINDOW" 32 1
  e2e_wait_until 5 "a press takes the tip away" _tip_hidden
  e2e_holds_for 1 "no tip while the button is held" _tip_hidden
  e2e_release
}

# The server goes while the tip is shown: the next tick's read fails, and the tip says so.
case_a_lost_sound_server_is_said() {
  e2e_begin
  e2e_folder
  e2e_start_host
  e2e_set_sink_volume 50%
  e2e_start_slider
  e2e_wait_slider_laid_out 10
  e2e_geometry "$SLIDER_WINDOW"
  local sx=$GEOM_X sy=$GEOM_Y
  e2e_pointer_to "$SLIDER_WINDOW" 30 1
  e2e_wait_until 5 "the tip \"quenbrel: 50 %\" is shown" _tip_shown 14
  pulse_server_stop "$E2E_PULSE_PID" >/dev/null 2>&1
  E2E_PULSE_PID=""
  e2e_wait_until 5 "the tip turns to \"quenbrel: no sound server\"" _tip_shown 25
  _picture "$sx" "$sy" tip-no-server
}

# No server at all from the start (the slider's mixer answers a silent line while it lists its
# controls): the tip says there is none, not "0 %".
case_no_sound_server_from_the_start_is_said() {
  e2e_begin
  pulse_server_stop "$E2E_PULSE_PID" >/dev/null 2>&1
  E2E_PULSE_PID=""
  e2e_folder
  e2e_start_host
  e2e_start_slider
  e2e_wait_slider_laid_out 10
  e2e_geometry "$SLIDER_WINDOW"
  local sx=$GEOM_X sy=$GEOM_Y
  e2e_pointer_to "$SLIDER_WINDOW" 30 1
  e2e_wait_until 5 "the tip \"quenbrel: no sound server\" is shown" _tip_shown 25
  _picture "$sx" "$sy" tip-no-server-at-start
}

e2e_main "$@"

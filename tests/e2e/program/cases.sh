#!/usr/bin/env bash
# End-to-end cases of the slider program on a private X server and sound server:
#
#   bash cases.sh CASE      (CASE: one of the names below, without "case_")
#
# Each case copies the program into a fresh folder with its own quenbrel.ini, runs it as a user
# would, and checks what the screen shows (against quenbrel-preview's picture), what the sink's
# volume and mute become, and what the settings file holds at the end. With the built-in skin and
# the default settings the window is 100x14, the knob 5x11 at top 2, and the track rectangle
# x 2..96, y 2..13 (vertically 14x100, knob top 95 - offset).

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# Timer ticks come once a second; a change shows by the next one, with room for a loaded machine.
TICK_WAIT=2.5

_slider_unmapped() {
  local window
  window=$(e2e_slider_window)
  [ -n "$window" ] && e2e_geometry "$window" && [ "$GEOM_MAP" != IsViewable ]
}

# The slider stands at (X, Y) in its parent.
_slider_at() { e2e_geometry "$SLIDER_WINDOW" && [ "$GEOM_RX,$GEOM_RY" = "$1,$2" ]; }

_sink_mute_is() { [ "$(e2e_sink_mute)" = "$1" ]; }

_sink_volume_stays() { [ "$(e2e_sink_volume)" = "$1" ]; }

_face_stays() { e2e_face_is "$@"; }

# The slider's window is a direct child of the host's window.
_assert_docked() {
  e2e_geometry "$SLIDER_WINDOW" || e2e_fail "the slider's window is gone"
  e2e_same_window "$GEOM_PARENT" "$HOST_WINDOW" ||
    e2e_fail "the slider's parent is $GEOM_PARENT, not the host's window $HOST_WINDOW"
}

# Without the host: one message box, then a free-standing slider that follows and sets the volume.
case_no_host() {
  e2e_begin
  e2e_folder
  e2e_start_slider
  e2e_wait_until 10 "the message box \"Orvandel Desktop not found!\" is shown" e2e_one_box_shown
  # While it is open the slider's window waits unshown, and no second box comes with the ticks.
  e2e_holds_for 1.5 "exactly one message box while it is open" e2e_one_box_shown
  _slider_unmapped || e2e_fail "the slider's window is shown while the message box is open"

  _e2e_bounded xdotool key Return
  e2e_wait_until 5 "Return closes the message box" e2e_no_box
  e2e_wait_slider_laid_out 5
  e2e_holds_for 2.5 "no message box after the first one" e2e_no_box

  e2e_geometry "$SLIDER_WINDOW"
  e2e_same_window "$GEOM_PARENT" "$(e2e_root_window)" ||
    e2e_fail "the free-standing slider's parent is $GEOM_PARENT, not the root window"
  [ "$GEOM_X,$GEOM_Y" = 40,40 ] || e2e_fail "the slider stands at $GEOM_X,$GEOM_Y, not 40,40"

  # An external change of the volume moves the knob.
  e2e_set_sink_volume 13107
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" "$(e2e_mixer_for_server 13107)"

  # A click on the track sets the volume of both channels and puts the knob there.
  e2e_click "$SLIDER_WINDOW" 20 7
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 20)"
  e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset 20)"
  if grep -q "Orvandel Desktop not found" "$E2E_WORK/slider.log"; then
    e2e_fail "the message went to the log instead of a box"
  fi
}

# Started with --free: no box, no docking even with the host there, and a taskbar entry; the
# slider stands at (xf, yf) on the screen and sets the volume as usual.
case_free() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder
  e2e_start_slider --free
  e2e_wait_slider_laid_out 5
  e2e_holds_for 2.5 "no message box when started with --free" e2e_no_box
  e2e_geometry "$SLIDER_WINDOW"
  e2e_same_window "$GEOM_PARENT" "$(e2e_root_window)" ||
    e2e_fail "the slider started with --free has the parent $GEOM_PARENT, not the root window"
  [ "$GEOM_X,$GEOM_Y" = 40,40 ] || e2e_fail "the slider stands at $GEOM_X,$GEOM_Y, not 40,40"
  local state
  state=$(_e2e_bounded xprop -id "$SLIDER_WINDOW" _NET_WM_STATE 2>/dev/null)
  ! grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$state" || e2e_fail "no taskbar entry: $state"
  e2e_set_sink_volume 13107
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" "$(e2e_mixer_for_server 13107)"
  e2e_shot "$SLIDER_WINDOW" "$E2E_WORK/free.png"

  e2e_click "$SLIDER_WINDOW" 20 7
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 20)"
  e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset 20)"
}

# With the host: the slider docks into its window at (xf, yf) of its client area, and says nothing.
case_docked() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder
  e2e_start_slider
  e2e_holds_for 2.5 "no message box while the host is there" e2e_no_box
  e2e_wait_slider_laid_out 5
  _assert_docked
  [ "$GEOM_RX,$GEOM_RY" = 40,40 ] ||
    e2e_fail "the docked slider stands at $GEOM_RX,$GEOM_RY in the host, not 40,40"
  [ "$GEOM_X,$GEOM_Y" = 140,90 ] ||
    e2e_fail "the docked slider stands at $GEOM_X,$GEOM_Y on the screen, not 140,90"
  # The sink starts at 100 %: the knob stands at the end of the track.
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 65535
  e2e_holds_for 1.2 "no message box later" e2e_no_box
  [ ! -s "$E2E_WORK/slider.log" ] || e2e_fail "the slider wrote to its output: $(head -n 3 "$E2E_WORK/slider.log")"
}

# A place past the host's client area (300x100 here) is moved the least that shows the whole
# track there, said once in the log, and that place is saved: the track x 2..96, y 2..13 of the
# window ends at the host's last column (300 - 2 - 95 = 203) and starts at its top row (-2).
case_docked_reachable() {
  e2e_begin
  e2e_start_host --at 100,50 --size 300x100
  e2e_folder $'[plugin]\nxf=500\nyf=-20\n'
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  _assert_docked
  e2e_wait_until 3 "the slider stands at 203,-2 in the host" _slider_at 203 -2
  e2e_holds_for 1.5 "the later ticks keep the place" _slider_at 203 -2
  _e2e_bounded "$QUENBREL_SEND_CLOSE" "$SLIDER_WINDOW" || e2e_fail "could not send the close request"
  e2e_wait_exit "$SLIDER_PID" 5
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT"
  [ "$(e2e_ini_value xf),$(e2e_ini_value yf)" = 203,-2 ] ||
    e2e_fail "saved xf,yf $(e2e_ini_value xf),$(e2e_ini_value yf), not 203,-2"
  [ "$(grep -c "where it cannot be seen" "$E2E_WORK/slider.log")" = 1 ] ||
    e2e_fail "the move was not said once: $(cat "$E2E_WORK/slider.log")"
}

# External volume changes move the knob by the next tick; the picture is quenbrel-preview's.
case_follows_volume() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  local raw started took
  # 32768 is exactly half the server's scale: the knob stands at offset 49, the middle.
  for raw in 32768 13107 0 52429 65536; do
    started=$(date +%s%N)
    e2e_set_sink_volume "$raw"
    e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" "$(e2e_mixer_for_server "$raw")"
    took=$((($(date +%s%N) - started) / 1000000))
    e2e_log "server volume $raw shown after $took ms"
  done
  # Channels apart: the knob shows the right one.
  e2e_set_sink_volume 45875 19661
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" "$(e2e_mixer_for_server 19661)"
}

# A click on the track and a drag of the knob set both channels to VolumeForKnobOffset.
case_click_and_drag() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_set_sink_volume 19661 45875
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" "$(e2e_mixer_for_server 45875)"

  local x
  for x in 30 96 2 49 30; do
    e2e_click "$SLIDER_WINDOW" "$x" 7
    e2e_wait_sink_volume 3 "$(e2e_sink_for_offset "$x")"
    e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset "$x")"
  done
  # The track's corners count; just past them nothing is set.
  e2e_click "$SLIDER_WINDOW" 96 13
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 96)"
  e2e_click "$SLIDER_WINDOW" 30 2
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 30)"
  e2e_click "$SLIDER_WINDOW" 50 1
  e2e_click "$SLIDER_WINDOW" 1 7
  e2e_holds_for 1.2 "presses off the track set nothing" _sink_volume_stays "$(e2e_sink_for_offset 30)"

  # Grab the knob (left edge 30) two pixels right of its edge and drag it: the grab offset stays.
  e2e_press "$SLIDER_WINDOW" 32 6
  e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset 30)" --pressed
  e2e_pointer_to "$SLIDER_WINDOW" 62 6
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 60)"
  e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset 60)" --pressed
  # A step past the end of the track is ignored whole.
  e2e_pointer_to "$SLIDER_WINDOW" 99 6
  e2e_holds_for 1 "a step past the track's end sets nothing" \
    _sink_volume_stays "$(e2e_sink_for_offset 60)"
  # The timer rests while the knob is held: an external change does not move it.
  e2e_set_sink_volume 13107
  e2e_holds_for "$TICK_WAIT" "the held knob stays" _face_stays "$SLIDER_WINDOW" \
    "$(e2e_volume_for_offset 60)" --pressed
  e2e_pointer_to "$SLIDER_WINDOW" 40 6
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 38)"
  e2e_release
  e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset 38)"
  # After the release the timer runs again and follows the server.
  e2e_set_sink_volume 13107
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" "$(e2e_mixer_for_server 13107)"
}

# The slider writes back the mute state that it read last, not the server's present one. (A
# click before the next tick writes back the same way; the simulated sessions show it, since
# here a change made while the knob is held may reach the slider only after the release, when
# it is followed at once.)
case_mute_written_back() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_set_sink_mute 1
  e2e_folder
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 65535

  # Ticks have read "muted". Hold the knob (the timer rests) and drag a step, whose volume shows
  # that the hold has begun; unmute elsewhere and drag again: muted again.
  e2e_press "$SLIDER_WINDOW" 97 6
  e2e_pointer_to "$SLIDER_WINDOW" 85 6
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 84)"
  e2e_set_sink_mute 0
  [ "$(e2e_sink_mute)" = no ] || e2e_fail "pactl did not unmute the sink"
  e2e_pointer_to "$SLIDER_WINDOW" 70 6
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 69)"
  # The volume is written first, the mute after it.
  e2e_poll 3 _sink_mute_is yes || e2e_fail "a drag step did not write back the mute it read"
  e2e_release
}

# orientation=1: a 14x100 slider; a click at client y sets the volume of offset 95 - y.
case_vertical() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x300
  e2e_folder $'[plugin]\norientation=1\n'
  E2E_SLIDER_SIZE=14x100
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 65535
  e2e_set_sink_volume 32768
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 32768

  local y
  for y in 30 93 0 47; do
    e2e_click "$SLIDER_WINDOW" 7 "$y"
    e2e_wait_sink_volume 3 "$(e2e_sink_for_offset $((95 - y)))"
    e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset $((95 - y)))"
  done
  # Beside the track (x past 2 + 11) nothing is set.
  e2e_click "$SLIDER_WINDOW" 1 60
  e2e_holds_for 1.2 "a press beside the track sets nothing" \
    _sink_volume_stays "$(e2e_sink_for_offset 48)"
  # Drag: the knob's top is at 47; grab it 2 rows down and move 20 rows down.
  e2e_press "$SLIDER_WINDOW" 7 49
  e2e_pointer_to "$SLIDER_WINDOW" 7 69
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 28)"
  e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset 28)" --pressed
  e2e_release
  e2e_wait_face 3 "$SLIDER_WINDOW" "$(e2e_volume_for_offset 28)"
}

# alignf=12 measures xf, yf from the right and bottom screen edges; a close request saves the
# place the window then has, measured the same way, and keeps the file's other lines.
case_anchored_close() {
  e2e_begin
  e2e_start_host --at 0,0 --size 1024x768
  e2e_folder $'; quenbrel settings\n[plugin]\nalignf=12\nxf=30\nyf=20\nsx1=2\n[other]\nkey=kept\n'
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  _assert_docked
  # The tick sizes the window first and then places it.
  e2e_poll 3 _slider_at 894 734 || true
  e2e_preview 65535
  [ "window $GEOM_RX $GEOM_RY 100 14" = "$(cut -d' ' -f1-5 <<<"$PREVIEW_BOUNDS")" ] ||
    e2e_fail "the slider stands at $GEOM_RX,$GEOM_RY, quenbrel-preview says $PREVIEW_BOUNDS"
  [ "$GEOM_RX,$GEOM_RY" = 894,734 ] || e2e_fail "the slider stands at $GEOM_RX,$GEOM_RY, not 894,734"
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 65535

  # A press on the face off the track moves the window: 50 left, 30 up.
  e2e_press "$SLIDER_WINDOW" 1 1
  _e2e_bounded xdotool mousemove --sync $((894 + 1 - 50)) $((734 + 1 - 30))
  e2e_release
  e2e_wait_until 3 "the window follows the pointer" _slider_at 844 704
  e2e_holds_for 1.5 "a tick leaves the moved window where it is" _slider_at 844 704

  _e2e_bounded "$QUENBREL_SEND_CLOSE" "$SLIDER_WINDOW" || e2e_fail "could not send the close request"
  e2e_wait_exit "$SLIDER_PID" 5
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT after a close request"
  [ "$(e2e_ini_value xf),$(e2e_ini_value yf)" = 80,50 ] ||
    e2e_fail "saved xf,yf $(e2e_ini_value xf),$(e2e_ini_value yf), not 80,50 (1024-100-844, 768-14-704)"
  local line
  for line in '; quenbrel settings' '[plugin]' 'alignf=12' 'sx1=2' '[other]' 'key=kept'; do
    grep -qxF -- "$line" "$SLIDER_DIR/quenbrel.ini" || e2e_fail "the save lost the line \"$line\""
  done
}

# alignf 0: the window moved by a press on its face is saved where it stands when SIGTERM ends
# the program; the volume is not touched by the move.
case_move_sigterm() {
  e2e_begin
  e2e_start_host --at 0,0 --size 1024x768
  e2e_folder $'[plugin]\nxf=40\nyf=40\n'
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_set_sink_volume 32768
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 32768

  e2e_press "$SLIDER_WINDOW" 98 1
  _e2e_bounded xdotool mousemove --sync $((40 + 98 + 150)) $((40 + 1 + 100))
  e2e_release
  e2e_wait_until 3 "the window follows the pointer" _slider_at 190 140
  e2e_holds_for 1.5 "the move keeps the volume" _sink_volume_stays "32768 32768"

  kill -TERM "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT on SIGTERM"
  [ "$(e2e_ini_value xf),$(e2e_ini_value yf)" = 190,140 ] ||
    e2e_fail "saved xf,yf $(e2e_ini_value xf),$(e2e_ini_value yf), not 190,140"
}

# _seen_part_is VOLUME WIDTH: the wide slider, which stands at -2,40 in the host at 0,50 (the least
# move that shows its track's start), shows in the screen's first WIDTH columns what
# quenbrel-preview draws there for that volume.
_seen_part_is() {
  local expected="$E2E_WORK/expected-$1-$2.png"
  [ -f "$E2E_WORK/preview-$1.bmp" ] || e2e_preview "$1"
  [ -f "$expected" ] ||
    _e2e_bounded convert "$E2E_WORK/preview-$1.bmp" -crop "${2}x32+2+0" +repage "png:$expected"
  desktop_window_shows "${2}x32+0+90" "$expected" "$E2E_WORK/shot.png"
}

# A slider wider than its host shows only in the host's client area; a change there composes only
# that part, and once the host grows the part that comes into view shows the volume of now, not
# that of when it was last seen.
case_wide_revealed() {
  e2e_begin
  e2e_start_host --at 0,50 --size 400x120
  e2e_folder $'[plugin]\nsx2=1993\n'
  _e2e_bounded convert -size 2000x64 xc:'#d2d2d2' -fill '#65ddff' -draw 'rectangle 0,32 1999,63' \
    BMP3:"$SLIDER_DIR/quenbrel_back.bmp"
  E2E_SLIDER_SIZE=2000x32
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_wait_until 3 "the slider stands at -2,40 in the host" _slider_at -2 40
  # The sink starts at 100 %: the whole track is filled. At 0 the knob stands in view at the
  # track's start, and the track beyond the host's edge changes out of view.
  e2e_wait_until "$TICK_WAIT" "the slider shows 100 % in the host" _seen_part_is 65535 400
  e2e_set_sink_volume 0
  e2e_wait_until "$TICK_WAIT" "the slider shows 0 % in the host" _seen_part_is 0 400
  _e2e_bounded xdotool windowsize "$HOST_WINDOW" 1024 120
  e2e_wait_until 3 "the part that came into view shows 0 % too" _seen_part_is 0 1024
  e2e_holds_for 1.2 "it keeps showing it" _seen_part_is 0 1024
  cp "$E2E_WORK/shot.png" "$E2E_WORK/revealed.png"
}

e2e_main "$@"

#!/usr/bin/env bash
# The slider program under a real window manager, openbox, on a private X server and sound
# server:
#
#   bash cases.sh CASE   (CASE: one of the names below, without "case_")
#
# What a user sees of the free-standing slider's window through the manager (read back with
# xprop and wmctrl), the moves the manager makes, and the mouse wheel (read back with pactl).
# With the built-in skin and the default settings the window is 100x14 at 40,40.

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

TICK_WAIT=2.5
WM_PID=""

_wm_require() {
  local tool
  for tool in openbox xprop wmctrl; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (scripts/install-packages)"
  done
}

_wm_running() {
  _e2e_bounded xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# openbox with its stock configuration, nothing of the user's (HOME is the case's own).
_wm_start() {
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  openbox --sm-disable </dev/null >"$E2E_WORK/openbox.log" 2>&1 &
  WM_PID=$!
  e2e_own "$WM_PID"
  e2e_wait_until 10 "openbox manages the screen" _wm_running
}

# The free-standing slider: the message at start is answered, then the first tick lays it out.
_wm_start_free_standing() {
  e2e_start_slider
  e2e_wait_until 10 "the message box \"Orvandel Desktop not found!\" is shown" e2e_one_box_shown
  local box
  box=$(e2e_message_boxes)
  e2e_geometry "$box"
  # Its OK button sits centred at its foot; a click there answers it whatever has the focus.
  _e2e_bounded xdotool key --window "$box" Return 2>/dev/null || true
  e2e_poll 2 e2e_no_box || { _e2e_bounded xdotool windowactivate --sync "$box" key Return || true; }
  e2e_wait_until 5 "the message box is answered" e2e_no_box
  e2e_wait_slider_laid_out 5
}

# xprop's value of PROPERTY on the slider's window (everything after " = " or ":").
_prop() {
  _e2e_bounded xprop -id "$SLIDER_WINDOW" "$1" 2>/dev/null
}

# The window's place on the screen: it has no decorations, so the frame's place is its own.
_slider_on_screen_at() { e2e_geometry "$SLIDER_WINDOW" && [ "$GEOM_X,$GEOM_Y" = "$1,$2" ]; }

_slider_size_is() { e2e_geometry "$SLIDER_WINDOW" && [ "${GEOM_W}x${GEOM_H}" = "$1" ]; }

case_hints_and_maximize() {
  e2e_begin
  _wm_require
  _wm_start
  e2e_folder
  _wm_start_free_standing

  local class machine type hints state actions
  class=$(_prop WM_CLASS)
  [[ $class == *'= "quenbrel", "TForm1"' ]] || e2e_fail "WM_CLASS is: $class"
  machine=$(_prop WM_CLIENT_MACHINE)
  [[ $machine == *"= \"$(hostname)\"" ]] || e2e_fail "WM_CLIENT_MACHINE is: $machine"
  type=$(_prop _NET_WM_WINDOW_TYPE)
  [[ $type == *'= _NET_WM_WINDOW_TYPE_UTILITY' ]] || e2e_fail "_NET_WM_WINDOW_TYPE is: $type"
  hints=$(_prop WM_NORMAL_HINTS)
  grep -q 'program specified minimum size: 100 by 14' <<<"$hints" &&
    grep -q 'program specified maximum size: 100 by 14' <<<"$hints" ||
    e2e_fail "the size is not fixed at 100x14: $hints"
  # Free-standing: a taskbar entry, but no place in a pager.
  state=$(_prop _NET_WM_STATE)
  grep -q '_NET_WM_STATE_SKIP_PAGER' <<<"$state" || e2e_fail "not skipped by pagers: $state"
  ! grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$state" || e2e_fail "no taskbar entry: $state"
  # The manager offers neither resizing nor maximizing.
  actions=$(_prop _NET_WM_ALLOWED_ACTIONS)
  grep -q '_NET_WM_ACTION_MOVE' <<<"$actions" || e2e_fail "the manager does not offer a move: $actions"
  if grep -Eq '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$actions"; then
    e2e_fail "the manager offers to maximize or resize: $actions"
  fi

  # A maximize request changes nothing: the same size, place and face.
  e2e_set_sink_volume 32768
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 32768
  _e2e_bounded wmctrl -i -r "$SLIDER_WINDOW" -b add,maximized_vert,maximized_horz ||
    e2e_fail "wmctrl could not send the request"
  e2e_holds_for 1.5 "the window keeps its size and place" eval \
    '_slider_size_is 100x14 && _slider_on_screen_at 40 40'
  e2e_face_is "$SLIDER_WINDOW" 32768 ||
    e2e_fail "after the maximize request the window no longer shows the slider ($E2E_DIFFERENCES pixels differ)"
  state=$(_prop _NET_WM_STATE)
  ! grep -q 'MAXIMIZED' <<<"$state" || e2e_fail "the manager maximized it: $state"
}

# A move by the manager is where the window is: a later drag of its own face goes on from
# there, and the exit saves it.
case_moves_are_learnt() {
  e2e_begin
  _wm_require
  _wm_start
  e2e_folder $'[plugin]\nxf=40\nyf=40\n'
  _wm_start_free_standing

  _e2e_bounded wmctrl -i -r "$SLIDER_WINDOW" -e 0,300,200,-1,-1 || e2e_fail "wmctrl could not move it"
  e2e_wait_until 3 "the manager moves the window to 300,200" _slider_on_screen_at 300 200

  # A second move by the manager (the same way as an Alt+drag, which moves the frame and
  # reports each step, but not at the mercy of the input's timing).
  _e2e_bounded wmctrl -i -r "$SLIDER_WINDOW" -e 0,350,230,-1,-1 || e2e_fail "wmctrl could not move it"
  e2e_wait_until 3 "the manager moves the window to 350,230" _slider_on_screen_at 350 230

  # The slider's own edge (client 98,1 is off the track) carries it on from where it stands.
  e2e_press "$SLIDER_WINDOW" 98 1
  _e2e_bounded xdotool mousemove --sync $((350 + 98 + 20)) $((230 + 1 + 10))
  e2e_release
  e2e_wait_until 3 "its own drag moves it on to 370,240" _slider_on_screen_at 370 240

  # One more move by the manager, the last before the end.
  _e2e_bounded wmctrl -i -r "$SLIDER_WINDOW" -e 0,500,400,-1,-1 || e2e_fail "wmctrl could not move it"
  e2e_wait_until 3 "the manager moves the window to 500,400" _slider_on_screen_at 500 400
  e2e_holds_for 1.2 "the window stays where the manager put it" _slider_on_screen_at 500 400

  "$QUENBREL_SEND_CLOSE" "$SLIDER_WINDOW" || e2e_fail "could not send the close request"
  e2e_wait_exit "$SLIDER_PID" 5
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT"
  [ "$(e2e_ini_value xf),$(e2e_ini_value yf)" = 500,400 ] ||
    e2e_fail "saved xf,yf $(e2e_ini_value xf),$(e2e_ini_value yf), not 500,400"
}

# The wheel over the slider, docked in the host, sets both channels a twentieth per notch.
case_wheel() {
  e2e_begin
  _wm_require
  _wm_start
  e2e_start_host --at 0,0 --size 1024x768
  e2e_folder
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_set_sink_volume 32768
  e2e_wait_face "$TICK_WAIT" "$SLIDER_WINDOW" 32768

  local volume step server
  e2e_pointer_to "$SLIDER_WINDOW" 20 7  # on the track, off the knob
  for step in "4 up 36045" "4 up 39322" "5 down 36045" "7 right 39322" "6 left 36045"; do
    read -r button way volume <<<"$step"
    _e2e_bounded xdotool click "$button"
    server=$(e2e_server_for_mixer "$volume")
    e2e_wait_sink_volume 3 "$server $server"
    # The knob is already there; the next tick reads the value back and keeps it.
    e2e_wait_face 3 "$SLIDER_WINDOW" "$volume"
    e2e_log "wheel $way: volume $volume"
  done
  # Clamped at full volume: eleven notches up from 36045.
  _e2e_bounded xdotool click --repeat 11 --delay 20 4
  e2e_wait_sink_volume 3 "$(e2e_server_for_mixer 65535) $(e2e_server_for_mixer 65535)"
  e2e_wait_face 3 "$SLIDER_WINDOW" 65535
}

e2e_main "$@"

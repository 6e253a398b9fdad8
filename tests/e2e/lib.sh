#!/usr/bin/env bash
# The end-to-end cases' common ground: a private X server and sound server per case, the demo
# host, a fresh folder holding a copy of the slider and its settings, the pointer, the sink's
# volume, and pictures of the window compared with quenbrel-preview's.
#
# Everything a case starts is recorded by pid and ended in the EXIT trap, also when a check fails
# or the case is stopped by a signal. Every wait polls against a deadline; the whole case also
# has one (E2E_TIME_LIMIT seconds, default 80), so it ends by itself before ctest's timeout.
#
# The programs come from the environment: QUENBREL, QUENBREL_DEMO_HOST, QUENBREL_PREVIEW,
# QUENBREL_SEND_CLOSE (ctest sets them); E2E_KEEP=1 keeps the case's folder for a look.
#
# A group's script defines its cases as functions case_NAME and ends with `e2e_main "$@"`:
# `script NAME` runs one case, `script --list` prints the names, one a line, from which
# tests/e2e/CMakeLists.txt registers a test per case.

set -euo pipefail

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_SCRIPT_LIB=${E2E_SCRIPT_LIB:-$E2E_LIB_DIR/../../scripts/lib}
# shellcheck source=../../scripts/lib/x-server.sh
source "$E2E_SCRIPT_LIB/x-server.sh"
# shellcheck source=../../scripts/lib/pulse-server.sh
source "$E2E_SCRIPT_LIB/pulse-server.sh"
# shellcheck source=../../scripts/lib/desktop-checks.sh
source "$E2E_SCRIPT_LIB/desktop-checks.sh"
# Every wait also keeps to the case's own deadline.
# shellcheck disable=SC2034  # read by desktop_poll
DESKTOP_POLL_EACH=_e2e_check_deadline

E2E_SKIP=77  # ctest's SKIP_RETURN_CODE for these cases
E2E_SCREEN=1024x768
E2E_WORK=""
E2E_PIDS=()         # started here, ended in reverse order by e2e_end
E2E_X_PID=""
E2E_PULSE_PID=""
E2E_DEADLINE=0
E2E_FAILED=""
SLIDER_PID=""
SLIDER_DIR=""
HOST_PID=""
HOST_WINDOW=""
SLIDER_WINDOW=""
PREVIEW_FILE=""
PREVIEW_BOUNDS=""
E2E_DIFFERENCES=""
E2E_EXIT=""
GEOM_X="" GEOM_Y="" GEOM_RX="" GEOM_RY="" GEOM_W="" GEOM_H="" GEOM_MAP="" GEOM_PARENT=""

# --- Outcome -----------------------------------------------------------------------------------

# A tool call that cannot hang the case: a server that stops answering makes it fail instead.
_e2e_bounded() { timeout 10 "$@"; }

e2e_log() { echo "[$(date +%T.%N | cut -c1-12)] $*" >&2; }

e2e_fail() {
  E2E_FAILED=1
  echo "FAIL: $*" >&2
  exit 1
}

e2e_skip() {
  echo "SKIP: $*" >&2
  exit "$E2E_SKIP"
}

_e2e_forget_pid() {
  local pid=$1 kept=() p
  for p in "${E2E_PIDS[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  E2E_PIDS=("${kept[@]}")
}

e2e_end() {
  local status=$? i file
  in_main_shell || return 0
  trap - EXIT
  set +e
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do process_end "${E2E_PIDS[i]}"; done
  [ -n "$E2E_PULSE_PID" ] && pulse_server_stop "$E2E_PULSE_PID" >/dev/null 2>&1
  [ -n "$E2E_X_PID" ] && x_server_stop "$E2E_X_PID" >/dev/null 2>&1
  if [ "$status" -ne 0 ] && [ "$status" -ne "$E2E_SKIP" ] && [ -n "$E2E_WORK" ]; then
    [ -n "$E2E_FAILED" ] || echo "FAIL: the case stopped (status $status)" >&2
    for file in "$E2E_WORK"/*.log "$E2E_WORK"/pulse/server.log "$E2E_WORK"/app/quenbrel.ini; do
      [ -s "$file" ] || continue
      echo "--- $file" >&2
      tail -n 40 "$file" >&2
    done
  fi
  if [ -n "$E2E_WORK" ]; then
    if [ "${E2E_KEEP:-0}" = 1 ]; then
      echo "kept: $E2E_WORK" >&2
    else
      rm -rf -- "$E2E_WORK"
    fi
  fi
  exit "$status"
}

# --- Waiting -----------------------------------------------------------------------------------

_e2e_check_deadline() {
  ((SECONDS < E2E_DEADLINE)) || e2e_fail "the case ran out of its ${E2E_TIME_LIMIT:-80} s"
}

# Nanoseconds in SECONDS (which may have a fraction).
_e2e_ns() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1e9 }'; }

# e2e_poll SECONDS COMMAND...: polls COMMAND until it succeeds (status 0) or the time is up (1).
e2e_poll() { desktop_poll "$@"; }

# e2e_wait_until SECONDS WHAT COMMAND...: as e2e_poll, and fails naming WHAT.
e2e_wait_until() {
  local limit=$1 what=$2
  shift 2
  e2e_poll "$limit" "$@" || e2e_fail "not within ${limit} s: $what"
}

# e2e_holds_for SECONDS WHAT COMMAND...: COMMAND keeps succeeding for that long.
e2e_holds_for() {
  local limit=$1 what=$2 end
  shift 2
  end=$(($(date +%s%N) + $(_e2e_ns "$limit")))
  while (($(date +%s%N) < end)); do
    "$@" || e2e_fail "stopped holding: $what"
    _e2e_check_deadline
    sleep 0.1
  done
}

# --- Servers, host, slider ---------------------------------------------------------------------

_e2e_require() {
  local tool
  for tool in Xvfb pulseaudio pactl xdotool xwininfo import compare timeout; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (scripts/install-packages)"
  done
  for tool in QUENBREL QUENBREL_DEMO_HOST QUENBREL_PREVIEW QUENBREL_SEND_CLOSE; do
    [ -x "${!tool:-}" ] || e2e_skip "$tool does not name a program (\"${!tool:-}\")"
  done
}

# e2e_own PID: a process this case started (`cmd & e2e_own $!`), ended with the case.
e2e_own() {
  process_track "$1"
  E2E_PIDS+=("$1")
}

# Starts the case: its folder, an X server of E2E_SCREEN and a sound server with a null sink.
e2e_begin() {
  _e2e_require
  E2E_DEADLINE=$((SECONDS + ${E2E_TIME_LIMIT:-80}))
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-e2e.XXXXXX")
  trap e2e_end EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  x_server_start "$E2E_SCREEN" "$E2E_WORK/x" >/dev/null || e2e_fail "Xvfb did not start"
  E2E_X_PID=$X_SERVER_PID
  pulse_server_start "$E2E_WORK/pulse" >/dev/null || e2e_fail "PulseAudio did not start"
  E2E_PULSE_PID=$PULSE_SERVER_PID
  # The slider's pulse client must not touch anything of the user's session.
  export HOME="$E2E_WORK/home" XDG_RUNTIME_DIR="$E2E_WORK/pulse/runtime"
  mkdir -p "$HOME"
  e2e_log "display $DISPLAY, sound server $PULSE_SERVER"
}

# e2e_start_host [--size WxH] [--at X,Y]: the demo host; HOST_WINDOW is its X window.
e2e_start_host() {
  "$QUENBREL_DEMO_HOST" "$@" </dev/null >"$E2E_WORK/host.log" 2>&1 &
  HOST_PID=$!
  e2e_own "$HOST_PID"
  e2e_wait_until 10 "the demo host's window is shown" _e2e_host_shown
}

_e2e_host_shown() {
  HOST_WINDOW=$(e2e_find_windows Orvandel TForm1 | head -n 1)
  [ -n "$HOST_WINDOW" ] && e2e_geometry "$HOST_WINDOW" && [ "$GEOM_MAP" = IsViewable ]
}

# e2e_folder [INI_TEXT]: a fresh folder with a copy of the slider (it reads its settings and skins
# from its own executable's folder) and, where given, its quenbrel.ini.
e2e_folder() {
  SLIDER_DIR="$E2E_WORK/app"
  mkdir -p "$SLIDER_DIR"
  cp -- "$QUENBREL" "$SLIDER_DIR/quenbrel"
  if [ $# -gt 0 ]; then printf '%s' "$1" >"$SLIDER_DIR/quenbrel.ini"; fi
}

e2e_start_slider() {
  (cd "$SLIDER_DIR" && exec ./quenbrel "$@") </dev/null >"$E2E_WORK/slider.log" 2>&1 &
  SLIDER_PID=$!
  e2e_own "$SLIDER_PID"
}

# e2e_wait_exit PID SECONDS: waits (bounded) for a process of ours to end; E2E_EXIT is its status.
e2e_wait_exit() {
  local pid=$1
  e2e_wait_until "$2" "process $pid ends" _e2e_gone "$pid"
  E2E_EXIT=0
  wait "$pid" || E2E_EXIT=$?
  _e2e_forget_pid "$pid"
}

_e2e_gone() { ! process_alive "$1"; }

# --- Windows -----------------------------------------------------------------------------------

# e2e_find_windows TITLE CLASS: the ids of every window (at any depth) with that title and class.
e2e_find_windows() { desktop_find_windows "$@"; }

# The slider's window: title "quenbrel", class "TForm1".
e2e_slider_window() { e2e_find_windows quenbrel TForm1 | head -n 1; }

# The message boxes the slider shows: title "quenbrel", class "quenbrel-message".
e2e_message_boxes() { e2e_find_windows quenbrel quenbrel-message; }

# Exactly one message box, and it is shown.
e2e_one_box_shown() {
  local boxes
  boxes=$(e2e_message_boxes)
  [ "$(wc -w <<<"$boxes")" -eq 1 ] && e2e_geometry "$boxes" && [ "$GEOM_MAP" = IsViewable ]
}

e2e_no_box() { [ -z "$(e2e_message_boxes)" ]; }

# e2e_geometry WINDOW: GEOM_X GEOM_Y (on the screen), GEOM_RX GEOM_RY (in its parent), GEOM_W,
# GEOM_H, GEOM_MAP (IsViewable, IsUnMapped, IsUnviewable) and GEOM_PARENT.
e2e_geometry() {
  local info
  info=$(_e2e_bounded xwininfo -id "$1" -stats -children 2>/dev/null) || return 1
  GEOM_X=$(awk -F: '/Absolute upper-left X/ {print $2 + 0}' <<<"$info")
  GEOM_Y=$(awk -F: '/Absolute upper-left Y/ {print $2 + 0}' <<<"$info")
  GEOM_RX=$(awk -F: '/Relative upper-left X/ {print $2 + 0}' <<<"$info")
  GEOM_RY=$(awk -F: '/Relative upper-left Y/ {print $2 + 0}' <<<"$info")
  GEOM_W=$(awk -F: '/^ *Width:/ {print $2 + 0}' <<<"$info")
  GEOM_H=$(awk -F: '/^ *Height:/ {print $2 + 0}' <<<"$info")
  GEOM_MAP=$(awk '/Map State:/ {print $3}' <<<"$info")
  GEOM_PARENT=$(awk '/Parent window id:/ {print $4}' <<<"$info")
  [ -n "$GEOM_W" ] && [ -n "$GEOM_PARENT" ]
}

e2e_root_window() { _e2e_bounded xwininfo -root 2>/dev/null | awk '/Window id:/ {print $4; exit}'; }

# Same X window, whatever the spelling (0x400002, 0x0400002).
e2e_same_window() { [ $(($1)) -eq $(($2)) ]; }

# e2e_wait_slider_laid_out SECONDS: waits for the slider's window to be shown with WIDTHxHEIGHT
# (E2E_SLIDER_SIZE, default 100x14: the first tick's layout); SLIDER_WINDOW is its id.
e2e_wait_slider_laid_out() {
  e2e_wait_until "$1" "the slider is shown at ${E2E_SLIDER_SIZE:-100x14}" _e2e_slider_laid_out
}

_e2e_slider_laid_out() {
  SLIDER_WINDOW=$(e2e_slider_window)
  [ -n "$SLIDER_WINDOW" ] && e2e_geometry "$SLIDER_WINDOW" && [ "$GEOM_MAP" = IsViewable ] &&
    [ "${GEOM_W}x${GEOM_H}" = "${E2E_SLIDER_SIZE:-100x14}" ]
}

# --- Pictures ----------------------------------------------------------------------------------

# e2e_preview VOLUME [--pressed]: quenbrel-preview's picture of the slider's folder at VOLUME into
# PREVIEW_FILE; PREVIEW_BOUNDS holds what it prints ("window L T W H knob L T W H").
e2e_preview() {
  PREVIEW_FILE="$E2E_WORK/preview-$1${2:+-pressed}.bmp"
  PREVIEW_BOUNDS=$("$QUENBREL_PREVIEW" --dir "$SLIDER_DIR" --screen "$E2E_SCREEN" --volume "$1" \
    ${2:+"$2"} "$PREVIEW_FILE") || e2e_fail "quenbrel-preview --volume $1 failed"
}

# e2e_shot WINDOW FILE: what the screen shows of the window's rectangle, as a PNG.
e2e_shot() {
  e2e_geometry "$1" || return 1
  _e2e_bounded import -window root -crop "${GEOM_W}x${GEOM_H}+${GEOM_X}+${GEOM_Y}" +repage "png:$2" 2>/dev/null
}

# e2e_face_is WINDOW VOLUME [--pressed]: the window shows, pixel for pixel, what quenbrel-preview
# draws for that volume. E2E_DIFFERENCES holds the count of differing pixels.
e2e_face_is() {
  local window=$1 volume=$2 pressed=${3:-} shot="$E2E_WORK/shot.png"
  [ -f "$E2E_WORK/preview-$volume${pressed:+-pressed}.bmp" ] || e2e_preview "$volume" $pressed
  PREVIEW_FILE="$E2E_WORK/preview-$volume${pressed:+-pressed}.bmp"
  e2e_geometry "$window" || return 1
  local status=0
  desktop_window_shows "${GEOM_W}x${GEOM_H}+${GEOM_X}+${GEOM_Y}" "$PREVIEW_FILE" "$shot" || status=1
  E2E_DIFFERENCES=$DESKTOP_DIFFERENCES
  return "$status"
}

# e2e_wait_face SECONDS WINDOW VOLUME [--pressed]: the window comes to show that picture.
e2e_wait_face() {
  local limit=$1
  shift
  if ! e2e_poll "$limit" e2e_face_is "$@"; then
    cp "$E2E_WORK/shot.png" "$E2E_WORK/last-shot.png" 2>/dev/null || true
    e2e_fail "the window does not show quenbrel-preview's picture for volume $2${3:+ ($3)} within" \
      "$limit s (last: $E2E_DIFFERENCES differing pixels; preview: $PREVIEW_BOUNDS; window:" \
      "${GEOM_W}x${GEOM_H}+${GEOM_X}+${GEOM_Y})"
  fi
}

# --- Pointer -----------------------------------------------------------------------------------

# e2e_pointer_to WINDOW X Y: the pointer to the window's client point (X, Y).
e2e_pointer_to() {
  e2e_geometry "$1" || e2e_fail "window $1 is gone"
  _e2e_bounded xdotool mousemove --sync $((GEOM_X + $2)) $((GEOM_Y + $3))
}

e2e_click() {
  e2e_pointer_to "$@"
  _e2e_bounded xdotool click 1
}

e2e_press() {
  e2e_pointer_to "$@"
  _e2e_bounded xdotool mousedown 1
}

e2e_release() { _e2e_bounded xdotool mouseup 1; }

# --- Sound server ------------------------------------------------------------------------------

# The default sink's two channel volumes, "LEFT RIGHT", as the server's raw values.
e2e_sink_volume() {
  _e2e_bounded pactl get-sink-volume @DEFAULT_SINK@ |
    sed -n -e 's/.*front-left: *\([0-9]*\) .*front-right: *\([0-9]*\) .*/\1 \2/p' | head -n 1
}

e2e_sink_mute() { _e2e_bounded pactl get-sink-mute @DEFAULT_SINK@ | awk '{print $2}'; }

e2e_set_sink_volume() { _e2e_bounded pactl set-sink-volume @DEFAULT_SINK@ "$@"; }

e2e_set_sink_mute() { _e2e_bounded pactl set-sink-mute @DEFAULT_SINK@ "$1"; }

_e2e_sink_volume_is() { [ "$(e2e_sink_volume)" = "$1" ]; }

# e2e_wait_sink_volume SECONDS "LEFT RIGHT"
e2e_wait_sink_volume() {
  e2e_poll "$1" _e2e_sink_volume_is "$2" ||
    e2e_fail "the sink's volume is \"$(e2e_sink_volume)\", not \"$2\", after $1 s"
}

# --- The slider's arithmetic, restated for the checks ------------------------------------------

# The server's raw volume for a mixer value: v * 65536 / 65535, to the nearest integer.
e2e_server_for_mixer() { echo $((($1 * 65536 + 32767) / 65535)); }

# A mixer value for a raw server volume below 100 %: s * 65535 / 65536, a half to the even one.
e2e_mixer_for_server() { desktop_mixer_for_server "$1"; }

# e2e_volume_for_offset U [SX1 SX2]: (U - sx1) * 65535 / (sx2 - sx1), nearest, a half to even.
e2e_volume_for_offset() {
  local u=$1 sx1=${2:-2} sx2=${3:-96} n d q r
  n=$(((u - sx1) * 65535))
  d=$((sx2 - sx1))
  q=$((n / d))
  r=$((n % d))
  if ((2 * r > d || (2 * r == d && q % 2 == 1))); then q=$((q + 1)); fi
  echo "$q"
}

# The raw server volume, both channels, that a press at track offset U sets.
e2e_sink_for_offset() {
  local v
  v=$(e2e_server_for_mixer "$(e2e_volume_for_offset "$@")")
  echo "$v $v"
}

# e2e_ini_value KEY: the value of KEY in the slider's quenbrel.ini.
e2e_ini_value() {
  sed -n -e "s/^$1=\(.*\)$/\1/p" "$SLIDER_DIR/quenbrel.ini" | tr -d '\r' | head -n 1
}

# Runs the case named by the one argument, or lists the cases with --list.
e2e_main() {
  local cases
  cases=$(declare -F | awk '$3 ~ /^case_/ {sub("^case_", "", $3); print $3}')
  if [ "${1:-}" = --list ] && [ $# -eq 1 ]; then
    echo "$cases"
    exit 0
  fi
  if [ $# -ne 1 ] || ! declare -F "case_$1" >/dev/null; then
    echo "usage: $0 CASE|--list   (CASE: $(echo $cases))" >&2
    exit 2
  fi
  "case_$1"
}

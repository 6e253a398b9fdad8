#!/usr/bin/env bash
# End-to-end cases of the slider program's end, on a private X server and sound server:
#
#   bash exit_cases.sh CASE      (CASE: one of the names below, without "case_")
#
# How the program ends when its world goes (the host's window, the X server), when it is told to
# (SIGTERM in the middle of a drag, SIGHUP), when its save at exit cannot be done (a read-only folder, a
# full disk) and when it is killed during that save. Each case checks the exit status, the
# settings file byte for byte, and that no temporary file is left beside it.
#
# The settings files start with hexadecimal offsets ($28 and 0x28, both 40): a save writes them
# back as decimal text, so the file tells whether the save was done.

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

OLD_INI=$'; the slider\'s settings\n[plugin]\nxf=$28\nyf=0x28\n[other]\nkey=kept\n'
NEW_INI=$'; the slider\'s settings\n[plugin]\nxf=40\nyf=40\n[other]\nkey=kept\n'

# Where the slider keeps its settings: beside it, unless a case moves them (see below).
_settings_dir() { echo "${SETTINGS_DIR:-$SLIDER_DIR}"; }
_ini_is() { [ "$(cat "$(_settings_dir)/quenbrel.ini"; echo .)" = "$1." ]; }

_assert_ini() {
  _ini_is "$1" || e2e_fail "the settings file holds $(od -c "$(_settings_dir)/quenbrel.ini" | head -n 8)"
}

_assert_no_temporary() {
  local left
  left=$(find "$(_settings_dir)" -maxdepth 1 -name 'quenbrel.ini.tmp*' | head -n 3)
  [ -z "$left" ] || e2e_fail "temporary files are left: $left"
}

# A status of 128 + N is a death by signal N: a crash, for these cases.
_assert_no_crash() {
  [ "$E2E_EXIT" -lt 128 ] || e2e_fail "the slider died by signal $((E2E_EXIT - 128))"
  if grep -qiE 'sanitizer|runtime error|segmentation|core dumped' "$E2E_WORK/slider.log"; then
    e2e_fail "the slider's log reports a fault: $(head -n 5 "$E2E_WORK/slider.log")"
  fi
}

# An exit save that failed after a signal: no crash, status 1, the report on stderr, the file
# as it was (the argument) and no temporary left.
_assert_failed_save_reported() {
  _assert_no_crash
  [ "$E2E_EXIT" -eq 1 ] || e2e_fail "the slider ended with status $E2E_EXIT, not 1, after a failed save"
  grep -qxF "quenbrel: Unable to write to $(_settings_dir)/quenbrel.ini." "$E2E_WORK/slider.log" ||
    e2e_fail "stderr lacks the report: $(head -n 5 "$E2E_WORK/slider.log")"
  _assert_ini "$1"
  _assert_no_temporary
}

# The host's window goes while the slider is docked in it: an orderly end, the place saved.
case_host_closed() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder "$OLD_INI"
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  process_end "$HOST_PID" || e2e_fail "the demo host did not end"
  _e2e_forget_pid "$HOST_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  _assert_no_crash
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT when the host went"
  _assert_ini "$NEW_INI"
  _assert_no_temporary
}

# The X server dies under the slider: it ends by itself, non-zero, without a crash, and its
# place is still saved (the save needs no display).
case_x_server_killed() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder "$OLD_INI"
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  kill -KILL "$E2E_X_PID"
  e2e_wait_exit "$SLIDER_PID" 10
  _assert_no_crash
  [ "$E2E_EXIT" -ne 0 ] || e2e_fail "the slider ended with status 0 after losing its display"
  grep -q "connection to the X server was lost" "$E2E_WORK/slider.log" ||
    e2e_fail "the slider did not say that it lost the display"
  _assert_ini "$NEW_INI"
  _assert_no_temporary
}

# SIGTERM while the knob is held: an orderly end, the drag's volume kept, the place saved.
case_sigterm_during_drag() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder "$OLD_INI"
  e2e_start_slider
  e2e_wait_slider_laid_out 5
  e2e_set_sink_volume 0
  e2e_wait_face 2.5 "$SLIDER_WINDOW" 0
  # The knob stands at 2..6: grab it at 4 and drag it 40 pixels on.
  e2e_press "$SLIDER_WINDOW" 4 6
  e2e_pointer_to "$SLIDER_WINDOW" 44 6
  e2e_wait_sink_volume 3 "$(e2e_sink_for_offset 42)"
  kill -TERM "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  e2e_release
  _assert_no_crash
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT on SIGTERM"
  [ "$(e2e_sink_volume)" = "$(e2e_sink_for_offset 42)" ] ||
    e2e_fail "the sink's volume is $(e2e_sink_volume) after the end, not the drag's"
  _assert_ini "$NEW_INI"
  _assert_no_temporary
  # The pointer is free: another client's press reaches the host's window, and moves go on.
  e2e_pointer_to "$HOST_WINDOW" 300 100 || e2e_fail "the pointer cannot be moved after the end"
}

# Runs the slider as a user who may not write its folder: uid 65534 when the tests run as root,
# the user itself otherwise. The folder is left read-only (and the way to it open to that user).
# A slider whose folder its user cannot write keeps its settings in the user's config folder;
# here that folder is read-only too, with the settings file in it, so the exit save must fail.
_start_slider_in_read_only_folder() {
  local home="$E2E_WORK/home"
  SETTINGS_DIR="$home/.config/quenbrel"
  mkdir -p "$SETTINGS_DIR"
  mv "$SLIDER_DIR/quenbrel.ini" "$SETTINGS_DIR/quenbrel.ini"
  chmod 0555 "$SLIDER_DIR" "$SETTINGS_DIR"
  if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || e2e_skip "setpriv is not installed (util-linux)"
    chmod 0711 "$E2E_WORK"
    chown -R 65534:65534 "$home"
    (cd "$SLIDER_DIR" && HOME="$home" XDG_CONFIG_HOME="" XDG_RUNTIME_DIR="" exec setpriv \
      --reuid=65534 --regid=65534 --clear-groups ./quenbrel) </dev/null >"$E2E_WORK/slider.log" 2>&1 &
  else
    (cd "$SLIDER_DIR" && HOME="$home" XDG_CONFIG_HOME="" exec ./quenbrel) </dev/null \
      >"$E2E_WORK/slider.log" 2>&1 &
  fi
  SLIDER_PID=$!
  e2e_own "$SLIDER_PID"
}

_end_read_only() {
  chmod 0755 "$SLIDER_DIR" "$SETTINGS_DIR"
}

# A close request by the user with a read-only settings folder: the report is shown and waits
# for the user; the file stays as it was; the status says the save failed.
case_read_only_folder_close() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder "$OLD_INI"
  _start_slider_in_read_only_folder
  e2e_wait_slider_laid_out 10
  _e2e_bounded "$QUENBREL_SEND_CLOSE" "$SLIDER_WINDOW" || e2e_fail "could not send the close request"
  e2e_wait_until 5 "the box \"Unable to write to ...\" is shown" e2e_one_box_shown
  e2e_holds_for 1 "the report waits for its answer" process_alive "$SLIDER_PID"
  _e2e_bounded xdotool key Return
  e2e_wait_exit "$SLIDER_PID" 5
  _end_read_only
  _assert_no_crash
  [ "$E2E_EXIT" -eq 1 ] || e2e_fail "the slider ended with status $E2E_EXIT, not 1, after a failed save"
  _assert_ini "$OLD_INI"
  _assert_no_temporary
}

# SIGTERM (or SIGHUP) with a read-only settings folder: no box waits for anybody; the report goes
# to stderr.
_read_only_folder_signal() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder "$OLD_INI"
  _start_slider_in_read_only_folder
  e2e_wait_slider_laid_out 10
  kill -"$1" "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  _end_read_only
  _assert_failed_save_reported "$OLD_INI"
}
case_read_only_folder_sigterm() { _read_only_folder_signal TERM; }
case_read_only_folder_sighup() { _read_only_folder_signal HUP; }

# SIGHUP (the terminal that started the slider closed): an orderly end, the place saved.
case_sighup() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder "$OLD_INI"
  e2e_start_slider
  e2e_wait_slider_laid_out 10
  kill -HUP "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  _assert_no_crash
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT on SIGHUP"
  _assert_ini "$NEW_INI"
  _assert_no_temporary
}

# A full disk at exit, as a file-size limit below the settings file's size: the write fails
# cleanly (no SIGXFSZ death), the report goes to stderr, the old file stays byte for byte.
case_full_disk_sigterm() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  local padding old
  padding=$(printf '; %.0s----------------------------------------------\n' $(seq 1 60))
  old="$OLD_INI$padding"$'\n'
  e2e_folder "$old"
  (cd "$SLIDER_DIR" && ulimit -f 1 && exec ./quenbrel) </dev/null >"$E2E_WORK/slider.log" 2>&1 &
  SLIDER_PID=$!
  e2e_own "$SLIDER_PID"
  e2e_wait_slider_laid_out 5
  kill -TERM "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  _assert_failed_save_reported "$old"
}

# SIGKILL during the save at exit, again and again: the file is always the old one or the new
# one, never a mix; a later save clears the temporaries that the kills left.
case_sigkill_during_save() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  # A long file makes the save take long enough for kills to land inside it.
  local padding old_ini new_ini
  padding=$(head -c 400000 /dev/zero | tr '\0' '-' | fold -w 78 | sed -e 's/^/; /')
  old_ini="$OLD_INI$padding"$'\n'
  new_ini="$NEW_INI$padding"$'\n'
  e2e_folder "$old_ini"
  local round spins i old=0 new=0 leftovers=0 rounds=${E2E_KILL_ROUNDS:-30}
  for ((round = 0; round < rounds; round++)); do
    printf '%s' "$old_ini" >"$SLIDER_DIR/quenbrel.ini"
    e2e_start_slider
    e2e_wait_until 10 "the slider's window exists" _slider_window_exists
    # SIGTERM starts the exit; the kill follows after a growing spin of the shell (about a
    # microsecond a turn), so the rounds sweep the save from its start to its end.
    spins=$((round * round * 8))
    kill -TERM "$SLIDER_PID"
    for ((i = 0; i < spins; i++)); do :; done
    kill -KILL "$SLIDER_PID" 2>/dev/null || true
    e2e_wait_exit "$SLIDER_PID" 5
    if _ini_is "$old_ini"; then
      old=$((old + 1))
    elif _ini_is "$new_ini"; then
      new=$((new + 1))
    else
      e2e_fail "round $round (kill after $spins turns): a torn file: $(head -c 200 "$SLIDER_DIR/quenbrel.ini" | od -c | head -n 6)"
    fi
    if [ -n "$(find "$SLIDER_DIR" -maxdepth 1 -name 'quenbrel.ini.tmp*')" ]; then
      leftovers=$((leftovers + 1))
    fi
  done
  e2e_log "after $rounds kills: $old old files, $new new files, $leftovers with a temporary left"
  # One orderly end: its save removes what the killed ones left.
  printf '%s' "$old_ini" >"$SLIDER_DIR/quenbrel.ini"
  e2e_start_slider
  e2e_wait_until 10 "the slider's window exists" _slider_window_exists
  kill -TERM "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 5
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the orderly end has status $E2E_EXIT"
  _assert_ini "$new_ini"
  _assert_no_temporary
}

_slider_window_exists() { [ -n "$(e2e_slider_window)" ]; }

e2e_main "$@"

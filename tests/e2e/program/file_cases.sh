#!/usr/bin/env bash
# End-to-end cases of the files the slider reads, on a private X server and sound server:
#
#   bash file_cases.sh CASE      (CASE: one of the names below, without "case_")

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# Waits for a box other than the one answered before (BOX_SEEN), answers it with Return.
_answer_next_box() {
  e2e_wait_until 10 "$1" _a_new_box_shown
  BOX_SEEN=$(e2e_message_boxes)
  _e2e_bounded xdotool key Return
}
_a_new_box_shown() { e2e_one_box_shown && [ "$(e2e_message_boxes)" != "${BOX_SEEN:-}" ]; }

# Files that would hang or flood the start: a skin that is a FIFO without a writer, a skin that
# is a link to /dev/zero, a settings file over 1 MiB. Each skin is reported in its box and the
# built-in skin takes its place; the settings file is said once to be left as it is, and the end
# claims no failed save: status 0, the file untouched.
case_odd_files() {
  e2e_begin
  e2e_start_host --at 100,50 --size 640x160
  e2e_folder
  { printf '[plugin]\nxf=7\n;'; head -c $((1 << 20)) /dev/zero | tr '\0' '-'; printf '\n'; } \
    >"$SLIDER_DIR/quenbrel.ini"
  cp "$SLIDER_DIR/quenbrel.ini" "$E2E_WORK/quenbrel.ini.before"
  mkfifo "$SLIDER_DIR/quenbrel_back.bmp"
  ln -s /dev/zero "$SLIDER_DIR/quenbrel_slider.bmp"
  e2e_start_slider
  _answer_next_box "the box about the track skin"
  _answer_next_box "the box about the knob skin"
  e2e_wait_slider_laid_out 10  # the built-in skin's size
  _e2e_bounded "$QUENBREL_SEND_CLOSE" "$SLIDER_WINDOW" || e2e_fail "could not send the close request"
  e2e_wait_exit "$SLIDER_PID" 10
  local log="$E2E_WORK/slider.log"
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the slider ended with status $E2E_EXIT: $(head -n 5 "$log")"
  cmp -s "$SLIDER_DIR/quenbrel.ini" "$E2E_WORK/quenbrel.ini.before" || e2e_fail "the settings file changed"
  [ -p "$SLIDER_DIR/quenbrel_back.bmp" ] || e2e_fail "the FIFO is gone"
  local notice="quenbrel: $SLIDER_DIR/quenbrel.ini is larger than 1048576 bytes: its settings are not read and it is left as it is"
  [ "$(grep -cxF "$notice" "$log")" -eq 1 ] || e2e_fail "the notice is not there once: $(head -n 5 "$log")"
  grep -qF "quenbrel: the skin file $SLIDER_DIR/quenbrel_back.bmp cannot be used (Cannot open file \"$SLIDER_DIR/quenbrel_back.bmp\". It is a FIFO, not a regular file)" "$log" ||
    e2e_fail "the track skin is not named in the log: $(head -n 5 "$log")"
  grep -qF "quenbrel: the skin file $SLIDER_DIR/quenbrel_slider.bmp cannot be used (Cannot open file \"$SLIDER_DIR/quenbrel_slider.bmp\". It is a character device, not a regular file)" "$log" ||
    e2e_fail "the knob skin is not named in the log: $(head -n 5 "$log")"
  if grep -q "Unable to write" "$log"; then e2e_fail "a save that was not tried is reported"; fi
}

e2e_main "$@"

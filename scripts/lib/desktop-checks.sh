#!/usr/bin/env bash
# What a script sees of the slider on an X display and a sound server: its windows, polling for a
# state with a time limit, the mixer value of the sink's volume, and whether a window shows a
# given picture. scripts/run's demonstration and the end-to-end cases (tests/e2e/lib.sh) share it.
#
# As a library (source it):
#   desktop_find_windows TITLE CLASS   the ids of every window (at any depth) with that title and
#                                      class, one a line
#   desktop_poll SECONDS COMMAND...    runs COMMAND every 0.1 s until it succeeds (status 0) or
#                                      SECONDS (may have a fraction) are over (status 1); calls
#                                      the function named by DESKTOP_POLL_EACH, if set, each turn
#   desktop_mixer_for_server RAW       the slider's 16-bit value for a raw server volume:
#                                      RAW * 65535 / 65536, a half to the even one, 65535 from
#                                      100 % on
#   desktop_sink_right_volume          the default sink's raw volume of its right channel
#   desktop_window_shows GEOMETRY PICTURE SHOT
#                                      the screen's rectangle GEOMETRY (WxH+X+Y), saved as the
#                                      PNG SHOT, equals the picture file PICTURE pixel for pixel;
#                                      DESKTOP_DIFFERENCES holds compare's count (or its error)

DESKTOP_DIFFERENCES=""

desktop_find_windows() {
  timeout 10 xwininfo -root -tree 2>/dev/null |
    awk -v title="$1" -v class="$2" '{
      # 0x400002 "TITLE": ("INSTANCE" "CLASS")  WxH+X+Y  +X+Y
      line = $0; sub(/^ */, "", line)
      id = line; sub(/ .*/, "", id)
      rest = substr(line, length(id) + 2)
      head = "\"" title "\": (\""
      if (substr(rest, 1, length(head)) != head) next
      rest = substr(rest, length(head) + 1); sub(/^[^"]*" /, "", rest)
      tail = "\"" class "\")"
      if (substr(rest, 1, length(tail)) == tail) print id
    }'
}

desktop_poll() {
  local limit=$1 end
  shift
  end=$(($(date +%s%N) + $(awk -v s="$limit" 'BEGIN { printf "%.0f", s * 1e9 }')))
  while :; do
    if "$@"; then return 0; fi
    (($(date +%s%N) < end)) || return 1
    [ -z "${DESKTOP_POLL_EACH:-}" ] || "$DESKTOP_POLL_EACH"
    sleep 0.1
  done
}

desktop_mixer_for_server() {
  local scaled q r
  if (($1 >= 65536)); then
    echo 65535
    return
  fi
  scaled=$(($1 * 65535))
  q=$((scaled / 65536))
  r=$((scaled % 65536))
  if ((r > 32768 || (r == 32768 && q % 2 == 1))); then q=$((q + 1)); fi
  echo "$q"
}

desktop_sink_right_volume() {
  timeout 10 pactl get-sink-volume @DEFAULT_SINK@ |
    sed -n -e 's/.*front-right: *\([0-9]*\) .*/\1/p' | head -n 1
}

desktop_window_shows() {
  timeout 10 import -window root -crop "$1" +repage "png:$3" 2>/dev/null || return 1
  # compare prints the count of differing pixels; different sizes are an error.
  DESKTOP_DIFFERENCES=$(timeout 10 compare -metric AE "$3" "$2" null: 2>&1) || true
  [ "$DESKTOP_DIFFERENCES" = 0 ]
}

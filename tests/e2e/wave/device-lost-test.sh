#!/usr/bin/env bash
# quenbrel-wave when its sound server dies under it, and when it is told to end:
#
#   bash device-lost-test.sh play      the server is killed during a play: status 1, the reason
#                                      said, not a whole play
#   bash device-lost-test.sh record    the server is killed during a recording: the tool ends at
#                                      once with status 1, saying so, and the file holds what was
#                                      recorded, with right sizes
#   bash device-lost-test.sh TERM|HUP  the signal during a recording: the file is completed and
#                                      holds at least what the progress line last counted
#
# A private PulseAudio server per run (a new one after a kill); every process is tracked and
# ended by its pid; everything is written in one temporary folder, removed at the end.
set -euo pipefail
# shellcheck source=wave_lib.sh
source "$(dirname "$0")/wave_lib.sh"
case_name=${1:?usage: device-lost-test.sh play|record|TERM|HUP}
wave_begin wave-lost
tool_pid=""
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/tool.log" ] && tail -n 5 "$work/tool.log" >&2
  exit 1
}

pulse_server_start "$work/pulse" >/dev/null || fail "PulseAudio did not start"

# Starts quenbrel-wave ARGS... in the background, its stderr in tool.log.
start_tool() {
  "$QUENBREL_WAVE" "$@" 2>"$work/tool.log" &
  tool_pid=$!
  process_track "$tool_pid"
  WAVE_PIDS+=("$tool_pid")
}

# The seconds the last progress line counts ("...: 2.5 s" or "...: 2.5 of 20.0 s").
progress_seconds() {
  grep -oE ': [0-9]+\.[0-9]( of|  ?s)' "$work/tool.log" | tail -n 1 | grep -oE '[0-9]+\.[0-9]' ||
    echo 0
}

# Waits (at most 20 s) until the progress line counts at least SECONDS.
wait_progress() {
  local deadline=$((SECONDS + 20))
  until awk -v have="$(progress_seconds)" -v want="$1" 'BEGIN { exit !(have >= want) }'; do
    ((SECONDS <= deadline)) || fail "the progress line never reached $1 s"
    process_alive "$tool_pid" || fail "quenbrel-wave ended before $1 s"
    sleep 0.05
  done
}

# Waits (at most SECONDS) for the tool to end; its status in TOOL_STATUS.
wait_tool() {
  local deadline=$((SECONDS + $1))
  while process_alive "$tool_pid"; do
    ((SECONDS <= deadline)) || fail "quenbrel-wave did not end within $1 s ($(ps -o %cpu= -p "$tool_pid")% of a core)"
    sleep 0.05
  done
  TOOL_STATUS=0
  wait "$tool_pid" || TOOL_STATUS=$?
  tool_pid=""
}

kill_server() {
  kill -KILL "$PULSE_SERVER_PID"
  wait "$PULSE_SERVER_PID" 2>/dev/null || true
  PULSE_SERVER_PID=""
}

u32_at() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }

# The file's RIFF and data sizes agree with its length; its seconds of 16-bit mono 8000 Hz.
check_completed() {
  local file=$1 size
  size=$(stat -c %s "$file")
  [ "$size" -gt 44 ] || fail "$file holds no samples ($size bytes)"
  [ "$(u32_at "$file" 4)" -eq $((size - 8)) ] || fail "the RIFF size is $(u32_at "$file" 4), the file $size bytes"
  [ "$(u32_at "$file" 40)" -eq $((size - 44)) ] || fail "the data size is $(u32_at "$file" 40), the file $size bytes"
  FILE_SECONDS=$(awk -v bytes="$((size - 44))" 'BEGIN { printf "%.2f", bytes / 16000 }')
}

case "$case_name" in
  play)
    "$WAVE_TONE" generate "$work/long.wav" 441 30 8000
    start_tool play "$work/long.wav"
    wait_progress 1.0
    kill_server
    wait_tool 10
    [ "$TOOL_STATUS" -eq 1 ] || fail "a play cut short by the server ended with status $TOOL_STATUS"
    grep -qF "stopped after" "$work/tool.log" || fail "the reason was not said"
    played=$(progress_seconds)
    awk -v s="$played" 'BEGIN { exit !(s < 10) }' || fail "the progress line jumped to $played s"
    ;;
  record)
    start_tool record "$work/take.wav" --seconds 20 --format mono,16,8000
    wait_progress 1.0
    kill_server
    wait_tool 10
    [ "$TOOL_STATUS" -eq 1 ] || fail "a recording cut short by the server ended with status $TOOL_STATUS"
    grep -qF "stopped after" "$work/tool.log" || fail "the reason was not said"
    check_completed "$work/take.wav"
    awk -v s="$FILE_SECONDS" 'BEGIN { exit !(s >= 1.0 && s < 5) }' ||
      fail "the file holds $FILE_SECONDS s, not what was recorded before the kill"
    # A new server: recording works again from a new start.
    pulse_server_start "$work/pulse" >/dev/null || fail "PulseAudio did not start again"
    start_tool record "$work/again.wav" --seconds 0.5 --format mono,16,8000
    wait_tool 15
    [ "$TOOL_STATUS" -eq 0 ] || fail "a recording on the new server ended with status $TOOL_STATUS"
    ;;
  TERM | HUP)
    start_tool record "$work/take.wav" --seconds 20 --format mono,16,8000
    wait_progress 2.0
    counted=$(progress_seconds)
    kill -"$case_name" "$tool_pid"
    wait_tool 10
    [ "$TOOL_STATUS" -eq 1 ] || fail "SIG$case_name ended the recording with status $TOOL_STATUS, not 1"
    check_completed "$work/take.wav"
    awk -v s="$FILE_SECONDS" -v c="$counted" 'BEGIN { exit !(s >= c) }' ||
      fail "the file holds $FILE_SECONDS s, less than the $counted s counted before SIG$case_name"
    grep -qF "told to end" "$work/tool.log" || fail "the end was not said"
    ;;
  *)
    echo "usage: device-lost-test.sh play|record|TERM|HUP" >&2
    exit 2
    ;;
esac
echo "$case_name: $(tail -n 1 "$work/tool.log")"

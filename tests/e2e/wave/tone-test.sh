#!/usr/bin/env bash
# The tone test: a generated tone is played with quenbrel-wave into the null sink of a private
# PulseAudio server while quenbrel-wave records the sink's monitor; the recording must have
# the right RIFF sizes and hold the whole tone, at its frequency, without a gap.
#
# Needs QUENBREL_WAVE and WAVE_TONE (ctest sets them) and E2E_SCRIPT_LIB. Everything it starts
# is ended by its pid; everything it writes is in one temporary folder, removed at the end.
set -euo pipefail
# shellcheck source=wave_lib.sh
source "$(dirname "$0")/wave_lib.sh"
wave_begin tone

frequency=441
tone_seconds=10
record_seconds=13

pulse_server_start "$work/pulse" >/dev/null

"$WAVE_TONE" generate "$work/tone.wav" "$frequency" "$tone_seconds" 44100

# Wave-in devices are the sources in the order of their indices: find the sink's monitor.
monitor=$(timeout 10 pactl list short sources | awk -v name="$PULSE_SERVER_SINK.monitor" \
  '$2 == name { print NR - 1; exit }')
[ -n "$monitor" ] || { echo "FAIL: no monitor source" >&2; exit 1; }

timeout 60 "$QUENBREL_WAVE" record "$work/take.wav" --seconds "$record_seconds" \
  --format stereo,16,44100 --device "$monitor" 2>"$work/record.log" &
recorder_pid=$!
process_track "$recorder_pid"
WAVE_PIDS+=("$recorder_pid")
# The tone starts once the recorder receives sound, so none of it falls before the recording.
deadline=$((SECONDS + 20))
until grep -Eq 'recording .*: [0-9.]*[1-9][0-9.]* of' "$work/record.log"; do
  if ((SECONDS > deadline)) || ! kill -0 "$recorder_pid" 2>/dev/null; then
    cat "$work/record.log" >&2
    echo "FAIL: the recorder did not start" >&2
    exit 1
  fi
  sleep 0.1
done

timeout 60 "$QUENBREL_WAVE" play "$work/tone.wav" 2>"$work/play.log" || {
  cat "$work/play.log" >&2
  echo "FAIL: playing failed" >&2
  exit 1
}
status=0
wait "$recorder_pid" || status=$?
recorder_pid=""
if [ "$status" -ne 0 ]; then
  cat "$work/record.log" >&2
  echo "FAIL: recording failed ($status)" >&2
  exit 1
fi
tail -n 1 "$work/play.log" "$work/record.log"
"$WAVE_TONE" check "$work/take.wav" "$frequency" "$tone_seconds" "$record_seconds"

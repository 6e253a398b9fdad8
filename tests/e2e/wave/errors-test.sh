#!/usr/bin/env bash
# quenbrel-wave's refusals: a wrong command line exits with 2, a file that cannot be played or
# written with 1, each with its reason on stderr; against a private PulseAudio server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../scripts/lib/pulse-server.sh
source "${E2E_SCRIPT_LIB:-$here/../../../scripts/lib}/pulse-server.sh"
for tool in pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing" >&2; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-wave-errors.XXXXXX")
cleanup() {
  if [ -n "${PULSE_SERVER_PID:-}" ]; then pulse_server_stop "$PULSE_SERVER_PID" || true; fi
  rm -rf -- "$work"
}
trap cleanup EXIT
pulse_server_start "$work/pulse" >/dev/null

failed=0
# expect STATUS TEXT ARGS...: the exit status and a piece of stderr.
expect() {
  local want=$1 text=$2 status=0
  shift 2
  timeout 30 "$QUENBREL_WAVE" "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" "$work/err"; then
    echo "FAIL: quenbrel-wave $* gave $status (wanted $want, with \"$text\"):" >&2
    cat "$work/err" >&2
    failed=1
  fi
}

printf 'not a sound' >"$work/text.wav"
expect 2 "no command given"
expect 2 "record needs --seconds" record "$work/x.wav"
expect 2 "unknown option --loops for record" record "$work/x.wav" --seconds 1 --loops 2
expect 2 "--format takes" record "$work/x.wav" --seconds 1 --format stereo,24,44100
expect 2 "--device takes a number from 0 to 9" play "$work/text.wav" --device 10
expect 1 "not a RIFF WAVE file" play "$work/text.wav"
expect 1 "Error opening the file to play" play "$work/missing.wav"
expect 1 "Error creating the recording file" record "$work/no/such/folder.wav" --seconds 1
"$WAVE_TONE" generate "$work/tone.wav" 441 0.1 8000
expect 1 "Error opening output device: there is no such device" play "$work/tone.wav" --device 5
exit "$failed"

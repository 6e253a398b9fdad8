#!/usr/bin/env bash
# quenbrel-wave's refusals: a wrong command line exits with 2, a file that cannot be played or
# written with 1, each with its reason on stderr; a name that is taken is never recorded over
# (not through a link, and not by a start that fails), unless --force replaces a regular file;
# the usage on --help. Against a private PulseAudio server.
set -euo pipefail
# shellcheck source=wave_lib.sh
source "$(dirname "$0")/wave_lib.sh"
wave_begin wave-errors
pulse_server_start "$work/pulse" >/dev/null

failed=0
# expect STATUS TEXT ARGS...: the exit status and a piece of stderr (none when TEXT is empty).
expect() {
  local want=$1 text=$2 status=0
  shift 2
  timeout 30 "$QUENBREL_WAVE" "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/err"; }; then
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
expect 2 "unexpected argument" play "$work/text.wav" "$work/text.wav"
expect 2 "play needs a file" play --loops 2
"$WAVE_TONE" generate "$work/tone.wav" 441 0.1 8000
cp "$work/tone.wav" "$work/tone24.wav"
printf '\030' | dd of="$work/tone24.wav" bs=1 seek=34 conv=notrunc status=none  # 24 bits
expect 1 "Error opening output device: there is no such device" play "$work/tone.wav" --device 5
expect 1 "Error opening output device: there is no such device" play --device 5 "$work/tone.wav"
expect 0 "" --help
expect 0 "" record -h
grep -qF "usage: quenbrel-wave play" "$work/out" || { echo "FAIL: -h printed no usage" >&2; failed=1; }
expect 1 "only 8- and 16-bit samples can be played, not 24-bit ones" play "$work/tone24.wav"

# kept FILE BYTES: the file holds exactly BYTES.
kept() {
  if [ "$(cat "$1")" != "$2" ]; then
    echo "FAIL: $1 holds \"$(cat "$1")\", not \"$2\"" >&2
    failed=1
  fi
}
echo data >"$work/keep.wav"
echo target >"$work/target.wav"
ln -s target.wav "$work/link.wav"
ln -s missing.wav "$work/dangling.wav"
expect 1 "keep.wav exists already: give --force to replace it" record "$work/keep.wav" --seconds 1
expect 1 "link.wav exists already" record "$work/link.wav" --seconds 1
expect 1 "dangling.wav exists already" record "$work/dangling.wav" --seconds 1
expect 1 "link.wav is not a regular file: --force replaces only one" \
  record --force "$work/link.wav" --seconds 1
# A start that fails (no server here) leaves the file as it was, --force or not.
PULSE_SERVER=unix:$work/nonexistent expect 1 "Error opening input device" \
  record "$work/keep.wav" --seconds 1 --force
kept "$work/keep.wav" data
kept "$work/target.wav" target
[ ! -e "$work/missing.wav" ] || { echo "FAIL: a dangling link was followed" >&2; failed=1; }
expect 0 "recorded" record "$work/keep.wav" --seconds 0.2 --force
[ "$(head -c 4 "$work/keep.wav")" = RIFF ] || { echo "FAIL: --force did not replace keep.wav" >&2; failed=1; }

# A recording whose header sizes are 0 (its recorder was killed) is called not completed.
head -c 44 "$work/keep.wav" >"$work/cut.wav"
head -c 400 /dev/zero >>"$work/cut.wav"
printf '\0\0\0\0' | dd of="$work/cut.wav" bs=1 seek=4 conv=notrunc status=none
printf '\0\0\0\0' | dd of="$work/cut.wav" bs=1 seek=40 conv=notrunc status=none
expect 1 "the file was not completed" play "$work/cut.wav"
exit "$failed"

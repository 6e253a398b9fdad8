#!/usr/bin/env bash
# Runs a Windows test program under Wine with a private PulseAudio server (null sink) for Wine's
# winmm, where pulseaudio is installed; without it the program runs without a sound server.
#   run-with-sound-server.sh SCRIPT_LIB PREFIX PROGRAM [ARGS...]
set -uo pipefail
lib=$1 prefix=$2
shift 2
# shellcheck source=../../../scripts/lib/pulse-server.sh
source "$lib/pulse-server.sh"
dir=""
if command -v pulseaudio >/dev/null; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-wine-pulse.XXXXXX")
  pulse_server_start "$dir" >/dev/null || dir=""
fi
"$lib/wine.sh" run "$prefix" "$@"
status=$?
if [ -n "$dir" ]; then pulse_server_stop "$PULSE_SERVER_PID" "$dir"; fi
exit $status

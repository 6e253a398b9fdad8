#!/usr/bin/env bash
# Runs a command (the pulse test program) against a private PulseAudio daemon started for it
# and ended, by its pid, when the command has finished.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../../scripts/lib/pulse-server.sh"

for tool in pulseaudio pactl pacat; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-with-server: $tool is missing (packages pulseaudio, pulseaudio-utils): skipped" >&2
    exit 77
  fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-pulse.XXXXXX") || exit 1
if ! pulse_server_start "$dir" >/dev/null; then
  rm -rf -- "$dir"
  echo "run-with-server: no private PulseAudio daemon could be started" >&2
  exit 1
fi
pid=$PULSE_SERVER_PID
trap 'in_main_shell && pulse_server_stop "$pid" "$dir"' EXIT
trap 'exit 130' INT TERM
"$@"
status=$?
exit "$status"

# What the quenbrel-wave cases share: the sound-server helpers, the tools they need, one temporary
# folder for everything a case writes, and an end that ends whatever the case started.
#
#   wave_begin NAME   skips (status 77) without pulseaudio and pactl; makes $work; at the exit,
#                     ends every process in WAVE_PIDS (tracked with process_track), stops the
#                     private sound server and removes $work
# shellcheck source=../../../scripts/lib/pulse-server.sh
source "${E2E_SCRIPT_LIB:-$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib}/pulse-server.sh"

WAVE_PIDS=()

wave_begin() {
  local tool
  for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing" >&2; exit 77; }
  done
  work=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-$1.XXXXXX")
  trap _wave_end EXIT
}

_wave_end() {
  local pid
  in_main_shell || return 0
  for pid in "${WAVE_PIDS[@]}"; do process_end "$pid" || true; done
  if [ -n "${PULSE_SERVER_PID:-}" ]; then pulse_server_stop "$PULSE_SERVER_PID" || true; fi
  rm -rf -- "$work"
}

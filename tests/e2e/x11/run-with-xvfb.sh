#!/usr/bin/env bash
# Runs a program against a private Xvfb of the given screen size and ends the server afterwards:
#   run-with-xvfb.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
# The program finds the size in QUENBREL_TEST_SCREEN. Exits 77 (skipped) when there is no Xvfb.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR/../../.. source=scripts/lib/x-server.sh
source "$here/../../../scripts/lib/x-server.sh"

size=${1:?usage: run-with-xvfb.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS...]}
shift
if ! command -v Xvfb >/dev/null; then
  echo "run-with-xvfb: Xvfb is not installed; skipping" >&2
  exit 77
fi
x_server_start "$size" >/dev/null || exit 1
server_pid=$X_SERVER_PID
server_dir=$X_SERVER_DIR
trap 'in_main_shell && x_server_stop "$server_pid" "$server_dir" >/dev/null 2>&1' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export QUENBREL_TEST_SCREEN=$size
"$@"

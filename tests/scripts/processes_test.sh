#!/usr/bin/env bash
# The scripts' process helpers when the system gives an ended child's number to a new process
# (soon, where numbers go up to 32768 and a test run starts thousands of tools). Runs in a pid
# namespace of its own, where the next number can be chosen (ns_last_pid), so that another
# process gets exactly the number of a child that ended.
#
#   processes_test.sh [PROCESSES_SH]    (default: scripts/lib/processes.sh of this tree)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
library=${1:-$here/../../scripts/lib/processes.sh}

if [ "${QUENBREL_IN_PID_NAMESPACE:-}" != 1 ]; then
  if ! command -v unshare >/dev/null || ! unshare --pid --fork --mount-proc true 2>/dev/null; then
    echo "SKIP: no pid namespace of our own here (unshare, as root)" >&2
    exit 77
  fi
  QUENBREL_IN_PID_NAMESPACE=1 exec unshare --pid --fork --mount-proc bash "$0" "$library"
fi

# shellcheck source=../../scripts/lib/processes.sh
source "$library"
work=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-processes.XXXXXX")
trap 'in_main_shell && rm -rf -- "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
next_pid_is() { echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid; }

# A tracked child that is still running is ended.
sleep 30 &
running=$!
process_track "$running"
process_alive "$running" || fail "a running child does not count as alive"
process_end "$running" || fail "process_end did not end a running child"
process_alive "$running" && fail "an ended child still counts as alive"

# A tracked child ends by itself and is reaped; then a process that is none of ours (a subshell
# starts it and leaves it) gets its number, as another test's server would.
next_pid_is 1000
sleep 0.01 &
ended=$!
process_track "$ended"
wait "$ended"
next_pid_is $((ended - 1))
(
  sleep 30 </dev/null >/dev/null 2>&1 &
  echo $! >"$work/other"
)
other=$(cat "$work/other")
[ "$other" = "$ended" ] || fail "the namespace gave number $other, not $ended: nothing was shown"

process_alive "$ended" && fail "another process under an ended child's number counts as that child"
process_end "$ended" || fail "process_end did not report the ended child as gone"
kill -0 "$other" 2>/dev/null ||
  fail "process_end signalled the process that has an ended child's number now"
kill -KILL "$other"
echo "ok"

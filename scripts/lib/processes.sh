#!/usr/bin/env bash
# Ending the processes a script started, by their pids. Sourced by the other scripts.
#
#   process_track PID   right after starting PID (`cmd & process_track $!`): remembers which
#                       process the number names now
#   process_alive PID   true while the process exists, is not a zombie waiting to be reaped and,
#                       where tracked, is still the process the number named then
#   process_end PID     TERM, a bounded wait (5 s), then KILL and another bounded wait (2 s);
#                       reaps it where it is this shell's child; true once it is gone
#
# Bash reaps its background children as they end, so the system may give an ended child's
# number to a new process, soon where numbers go up to 32768 only and the tests start thousands
# of tools: another test's sound server, say. A tracked number is known by the process's start
# time as well, and a process that started later under it is never signalled.

#   in_main_shell       true in the shell itself, false in a child of it: an EXIT or signal trap
#                       begins with `in_main_shell || return 0` (or `in_main_shell &&`). A child
#                       that bash has forked but not yet turned into its command still carries
#                       the traps for a moment: a signal then (a case ending a process it has just
#                       started) made the child run the whole end, removing the case's folder and
#                       stopping its servers under the case.
in_main_shell() { [ "${BASHPID:-$$}" = "$$" ]; }

# Kept when the file is sourced again (each server script sources it).
declare -gA _PROCESS_START_TIMES

# The process's start time in clock ticks since boot (field 22 of its stat line; the name before
# it, in parentheses, may hold blanks), or nothing when there is no such process.
_process_start_time() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}

process_track() {
  local pid=${1:?process_track needs a pid} started
  # One that has ended already is remembered as gone: its number is nobody's of ours.
  started=$(_process_start_time "$pid") || started=gone
  _PROCESS_START_TIMES[$pid]=$started
}

process_alive() {
  local pid=$1 state stat
  { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  state=${stat%% *}
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ] || return 1
  if [ -n "${_PROCESS_START_TIMES[$pid]+set}" ]; then
    set -- $stat
    [ "${_PROCESS_START_TIMES[$pid]}" = "${20}" ] || return 1
  fi
}

process_end() {
  local pid=${1:?process_end needs a pid} i
  if process_alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
      process_alive "$pid" || break
      sleep 0.1
    done
    if process_alive "$pid"; then
      kill -KILL "$pid" 2>/dev/null || true
      for ((i = 0; i < 20; i++)); do
        process_alive "$pid" || break
        sleep 0.1
      done
    fi
  fi
  wait "$pid" 2>/dev/null || true
  ! process_alive "$pid"
}

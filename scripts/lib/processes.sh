#!/usr/bin/env bash
# Ending the processes a script started, by their pids. Sourced by the other scripts.
#
#   process_alive PID   true while the process exists and is not a zombie waiting to be reaped
#   process_end PID     TERM, a bounded wait (5 s), then KILL and another bounded wait (2 s);
#                       reaps it where it is this shell's child; true once it is gone

process_alive() {
  local pid=$1 state
  [ -r "/proc/$pid/stat" ] || return 1
  state=$(sed -e 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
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

#!/usr/bin/env bash
# Wine for the Windows builds' tests: a private prefix inside the build folder (never the home
# folder), no debug output, the null graphics driver (windows, timers, input and message boxes
# without an X server) and unmanaged X11 windows where an X server is used (message boxes then
# answer at once). A persistent wineserver keeps each test process cheap.
#
#   wine.sh setup PREFIX ARCH    makes the prefix (ARCH win32 or win64) if missing, sets the
#                                drivers, starts a persistent wineserver for it
#   wine.sh run PREFIX EXE ARGS  runs a Windows program in that prefix, returns its exit status
#   wine.sh end PREFIX           ends that prefix's wineserver (and every process in it)
#
# Environment honoured: QUENBREL_WINE_GRAPHICS (default "null"; "x11" for a visible run on
# $DISPLAY).
set -uo pipefail

wine_env() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    WINEARCH=${2:-$(cat "$1/.quenbrel-arch" 2>/dev/null || echo win64)}
  # Wine refuses a prefix that is not owned by the caller, and wants an absolute path.
  unset WINESERVER WINELOADER
}

wine_program() {
  # The loader for the prefix's architecture; a win32 prefix needs the 32-bit Wine.
  if [ "$WINEARCH" = win32 ]; then command -v wine; else command -v wine64 || command -v wine; fi
}

wine_setup() {
  local prefix=${1:?wine.sh setup needs a prefix} arch=${2:-win64} graphics
  graphics=${QUENBREL_WINE_GRAPHICS:-null}
  mkdir -p "$(dirname "$prefix")" || return 1
  prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
  wine_env "$prefix" "$arch"
  if [ "$(cat "$prefix/.quenbrel-ready" 2>/dev/null)" != "$arch $graphics" ]; then
    wineserver -k 2>/dev/null
    rm -rf -- "$prefix"
    mkdir -p "$prefix" || return 1
    echo "$arch" >"$prefix/.quenbrel-arch"
  fi
  # Exits with 2 when this prefix's server already runs, which is as good.
  wineserver -p </dev/null >/dev/null 2>&1
  local log
  log=$(dirname "$prefix")/wine-setup.log
  if [ -f "$prefix/.quenbrel-ready" ]; then
    # Starts the prefix's own background processes here, with their output in the log, so that
    # they do not hold the output of the first program run.
    timeout 120 wineboot </dev/null >>"$log" 2>&1
    return 0
  fi
  if ! timeout 300 wineboot -i </dev/null >"$log" 2>&1 ||
    ! timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f >>"$log" 2>&1 ||
    ! timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1; then
    echo "wine.sh: could not make the prefix $prefix (see $log)" >&2
    return 1
  fi
  echo "$arch $graphics" >"$prefix/.quenbrel-ready"
  # The prefix's desktop process started before the driver settings: start it again with them.
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  wineserver -p </dev/null >/dev/null 2>&1
  timeout 120 wineboot </dev/null >>"$log" 2>&1
}

wine_run() {
  local prefix=${1:?wine.sh run needs a prefix} exe=${2:?wine.sh run needs a program}
  shift 2
  wine_env "$(cd "$prefix" && pwd)"
  "$(wine_program)" "$exe" "$@"
}

wine_end() {
  local prefix=${1:?wine.sh end needs a prefix}
  [ -d "$prefix" ] || return 0
  wine_env "$(cd "$prefix" && pwd)"
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  command=${1:-}
  shift || true
  case $command in
    setup) wine_setup "$@" ;;
    run) wine_run "$@" ;;
    end) wine_end "$@" ;;
    *) echo "usage: wine.sh setup|run|end PREFIX ..." >&2; exit 2 ;;
  esac
fi

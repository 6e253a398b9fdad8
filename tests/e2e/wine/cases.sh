#!/usr/bin/env bash
# The real quenbrel.exe under Wine (null graphics driver: no X server), driven by the Win32 test
# driver. Each case copies the programs into a folder of its own and ends what it started.
#
#   cases.sh CASE     CASE: no_host | docked | docked_reachable | moved | preview
#   cases.sh --list   the cases, one a line, read from the labels of the case statement below
#                     (CMake registers a test for each)
# Environment: QUENBREL_WINE_SH, QUENBREL_WINE_PREFIX, QUENBREL_BIN (the folder of the .exe files),
# QUENBREL_NATIVE_PREVIEW (the Linux build's quenbrel-preview, for the preview case; skipped
# with status 77 when it is not built).
set -uo pipefail
case_name=${1:?which case}
if [ "$case_name" = --list ]; then
  sed -n 's/^  \([a-z0-9_]*\))$/\1/p' "${BASH_SOURCE[0]}"
  exit 0
fi
wine_sh=${QUENBREL_WINE_SH:?}
prefix=${QUENBREL_WINE_PREFIX:?}
bin=${QUENBREL_BIN:?}
# shellcheck source=../../../scripts/lib/processes.sh
source "$(dirname "$wine_sh")/processes.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-wine-e2e.XXXXXX") || exit 1
cp "$bin/quenbrel.exe" "$bin/quenbrel-win-driver.exe" "$bin/quenbrel-win-demo-host.exe" \
  "$bin/quenbrel-preview.exe" "$work/"
started=()
finish() {
  local pid
  for pid in "${started[@]}"; do process_end "$pid"; done
  rm -rf -- "$work"
}
trap finish EXIT

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }
driver() { timeout 20 "$wine_sh" run "$prefix" "$work/quenbrel-win-driver.exe" "$@" | tr -d '\r'; }
start() {
  "$wine_sh" run "$prefix" "$work/$1" "${@:2}" >"$work/$1.log" 2>&1 &
  process_track $!
  started+=($!)
}

# The window's place in its parent as "left top width height".
place() { driver info "$1" | awk '{print $6, $8, $10, $12}'; }
# Waits (up to 10 s) until the window stands at that place: the first tick lays the slider out
# one second after it is shown.
wait_place() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(place "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

case $case_name in
  no_host)
    start quenbrel.exe
    text=$(driver box quenbrel 10000) || fail "no message box appeared"
    [ "$text" = "Orvandel Desktop not found!" ] || fail "the box says \"$text\""
    window=$(driver find TForm1 quenbrel) || fail "the slider's window is not there"
    driver answer quenbrel || fail "could not answer the box"
    driver gone '#32770' quenbrel 5000 || fail "the box stayed open"
    wait_place "$window" "40 40 100 14" || fail "not at its anchored place: $(driver info "$window")"
    info=$(driver info "$window")
    [[ $info == "parent 0 visible 1 "*" child 0" ]] || fail "not a free-standing visible window: $info"
    driver close "$window" || fail "could not send the close request"
    driver gone TForm1 quenbrel 10000 || fail "the slider did not end"
    wait "${started[0]}" 2>/dev/null
    [ "$(tr -d '\r' <"$work/quenbrel.ini")" = $'[plugin]\nxf=40\nyf=40' ] ||
      fail "the settings file holds: $(cat "$work/quenbrel.ini" 2>/dev/null)"
    ;;
  docked)
    printf '[plugin]\r\nalignf=4\r\nxf=10\r\nyf=5\r\n' >"$work/quenbrel.ini"
    width=$(driver screen | awk '{print $1}')
    # A host wider than the screen, so that its client area holds the place the screen gives.
    start quenbrel-win-demo-host.exe "$((width + 200))" 200
    host=$(driver wait TForm1 Orvandel 10000) || fail "the demo host did not come up"
    start quenbrel.exe
    window=$(driver child "$host" TForm1 quenbrel 10000) || fail "the slider did not dock"
    if driver box quenbrel 1500 >/dev/null; then fail "a message box appeared with the host there"; fi
    # Anchored to the right edge of the primary screen, not of the (wider) host.
    wait_place "$window" "$((width - 100 - 10)) 5 100 14" ||
      fail "not at its place: $(driver info "$window")"
    info=$(driver info "$window")
    [[ $info == "parent $host visible 1 "*" child 1" ]] || fail "not docked into the host as a child window: $info"
    # The end of the session: the slider ends and saves its place, the offsets it was given.
    WINEPREFIX=$prefix WINEDEBUG=-all timeout 60 wineboot --end-session >/dev/null 2>&1
    for _ in $(seq 50); do process_alive "${started[1]}" || break; sleep 0.1; done
    grep -q $'^xf=10\r$' "$work/quenbrel.ini" && grep -q $'^yf=5\r$' "$work/quenbrel.ini" ||
      fail "the settings file holds: $(cat "$work/quenbrel.ini")"
    grep -q $'^alignf=4\r$' "$work/quenbrel.ini" || fail "the other lines were not kept"
    ;;
  docked_reachable)
    # The place the screen gives lies past the host's client area of 300 by 200: the slider is
    # moved the least that shows its track there, and that place is saved.
    printf '[plugin]\r\nalignf=4\r\nxf=10\r\nyf=5\r\n' >"$work/quenbrel.ini"
    width=$(driver screen | awk '{print $1}')
    start quenbrel-win-demo-host.exe 300 200
    host=$(driver wait TForm1 Orvandel 10000) || fail "the demo host did not come up"
    start quenbrel.exe
    window=$(driver child "$host" TForm1 quenbrel 10000) || fail "the slider did not dock"
    # The track, x 2..96 of the window, ends at the host's last column: 300 - 2 - 95 = 203.
    wait_place "$window" "203 5 100 14" || fail "not inside the host: $(driver info "$window")"
    WINEPREFIX=$prefix WINEDEBUG=-all timeout 60 wineboot --end-session >/dev/null 2>&1
    for _ in $(seq 50); do process_alive "${started[1]}" || break; sleep 0.1; done
    grep -q "^xf=$((width - 100 - 203))"$'\r$' "$work/quenbrel.ini" &&
      grep -q $'^yf=5\r$' "$work/quenbrel.ini" ||
      fail "the settings file holds: $(cat "$work/quenbrel.ini")"
    ;;
  moved)
    # A drag on the face beside the track moves the window (the hit test's HTCAPTION); the place
    # is kept and saved.
    start quenbrel.exe
    driver box quenbrel 10000 >/dev/null || fail "no message box appeared"
    window=$(driver find TForm1 quenbrel) || fail "the slider's window is not there"
    driver answer quenbrel && driver gone '#32770' quenbrel 5000 || fail "could not answer the box"
    wait_place "$window" "40 40 100 14" || fail "not at its anchored place: $(driver info "$window")"
    driver drag $((40 + 98)) $((40 + 5)) $((40 + 98 + 50)) $((40 + 5 + 30)) || fail "could not drag"
    [ "$(place "$window")" = "90 70 100 14" ] || fail "the drag did not move it: $(driver info "$window")"
    driver close "$window" && driver gone TForm1 quenbrel 10000 || fail "the slider did not end"
    wait "${started[0]}" 2>/dev/null
    [ "$(tr -d '\r' <"$work/quenbrel.ini")" = $'[plugin]\nxf=90\nyf=70' ] ||
      fail "the settings file holds: $(cat "$work/quenbrel.ini" 2>/dev/null)"
    ;;
  preview)
    # The README's example gives the same bitmap bytes and the same printed bounds as on Linux.
    native=${QUENBREL_NATIVE_PREVIEW:-}
    [ -x "$native" ] || { echo "skipped: the Linux quenbrel-preview is not built" >&2; exit 77; }
    mkdir -p "$work/skin"
    printf '[plugin]\nalignf=4\n' >"$work/skin/quenbrel.ini"
    "$native" --dir "$work/skin" --volume 32768 "$work/linux.bmp" >"$work/linux.out" ||
      fail "the Linux preview failed"
    timeout 60 "$wine_sh" run "$prefix" "$work/quenbrel-preview.exe" --dir "$work/skin" \
      --volume 32768 "$work/windows.bmp" >"$work/windows.out" || fail "the Windows preview failed"
    cmp "$work/linux.bmp" "$work/windows.bmp" || fail "the bitmaps differ"
    cmp "$work/linux.out" "$work/windows.out" || fail "the printed bounds differ"
    ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
echo "ok ($case_name)"

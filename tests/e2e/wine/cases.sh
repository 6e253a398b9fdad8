#!/usr/bin/env bash
# The real quenbrel.exe under Wine (null graphics driver: no X server), driven by the Win32 test
# driver. Each case copies the programs into a folder of its own and ends what it started.
#
#   cases.sh CASE     CASE: no_host | docked | docked_reachable | moved | preview | release | taskbar | host_gone | session_end |
#                     unicode_folder | held_file
#   cases.sh --list   the cases, one a line, read from the labels of the case statement below
#                     (CMake registers a test for each)
# Environment: QUENBREL_WINE_SH, QUENBREL_WINE_PREFIX, QUENBREL_BIN (the folder of the .exe files),
# QUENBREL_NATIVE_PREVIEW (the Linux build's quenbrel-preview, for the preview case; skipped
# with status 77 when it is not built); for the release case QUENBREL_BUILD_DIR,
# QUENBREL_RELEASE_ZIP (the zip's expected name), QUENBREL_VERSION, QUENBREL_SOURCE_DIR and
# QUENBREL_OBJDUMP.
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
  in_main_shell || return 0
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

# Starts the demo host once the previous case's host has gone (the docking takes the first).
host_of_this_case() {
  driver gone TForm1 Orvandel 10000 || fail "the host of an earlier case is still there"
  start quenbrel-win-demo-host.exe 300 200
  host=$(driver wait TForm1 Orvandel 10000) || fail "the demo host did not come up"
}

# The slider without a host, from folder: the box answered, then at its place (left top).
start_free() {
  local folder=$1 at=$2
  "$wine_sh" run "$prefix" "$folder/quenbrel.exe" >"$work/quenbrel.exe.log" 2>&1 &
  process_track $!
  started+=($!)
  driver box quenbrel 10000 >/dev/null || fail "no message box appeared"
  window=$(driver find TForm1 quenbrel) || fail "the slider's window is not there"
  driver answer quenbrel && driver gone '#32770' quenbrel 5000 || fail "could not answer the box"
  wait_place "$window" "$at 100 14" || fail "not at its place $at: $(driver info "$window")"
}

case $case_name in
  unicode_folder)
    # A folder whose name is no ANSI text: the settings beside the program are read and saved.
    folder="$work/run-Ω"
    mkdir "$folder" && cp "$work/quenbrel.exe" "$folder/" || fail "could not make $folder"
    printf '; kept\r\n[plugin]\r\nxf=10\r\nyf=20\r\n' >"$folder/quenbrel.ini"
    start_free "$folder" "10 20"
    driver drag $((10 + 98)) $((20 + 5)) $((10 + 98 + 50)) $((20 + 5 + 30)) || fail "could not drag"
    driver close "$window" && driver gone TForm1 quenbrel 10000 || fail "the slider did not end"
    wait "${started[0]}" 2>/dev/null
    [ "$(tr -d '\r' <"$folder/quenbrel.ini")" = $'; kept\n[plugin]\nxf=60\nyf=50' ] ||
      fail "the settings file holds: $(cat "$folder/quenbrel.ini")"
    ;;
  held_file)
    # Another program (a virus scanner, an indexer) holds the settings file, sharing nothing,
    # for a moment while the slider saves: the save waits for it and succeeds, with no box.
    printf '[plugin]\r\nxf=$28\r\nyf=$28\r\n' >"$work/quenbrel.ini"
    start_free "$work" "40 40"
    "$wine_sh" run "$prefix" "$work/quenbrel-win-driver.exe" hold \
      "Z:${work//\//\\}\\quenbrel.ini" 600 >"$work/hold.out" 2>&1 &
    process_track $!
    started+=($!)
    for _ in $(seq 100); do grep -q held "$work/hold.out" && break; sleep 0.05; done
    grep -q held "$work/hold.out" || fail "the file could not be held"
    driver close "$window" || fail "could not send the close request"
    if text=$(driver box quenbrel 1500); then fail "a box appeared: $text"; fi
    driver gone TForm1 quenbrel 10000 || fail "the slider did not end"
    wait "${started[0]}" 2>/dev/null
    [ "$(tr -d '\r' <"$work/quenbrel.ini")" = $'[plugin]\nxf=40\nyf=40' ] ||
      fail "the settings file holds: $(cat "$work/quenbrel.ini")"
    ;;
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
  release)
    # cpack makes the release zip; it holds what README says and nothing else, its programs are
    # stripped, and the quenbrel.exe unpacked from it runs: the box, the slider at its place
    # (skins and settings read from the files beside it), and its place saved into the example
    # settings file, whose comments stay.
    build=${QUENBREL_BUILD_DIR:?} source=${QUENBREL_SOURCE_DIR:?} zip_name=${QUENBREL_RELEASE_ZIP:?}
    command -v unzip >/dev/null || { echo "skipped: unzip is not installed" >&2; exit 77; }
    timeout 120 cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
      fail "cpack failed: $(tail -n 5 "$work/cpack.log")"
    zip=$work/cpack/$zip_name.zip
    [ -f "$zip" ] || fail "cpack made no $zip_name.zip: $(ls "$work/cpack")"
    expected="README.md quenbrel-preview.exe quenbrel-wave.exe quenbrel.exe quenbrel.ini quenbrel_back.bmp quenbrel_slider.bmp"
    listed=$(unzip -Z1 "$zip" | sed "s|^$zip_name/||" | sort | tr '\n' ' ')
    [ "$listed" = "$expected " ] || fail "the zip holds: $listed"
    unzip -q "$zip" -d "$work/unpacked" || fail "the zip does not unpack"
    release=$work/unpacked/$zip_name
    for exe in quenbrel quenbrel-preview quenbrel-wave; do
      sections=$("${QUENBREL_OBJDUMP:?}" -h "$release/$exe.exe") || fail "$exe.exe is not a program"
      if grep -q '\.debug_' <<<"$sections"; then fail "$exe.exe is not stripped"; fi
    done
    cmp "$release/README.md" "$source/README.md" || fail "the README is not the project's"
    cmp "$release/quenbrel_back.bmp" "$source/resources/builtin_track.bmp" &&
      cmp "$release/quenbrel_slider.bmp" "$source/resources/builtin_knob.bmp" ||
      fail "the skin files are not the built-in skins"
    for version in FileVersion ProductVersion; do
      [ "$(strings -n 3 -el "$release/quenbrel.exe" | grep -A1 -x "$version" | sed -n 2p)" = "${QUENBREL_VERSION:?}" ] ||
        fail "the $version resource is not $QUENBREL_VERSION"
    done
    grep -q '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">false</dpiAware>' \
      "$release/quenbrel.exe" || fail "the manifest does not declare the process DPI-unaware"
    [ "$(grep -c '^;' "$release/quenbrel.ini")" -gt 5 ] || fail "the example settings carry no comments"
    devices=$(timeout 30 "$wine_sh" run "$prefix" "$release/quenbrel-wave.exe" devices 2>/dev/null | tr -d '\r')
    grep -q '^wave-out devices: [0-9]' <<<"$devices" || fail "quenbrel-wave.exe devices printed: $devices"

    "$wine_sh" run "$prefix" "$release/quenbrel.exe" >"$work/release.log" 2>&1 &
    process_track $!
    started+=($!)
    [ "$(driver box quenbrel 10000)" = "Orvandel Desktop not found!" ] || fail "no message box appeared"
    window=$(driver find TForm1 quenbrel) || fail "the slider's window is not there"
    driver answer quenbrel && driver gone '#32770' quenbrel 5000 || fail "could not answer the box"
    wait_place "$window" "40 40 100 14" || fail "not at its anchored place: $(driver info "$window")"
    driver close "$window" && driver gone TForm1 quenbrel 10000 || fail "the slider did not end"
    wait "${started[0]}" 2>/dev/null
    grep -q $'^xf=40\r$' "$release/quenbrel.ini" && grep -q $'^yf=40\r$' "$release/quenbrel.ini" ||
      fail "the place was not saved: $(cat "$release/quenbrel.ini")"
    diff <(grep -v '^[xy]f=' "$release/quenbrel.ini") <(grep -v '^[xy]f=' "$build/release/quenbrel.ini") >/dev/null ||
      fail "the save changed the example's other lines: $(cat "$release/quenbrel.ini")"
    ;;
  taskbar)
    # Docked: the application window (the taskbar entry) is there with the title but never
    # shown (its icon cannot be read from another process under Wine); a close request to it (the taskbar's "Close window", End task) ends the
    # slider in order.
    printf '[plugin]\r\nxf=10\r\nyf=5\r\n' >"$work/quenbrel.ini"
    host_of_this_case
    start quenbrel.exe
    window=$(driver child "$host" TForm1 quenbrel 10000) || fail "the slider did not dock"
    entry=$(driver find TApplication quenbrel) || fail "no application window titled quenbrel"
    [[ $(driver info "$entry") == "parent 0 visible 0 "* ]] ||
      fail "docked, yet the taskbar entry shows: $(driver info "$entry")"
    wait_place "$window" "10 5 100 14" || fail "not at its place: $(driver info "$window")"
    driver close "$entry" || fail "could not send the close request"
    for _ in $(seq 100); do process_alive "${started[1]}" || break; sleep 0.1; done
    process_alive "${started[1]}" && fail "a close request to the taskbar entry did not end it"
    [ "$(tr -d '\r' <"$work/quenbrel.ini")" = $'[plugin]\nxf=10\nyf=5' ] ||
      fail "the settings file holds: $(cat "$work/quenbrel.ini")"
    driver close "$host"
    ;;
  host_gone)
    # The host's window goes (the shell ends or restarts) and takes the docked window with it:
    # the slider ends and saves its place, with no box.
    printf '[plugin]\r\nxf=10\r\nyf=5\r\n' >"$work/quenbrel.ini"
    host_of_this_case
    start quenbrel.exe
    window=$(driver child "$host" TForm1 quenbrel 10000) || fail "the slider did not dock"
    wait_place "$window" "10 5 100 14" || fail "not at its place: $(driver info "$window")"
    driver close "$host" || fail "could not close the host"
    for _ in $(seq 100); do process_alive "${started[1]}" || break; sleep 0.1; done
    if text=$(driver box quenbrel 500); then fail "a message box appeared: $text"; fi
    process_alive "${started[1]}" && fail "the slider goes on without its host"
    wait "${started[1]}" || fail "the slider ended with status $?"
    [ "$(tr -d '\r' <"$work/quenbrel.ini")" = $'[plugin]\nxf=10\nyf=5' ] ||
      fail "the settings file holds: $(cat "$work/quenbrel.ini")"
    ;;
  session_end)
    # The session ends and the save fails (a read-only settings file): no box may hold up the
    # logoff; the report goes to stderr (and the debugger's output).
    printf '[plugin]\r\nxf=10\r\nyf=5\r\n' >"$work/quenbrel.ini"
    chmod a-w "$work/quenbrel.ini"
    host_of_this_case
    start quenbrel.exe
    window=$(driver child "$host" TForm1 quenbrel 10000) || fail "the slider did not dock"
    wait_place "$window" "10 5 100 14" || fail "not at its place: $(driver info "$window")"
    WINEPREFIX=$prefix WINEDEBUG=-all timeout 20 wineboot --end-session >/dev/null 2>&1 &
    ending=$!
    if text=$(driver box quenbrel 3000); then
      driver answer quenbrel
      fail "a message box held up the end of the session: $text"
    fi
    wait "$ending"
    for _ in $(seq 50); do process_alive "${started[1]}" || break; sleep 0.1; done
    # (No exit status: once the forms heard the end, the system may end the process itself.)
    process_alive "${started[1]}" && fail "the slider did not end with the session"
    tr -d '\r' <"$work/quenbrel.exe.log" | grep -q '^quenbrel: Unable to write to .*quenbrel\.ini\.$' ||
      fail "no report on stderr: $(cat "$work/quenbrel.exe.log")"
    driver close "$host"
    ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
echo "ok ($case_name)"

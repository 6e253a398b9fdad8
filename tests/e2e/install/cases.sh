#!/usr/bin/env bash
# The installed slider, end to end:
#
#   bash cases.sh prefix   cmake --install --strip of the build (QUENBREL_BUILD_DIR) into a temporary
#                          prefix
#   bash cases.sh deb      cpack -G DEB of the build, its control data, lintian's checks, and the
#                          package unpacked (dpkg-deb -x) into a temporary root; nothing is
#                          installed on the machine
#
# Both check the installed files, --help and --version without a display, and then run the
# installed slider as a user who may not write its folder (as root: the unprivileged "nobody";
# otherwise the folder is made read-only): its settings are read from and saved to
# $HOME/.config/quenbrel/, which is made at the first save, and nothing is written beside it.

# shellcheck source=../lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

INSTALL_BIN=""     # the folder of the installed programs
RUN_AS=()          # the command prefix that runs a program as the test's user
USER_HOME=""

_install_require() {
  local tool
  for tool in Xvfb xwininfo cmake timeout; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (scripts/install-packages)"
  done
  [ -d "${QUENBREL_BUILD_DIR:-}" ] || e2e_skip "QUENBREL_BUILD_DIR does not name a build folder"
  [ -x "${QUENBREL_DEMO_HOST:-}" ] || e2e_skip "QUENBREL_DEMO_HOST does not name a program"
}

# A fresh folder and a private X server only: the installed slider runs without a sound server.
_install_begin() {
  _install_require
  E2E_DEADLINE=$((SECONDS + ${E2E_TIME_LIMIT:-150}))
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/quenbrel-install.XXXXXX")
  trap e2e_end EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  chmod 755 "$E2E_WORK"  # the unprivileged user reaches the installed files through it
  x_server_start 1024x768 "$E2E_WORK/x" >/dev/null || e2e_fail "Xvfb did not start"
  E2E_X_PID=$X_SERVER_PID
  USER_HOME="$E2E_WORK/home"
  mkdir -p "$USER_HOME"
  if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || e2e_skip "setpriv is needed to run the slider unprivileged"
    chown 65534:65534 "$USER_HOME"
    RUN_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
}

# The folder of the programs may not be written by the user who runs them.
_install_lock_folder() {
  if [ "$(id -u)" -ne 0 ]; then
    chmod a-w "$INSTALL_BIN"
    trap _install_unlock_and_end EXIT
  fi
}

# Writable again at the end, so that the case's folder can be removed; the case's status stays.
_install_unlock_and_end() {
  local status=$?
  in_main_shell || return 0
  chmod u+w "$INSTALL_BIN" 2>/dev/null
  (exit "$status")
  e2e_end
}

_install_check_files() {
  local root=$1 file
  for file in bin/quenbrel bin/quenbrel-preview share/applications/quenbrel.desktop \
    share/doc/quenbrel/examples/quenbrel-autostart.desktop share/doc/quenbrel/examples/quenbrel.ini \
    share/man/man1/quenbrel.1.gz share/doc/quenbrel/README.md share/doc/quenbrel/copyright \
    share/doc/quenbrel/changelog.gz; do
    [ -f "$root/$file" ] || e2e_fail "$file is not installed under $root"
  done
  # Started from a menu or at login, the slider stands free rather than wait behind a box.
  local entry
  for entry in share/applications/quenbrel.desktop \
    share/doc/quenbrel/examples/quenbrel-autostart.desktop; do
    grep -qx 'Exec=quenbrel --free' "$root/$entry" || e2e_fail "$entry does not run quenbrel --free"
  done
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$root/share/man/man1/quenbrel.1.gz" 2>&1 | grep -q 'skinned desktop volume slider' ||
      e2e_fail "the man page does not read as one"
  fi
}

# --help and --version answer without a display; anything else is a usage error.
_install_check_command_line() {
  local program=$1 out status
  out=$(env -u DISPLAY "$program" --help) || e2e_fail "quenbrel --help failed"
  grep -q '^usage: quenbrel' <<<"$out" || e2e_fail "quenbrel --help printed: $out"
  out=$(env -u DISPLAY "$program" --version) || e2e_fail "quenbrel --version failed"
  [[ $out =~ ^quenbrel\ [0-9] ]] || e2e_fail "quenbrel --version printed: $out"
  status=0
  out=$(env -u DISPLAY "$program" --frobnicate 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || e2e_fail "an unknown argument ended with status $status, not 2"
  grep -q 'usage: quenbrel' <<<"$out" || e2e_fail "no usage on stderr for an unknown argument"
}

# Runs the installed slider docked in the demo host until the first layout, then ends it with
# SIGTERM, as the test's user, in a clean environment.
_install_run_slider() {
  e2e_start_host --at 0,0 --size 1024x768
  (
    cd /
    exec "${RUN_AS[@]}" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$USER_HOME" \
      PULSE_SERVER="unix:$E2E_WORK/no-sound-server" "$INSTALL_BIN/quenbrel"
  ) </dev/null >"$E2E_WORK/slider.log" 2>&1 &
  SLIDER_PID=$!
  e2e_own "$SLIDER_PID"
  e2e_wait_slider_laid_out 10
  e2e_geometry "$SLIDER_WINDOW"
  SLIDER_PLACE="$GEOM_RX,$GEOM_RY"
  kill -TERM "$SLIDER_PID"
  e2e_wait_exit "$SLIDER_PID" 10
  [ "$E2E_EXIT" -eq 0 ] || e2e_fail "the installed slider ended with status $E2E_EXIT"
  process_end "$HOST_PID"
  _e2e_forget_pid "$HOST_PID"
}

_config_value() {
  sed -n -e "s/^$1=\(.*\)$/\1/p" "$USER_HOME/.config/quenbrel/quenbrel.ini" | tr -d '\r' | head -n 1
}

# The first run makes the settings folder at its save; the second reads what is there.
_install_check_settings_folder() {
  [ ! -e "$USER_HOME/.config" ] || e2e_fail "the config folder is there before the first run"
  _install_run_slider
  [ "$SLIDER_PLACE" = 40,40 ] || e2e_fail "the slider stood at $SLIDER_PLACE, not at 40,40"
  [ -f "$USER_HOME/.config/quenbrel/quenbrel.ini" ] ||
    e2e_fail "no quenbrel.ini in the user's config folder (log: $(head -n 3 "$E2E_WORK/slider.log"))"
  [ "$(stat -c %a "$USER_HOME/.config/quenbrel")" = 700 ] ||
    e2e_fail "the settings folder is not the user's own (mode $(stat -c %a "$USER_HOME/.config/quenbrel"))"
  [ "$(_config_value xf),$(_config_value yf)" = 40,40 ] ||
    e2e_fail "saved xf,yf $(_config_value xf),$(_config_value yf), not 40,40"
  [ ! -e "$INSTALL_BIN/quenbrel.ini" ] || e2e_fail "a quenbrel.ini was written beside the program"
  if grep -q 'Unable to write' "$E2E_WORK/slider.log"; then
    e2e_fail "the slider reported: $(grep 'Unable to write' "$E2E_WORK/slider.log")"
  fi

  printf '; mine\n[plugin]\nxf=7\nyf=9\n' >"$USER_HOME/.config/quenbrel/quenbrel.ini"
  _install_run_slider
  [ "$SLIDER_PLACE" = 7,9 ] || e2e_fail "the slider stood at $SLIDER_PLACE, not at the 7,9 read"
  head -n 1 "$USER_HOME/.config/quenbrel/quenbrel.ini" | grep -qx '; mine' ||
    e2e_fail "the save lost the file's other lines"
}

case_prefix() {
  _install_begin
  local prefix="$E2E_WORK/prefix"
  _e2e_bounded cmake --install "$QUENBREL_BUILD_DIR" --prefix "$prefix" --strip >"$E2E_WORK/install.log" 2>&1 ||
    e2e_fail "cmake --install failed: $(tail -n 5 "$E2E_WORK/install.log")"
  _install_check_files "$prefix"
  if command -v readelf >/dev/null && readelf -S "$prefix/bin/quenbrel" | grep -q '\.debug_info'; then
    e2e_fail "cmake --install --strip left the debug information in bin/quenbrel"
  fi
  INSTALL_BIN="$prefix/bin"
  _install_check_command_line "$INSTALL_BIN/quenbrel"
  _install_lock_folder
  _install_check_settings_folder
}

case_deb() {
  _install_begin
  command -v cpack >/dev/null || e2e_skip "cpack is not installed"
  command -v dpkg-deb >/dev/null || e2e_skip "dpkg-deb is not installed"
  local package root="$E2E_WORK/root" depends
  timeout 120 cpack -G DEB --config "$QUENBREL_BUILD_DIR/CPackConfig.cmake" -B "$E2E_WORK/cpack" \
    >"$E2E_WORK/cpack.log" 2>&1 || e2e_fail "cpack failed: $(tail -n 5 "$E2E_WORK/cpack.log")"
  package=$(ls "$E2E_WORK"/cpack/quenbrel_*.deb 2>/dev/null | head -n 1)
  [ -n "$package" ] || e2e_fail "cpack made no quenbrel_*.deb"
  [ "$(dpkg-deb -f "$package" Package)" = quenbrel ] || e2e_fail "the package is not called quenbrel"
  depends=$(dpkg-deb -f "$package" Depends)
  for library in libx11-6 libpulse0; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" ||
      e2e_fail "the package's dependencies ($depends) do not name $library"
  done
  # Debian's own checks of the package: no error (warnings are reported, not failed on).
  if command -v lintian >/dev/null; then
    timeout 120 lintian --fail-on error "$package" >"$E2E_WORK/lintian.log" 2>&1 ||
      e2e_fail "lintian reports: $(grep -E '^E: ' "$E2E_WORK/lintian.log" | head -n 5)"
  fi
  mkdir -p "$root"
  dpkg-deb -x "$package" "$root"
  _install_check_files "$root/usr"
  INSTALL_BIN="$root/usr/bin"
  _install_check_command_line "$INSTALL_BIN/quenbrel"
  _install_lock_folder
  _install_check_settings_folder
  command -v lintian >/dev/null || e2e_skip "lintian is not installed (scripts/install-packages --test)"
}

e2e_main "$@"

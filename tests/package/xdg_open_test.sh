#!/usr/bin/env bash
# A songs:// address opened the way the desktop opens it (xdg-open, no desktop environment, under
# Xvfb) reaches a fresh songs and then the running one. Installed with cmake --install into a temp
# prefix, with data, config and runtime folders of its own. Usage: xdg_open_test.sh BUILD_FOLDER.
# Exit code 77 (skipped) when xdg-open, xdg-mime or Xvfb is missing.
set -euo pipefail
build=$1
for tool in xdg-open xdg-mime Xvfb; do command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }; done
work=$(mktemp -d /tmp/songs-xdg-XXXXXX)
xvfb="" songs_group=""
cleanup() {
  [ -n "$songs_group" ] && kill -- "-$songs_group" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run HOME=$work/home
export XDG_DATA_DIRS=$work/prefix/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
cmake --install "$build" --prefix "$work/prefix" --component application >/dev/null
cmake --install "$build" --prefix "$work/prefix" --component desktop >/dev/null
[ "$(xdg-mime query default x-scheme-handler/songs)" = com.fernco.tinyquest.pobo_songs.desktop ] ||
  { echo "the install did not make songs the handler of songs://"; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

expiry=$(( ($(date +%s) + 86400) * 10000000 + 621355968000000000 ))  # tomorrow, in .NET ticks
# Fresh: xdg-open runs songs in the foreground, so it is started in a group of its own.
setsid xdg-open "songs://Launcher%3Facc-1%3F$expiry" >"$work/fresh.out" 2>&1 &
songs_group=$!
for _ in $(seq 200); do compgen -G "$XDG_RUNTIME_DIR/songs-*.sock" >/dev/null && break; sleep 0.05; done
compgen -G "$XDG_RUNTIME_DIR/songs-*.sock" >/dev/null ||
  { echo "the fresh songs did not start from xdg-open:"; cat "$work/fresh.out"; exit 1; }
# Running: a second address is handed over (the running one answers) and the second start ends.
timeout 20 xdg-open "songs://Launcher%3Facc-2%3F$expiry" >"$work/second.out" 2>&1 ||
  { echo "the running songs did not take the second address:"; cat "$work/second.out"; exit 1; }
kill -0 "$songs_group" || { echo "the first songs ended"; exit 1; }
echo "xdg-open reached a fresh songs and the running one"

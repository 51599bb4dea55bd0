#!/bin/sh
# Runs a test program as on a desktop: on a private X server (xvfb-run) with a window manager
# (openbox) that frames, places and focuses its windows, and on Qt's X11 platform. The window
# manager starts the program once it is running (a window shown while openbox is still
# starting up can stay unmapped for good), and ends with the program.
# Exits 77 (the test is skipped) when xvfb-run, xauth or openbox is not installed. The X server,
# the window manager and the program get a private home, so nothing reads or writes the user's.
#
# The screen is 1280 by 1024 pixels unless TARVEX_DESKTOP_SCREEN gives another (as Xvfb takes it:
# 1280x800x24); QT_FONT_DPI, passed on as any variable, sets the resolution the program sees.
#
# Usage: RunOnDesktop.sh <test program> [arguments...]
if [ "${1:-}" = --inside-window-manager ]; then
  # Started by the window manager: run the program where this script was started, keep its
  # status, end the window manager.
  status_file=$2
  cd "$3" || exit 1
  shift 3
  "$@"
  echo $? >"$status_file"
  openbox --exit
  exit 0
fi
for tool in xvfb-run xauth openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: skipped (scripts/deps.sh test installs it)"
    exit 77
  fi
done
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
# The window manager takes its start command as one string, split as a shell splits it.
command=""
for word in "$self" --inside-window-manager "$home/status" "$PWD" "$@"; do
  command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
done
HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 ${TARVEX_DESKTOP_SCREEN:-1280x1024x24} -nolisten tcp" \
  openbox --sm-disable --startup "$command"
if [ ! -s "$home/status" ]; then
  echo "the window manager did not run the program"
  exit 1
fi
exit "$(cat "$home/status")"

#!/usr/bin/env bash
# Runs a Windows program under Wine on a desktop of its own shape: a private
# Xvfb of SIZE, with Xephyr inside it when heads are given (each head one
# monitor: Wine then counts Xinerama heads, not RandR outputs), a fresh Wine
# prefix, and the root painted a colour that no picture of Velmora has, so
# that the program can see where the desktop still shows.
#
#   tests/wine_desktop.sh SIZE [--head WxH+X+Y ...] -- PROGRAM [ARGUMENTS...]
set -euo pipefail

size=$1
shift
heads=()
while [ "$1" = --head ]; do
  heads+=(-screen "$2")
  shift 2
done
[ "$1" = -- ] || { echo "wine_desktop.sh: SIZE [--head WxH+X+Y ...] -- PROGRAM [ARGUMENTS...]" >&2; exit 2; }
shift

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-desktop.XXXXXX")
servers=()
cleanup() {
  WINEPREFIX="$scratch/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  for ((i = ${#servers[@]} - 1; i >= 0; i--)); do
    kill "${servers[i]}" 2>/dev/null && wait "${servers[i]}" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Starts an X server on a display number it picks itself (its lock files keep
# runs apart), inside the display DISPLAY names, and points DISPLAY at it.
# Without -noreset the server would forget the root's colour when the
# painter disconnects, its last client.
start_server() {
  local name=$1 number
  shift
  exec {display_fd}<> <(:)
  "$name" -displayfd "$display_fd" -nolisten tcp -noreset "$@" >"$scratch/$name.log" 2>&1 &
  servers+=($!)
  read -r -t 20 number <&"$display_fd" || { echo "wine_desktop.sh: $name did not start" >&2; cat "$scratch/$name.log" >&2; exit 1; }
  export DISPLAY=":$number"
}

start_server Xvfb -screen 0 "${size}x24"
if [ ${#heads[@]} -gt 0 ]; then
  start_server Xephyr +xinerama "${heads[@]}"
fi

export WINEPREFIX="$scratch/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
/usr/lib/wine/wine64 wineboot --init >"$scratch/wineboot.log" 2>&1
if [ ${#heads[@]} -gt 0 ]; then
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null
fi
/usr/lib/wine/wineserver -w
xsetroot -solid '#FF00FF'

/usr/lib/wine/wine64 "$@"

#!/usr/bin/env bash
# Redraws docs/window-win32.png: Lorvanta.exe under Wine on a private Xvfb, in
# the prefix scripts/test-win32 leaves (build/win32-prefix), with the probe file
# in place so that the folder is pre-filled.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/win32/Lorvanta.exe
export WINEPREFIX=$PWD/build/win32-prefix WINEARCH=win32 WINEDEBUG=-all
[ -e "$program" ] && [ -d "$WINEPREFIX" ] || { echo "run scripts/test-win32 first" >&2; exit 2; }

display=$((100 + $$ % 400))
Xvfb ":$display" -screen 0 640x400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
probe=$WINEPREFIX/drive_c/Tarvosel/QUR5
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$WINEPREFIX/drive_c/Tarvosel"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=:$display
mkdir -p "$probe"
: > "$probe/dbQUR.mdb"

wine "$program" &
id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Insert Kode 455')
sleep 1  # let the first paint land
geometry=$(xwininfo -id "$id" |
  awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2}
       END{print w "x" h "+" x "+" y}')
import -window root -crop "$geometry" +repage -strip docs/window-win32.png
echo "docs/window-win32.png: $geometry"

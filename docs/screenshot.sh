#!/usr/bin/env bash
# Redraws docs/window.png: the real window on a private Xvfb, opened on a
# throwaway prefix that holds the probe file, cut out of the screen.
# Usage: docs/screenshot.sh [program]   (default build/linux/lorvanta)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/linux/lorvanta}

work=$(mktemp -d)
display=:$((100 + $$ % 400))
Xvfb "$display" -screen 0 640x400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prefix/drive_c/Tarvosel/QUR5" "$work/prefix/dosdevices" "$work/runtime"
ln -s ../drive_c "$work/prefix/dosdevices/c:"
: > "$work/prefix/drive_c/Tarvosel/QUR5/dbQUR.mdb"
chmod 700 "$work/runtime"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime WINEPREFIX=$work/prefix \
  "$program" &
app=$!
id=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name '^Insert Kode 455')
sleep 0.5  # let the first paint land
geometry=$(DISPLAY=$display xwininfo -id "$id" |
  awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2}
       END{print w "x" h "+" x "+" y}')
DISPLAY=$display import -window root -crop "$geometry" +repage -strip docs/window.png
echo "docs/window.png: $geometry"

# Sourced by the scripts that run Windows programs under Wine. Picks the build
# this machine can run and starts a throwaway prefix on an X server of its own.
#
# After `wine_pick_build`: WINE_BITS (32 or 64), WINE_PRESET (win32 or win64)
# and WINE_BUILD_NOTE, the line that says which it is.
# After `wine_start_session PREFIX`: DISPLAY, WINEPREFIX and WINE (the Wine
# loader to call) are set, the prefix is new, and both end when the script
# exits.

wine_pick_build() {
  if "$(dirname "${BASH_SOURCE[0]}")/../can-run-32bit"; then
    WINE_BITS=32 WINE_PRESET=win32
    WINE_BUILD_NOTE="Win32 tests: 32-bit under Wine"
  else
    WINE_BITS=64 WINE_PRESET=win64
    WINE_BUILD_NOTE="Win32 tests: x86-64 build under 64-bit Wine; this machine cannot run 32-bit programs"
  fi
}

wine_session_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$wine_xvfb_pid" 2>/dev/null || true
  wait "$wine_xvfb_pid" 2>/dev/null || true
}

# Runs a Wine command quietly; on failure shows the end of what it printed.
# Into a file, not a pipe: the wineserver it starts keeps a pipe open.
wine_quietly() {
  local out status=0
  out=$(mktemp)
  "$@" >"$out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || tail -n 20 "$out" >&2
  rm -f "$out"
  return "$status"
}

wine_start_session() {
  local prefix=$1 display
  # Wine draws into an X server of our own; DISPLAY must be set before the
  # prefix's first wine command.
  display=$(( 90 + $$ % 400 ))
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  wine_xvfb_pid=$!
  export DISPLAY=":$display" WINEPREFIX=$prefix WINEDEBUG=-all
  if [ "$WINE_BITS" = 32 ]; then
    export WINEARCH=win32
    WINE=wine
  else
    # The 64-bit loader itself: /usr/bin/wine starts the 32-bit one when it is
    # installed, and that cannot run here.
    export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64
    WINE=/usr/lib/wine/wine64
  fi
  # No Mono or Gecko installer prompts, and a crash ends the process instead
  # of waiting in the debugger.
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
  trap wine_session_cleanup EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb :$display did not start" >&2; return 1; }

  rm -rf "$prefix"
  wine_quietly "$WINE" wineboot.exe -i
  # Without a window manager Wine draws the frame itself only when not "decorated".
  wine_quietly "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f
  wineserver -w
}

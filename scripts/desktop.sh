# A virtual desktop like a user's: an Xvfb display with a window manager (openbox) on it, so
# that windows get frames and titles, and activation and closing behave as on Windows. Sourced.
#
#   desktop_start [WIDTHxHEIGHTxDEPTH]   starts both and exports DISPLAY; returns 1 on failure
#   desktop_stop                         ends both (safe to call twice, or without a start)

desktop_xvfb=
desktop_wm=
desktop_dispfile=

desktop_start() {
  local geometry=${1:-1024x768x24}
  desktop_dispfile=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$desktop_dispfile" >/dev/null 2>&1 &
  desktop_xvfb=$!
  local _
  for _ in $(seq 100); do [ -s "$desktop_dispfile" ] && break; sleep 0.05; done
  if [ ! -s "$desktop_dispfile" ]; then
    echo "desktop: Xvfb did not start" >&2
    desktop_stop
    return 1
  fi
  export DISPLAY=":$(head -n1 "$desktop_dispfile")"
  openbox --sm-disable </dev/null >/dev/null 2>&1 &
  desktop_wm=$!
  # The window manager is up once it names itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$desktop_wm" 2>/dev/null || break
    sleep 0.05
  done
  echo "desktop: the window manager did not start" >&2
  desktop_stop
  return 1
}

desktop_stop() {
  [ -n "$desktop_wm" ] && { kill "$desktop_wm" 2>/dev/null; wait "$desktop_wm" 2>/dev/null; }
  [ -n "$desktop_xvfb" ] && { kill "$desktop_xvfb" 2>/dev/null; wait "$desktop_xvfb" 2>/dev/null; }
  [ -n "$desktop_dispfile" ] && rm -f "$desktop_dispfile"
  desktop_wm= desktop_xvfb= desktop_dispfile=
}

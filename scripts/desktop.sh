# A virtual desktop like a user's: an Xvfb display with a window manager (openbox) on it, so
# that windows get frames and titles, and activation and closing behave as on Windows. Sourced.
#
#   desktop_start [WIDTHxHEIGHTxDEPTH]   starts both and exports DISPLAY; returns 1 on failure.
#                                        With DESKTOP_WM=none the display alone (a bare Xvfb, for
#                                        console programs, and for measuring without a window
#                                        manager)
#   desktop_stop                         ends both (safe to call twice, or without a start)
#   desktop_release                      ends both once the Wine server of $WINEPREFIX has
#                                        ended, without waiting for it (same safety)

desktop_xvfb=
desktop_wm=
desktop_dispfile=

desktop_start() {
  local geometry=${1:-1024x768x24}
  desktop_dispfile=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$desktop_dispfile" >/dev/null 2>&1 &
  desktop_xvfb=$!
  # Generous waits: on a loaded machine (a parallel test run beside a build) either may take
  # seconds to come up.
  local _
  for _ in $(seq 600); do [ -s "$desktop_dispfile" ] && break; sleep 0.05; done
  if [ ! -s "$desktop_dispfile" ]; then
    echo "desktop: Xvfb did not start" >&2
    desktop_stop
    return 1
  fi
  export DISPLAY=":$(head -n1 "$desktop_dispfile")"
  [ "${DESKTOP_WM:-openbox}" = none ] && return 0
  # The window manager is up once it names itself on the root window; one that ended at its
  # start is given a second chance.
  local attempt
  for attempt in 1 2; do
    openbox --sm-disable </dev/null >/dev/null 2>&1 &
    desktop_wm=$!
    for _ in $(seq 600); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$desktop_wm" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$desktop_wm" 2>/dev/null && break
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

# A Wine session's desktop process (explorer) keeps the display it was started on, and every
# later program of the session takes its graphics driver from it: a session that outlives the
# script (a program left open, another run, the server's few seconds of persistence) must keep
# that display. A detached watcher ends the desktop when the session is over.
desktop_release() {
  if [ -z "$desktop_xvfb" ] || [ -z "${WINEPREFIX:-}" ]; then
    desktop_stop
    return
  fi
  local wm=$desktop_wm xvfb=$desktop_xvfb file=$desktop_dispfile
  (
    trap '' HUP INT TERM
    wineserver -w
    # Only the processes started here: a number can be reused by another after a long session.
    for p in $wm $xvfb; do
      case "$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)" in
        openbox\ *|Xvfb\ *) kill "$p" ;;
      esac
    done
    rm -f "$file"
  ) </dev/null >/dev/null 2>&1 &
  disown $! 2>/dev/null
  desktop_wm= desktop_xvfb= desktop_dispfile=
}

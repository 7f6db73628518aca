#!/usr/bin/env bash
# Runs a command on a virtual X display (1600 × 1000, 24 bits) with a session bus and a window
# manager (maximising and activating windows need one), drawing with the software renderer.
# Usage: tests/desktop/xvfb_rig.sh COMMAND [ARG...]
set -euo pipefail
export LIBGL_ALWAYS_SOFTWARE=1
# The rig's session bus starts no service on demand (session_bus.conf): the accessibility
# registry's start could take its full two minutes on a loaded machine, and GTK and WebKit's page
# process waited for it meanwhile. GSettings keeps its values in memory, as dconf is not started.
export NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=memory
here=$(cd "$(dirname "$0")" && pwd)
exec dbus-run-session --config-file="$here/session_bus.conf" -- xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  # The window manager is kept running: a test that activates a window fails without one, so one
  # that ends is started again, and what it said is shown once the command is done.
  wm_log=$(mktemp)
  ( while :; do
      openbox --sm-disable >>"$wm_log" 2>&1 && code=0 || code=$?
      echo "rig: openbox ended with status $code" >>"$wm_log"
      sleep 0.5
    done ) &
  keeper=$!
  # Ready once the window manager names itself on the root window; a loaded machine can take a while.
  ready=no
  for _ in $(seq 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then ready=yes; break; fi
    sleep 0.1
  done
  [ "$ready" = yes ] || echo "rig: no window manager after a minute" >&2
  status=0
  "$@" || status=$?
  wm=$(pgrep -P "$keeper" || true)
  kill "$keeper" 2>/dev/null || true
  [ -z "$wm" ] || kill $wm 2>/dev/null || true
  if [ "$ready" = no ] || grep -q "^rig: openbox ended" "$wm_log"; then
    echo "rig: the window manager said:" >&2
    cat "$wm_log" >&2
  fi
  rm -f "$wm_log"
  exit "$status"
' rig "$@"

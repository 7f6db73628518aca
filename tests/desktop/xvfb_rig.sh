#!/usr/bin/env bash
# Runs a command on a virtual X display (1600 × 1000, 24 bits) with a session bus and a window
# manager (maximising needs one), drawing with the software renderer.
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
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # Ready once the window manager names itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  status=0
  "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit "$status"
' rig "$@"

#!/usr/bin/env bash
# The client's accessible tree as assistive technology sees it: starts an X
# display (unless one is given), a D-Bus session of its own, and through it
# the accessibility bus, then reads the tree with tests/scripts/accessible_tree.py.
# Usage: accessibility_test.sh <client binary>. Exit 77 (skipped) when the
# AT-SPI tools (or xdotool, which presses the Preferences key) are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
client="$1"

# The system's Python, where Debian installs pyatspi (a python3 earlier in
# PATH, such as a version manager's, does not see it).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if ! "$python" -c 'import pyatspi' 2>/dev/null || ! command -v dbus-run-session >/dev/null ||
  [ ! -x /usr/libexec/at-spi-bus-launcher ] || ! command -v xdotool >/dev/null; then
  echo "SKIP: needs python3-pyatspi, dbus, at-spi2-core and xdotool (scripts/setup.sh installs them)"
  exit 77
fi

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

# The toolkit's bridge must not be switched off, and the session is ours
# alone: no session bus or accessibility bus of the caller is used.
unset NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
dbus-run-session -- "$python" "$here/accessible_tree.py" "$client" </dev/null

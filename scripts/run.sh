#!/usr/bin/env bash
# Sets up the machine, builds, starts the local demo server and the client against it.
# The demo server stops when the client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
# OMBRITH_RUN_NO_BUILD=1 skips the set-up and the build and OMBRITH_BUILD_DIR
# names another build directory (the end-to-end test uses both).
if [ -z "${OMBRITH_RUN_NO_BUILD:-}" ]; then
  scripts/setup.sh
  scripts/build.sh
fi
build="${OMBRITH_BUILD_DIR:-build}"

port="${OMBRITH_DEMO_PORT:-3102}"
server=""
if [ -x "$build/ombrith-demo-server" ]; then
  ready="$(mktemp)"
  # The demo server also serves the demo soundpack the build synthesises
  # (build/demo_soundpack/) over HTTP on a free loopback port; the client's
  # soundpack updater fetches it from there into the player's soundpack.
  web=()
  if [ -d "$build/demo_soundpack" ]; then
    web=(--web-port "${OMBRITH_DEMO_WEB_PORT:-0}" --web-root "$build/demo_soundpack")
  fi
  "$build/ombrith-demo-server" --port "$port" "${web[@]}" >"$ready" &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; rm -f "$ready"' EXIT
  # The client connects on its first tick: wait until the server listens
  # (it makes its certificate first), at most 10 seconds.
  for _ in $(seq 100); do
    if grep -q '^listening' "$ready" || ! kill -0 "$server" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if ! grep -q '^listening' "$ready"; then
    echo "run: the demo server did not start on port $port; the client connects anyway" >&2
  fi
  # The web address goes to this client through its environment only: the
  # player's configuration (its web_host and web_port) is left as it is.
  web_port="$(sed -n 's/^web \([0-9][0-9]*\)$/\1/p' "$ready" | head -n 1)"
  if [ -n "$web_port" ]; then
    export OMBRITH_WEB_ADDRESS="127.0.0.1:$web_port"
  elif [ ${#web[@]} -gt 0 ]; then
    echo "run: the demo server's web role did not start; the soundpack is not updated from it" >&2
  fi
  if [ "$port" != 3102 ]; then
    echo "run: the client connects to the port in its configuration (3102 unless changed);" \
      "type 'connect $port' in it to reach this demo server" >&2
  fi
fi
"$build/ombrith" "$@"

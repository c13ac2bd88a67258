#!/usr/bin/env bash
# Takes the screenshots the AppStream metadata names
# (packaging/com.ombrith.Client.metainfo.xml) from the built client playing
# the demo world, on a virtual X display, into packaging/screenshots/:
#
#   tools/take_screenshots.sh [build-dir]      (default: build)
#
#   demo-town-square.png  logged in, the companions invited, direction buttons on
#   demo-fight.png        fighting the rat in the inn's cellar
#
# The PNGs are committed; the team publishes them at the addresses the
# metadata gives. Run this again when the client's looks change. Needs what
# scripts/setup.sh installs (xvfb, xdotool, xwd) and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--on-display" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --on-display "${1:-build}"
fi
build="$2"
out=packaging/screenshots
width=1200
height=800
mkdir -p "$out"

work="$(mktemp -d)"
server_pid=""
client_pid=""
cleanup() {
  [ -z "$client_pid" ] || kill "$client_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls the command every 0.2 s for at most $1 seconds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

"$build/ombrith-demo-server" --port 0 --web-port 0 --state-dir "$work/state" >"$work/server.out" 2>/dev/null &
server_pid=$!
wait_for 20 grep -q '^web [0-9]' "$work/server.out" || { echo "take_screenshots: the demo server did not start" >&2; exit 1; }
port="$(sed -n 's/^listening //p' "$work/server.out")"
web_port="$(sed -n 's/^web //p' "$work/server.out")"

config="$work/home/Library/Ombrith"
mkdir -p "$config"
cat >"$config/ombrith.cfg" <<EOF
<?xml version="1.0" encoding="ISO-8859-1"?>
<system_config_list>
  <system_audio_enable>0</system_audio_enable>
  <connect_address>127.0.0.1</connect_address>
  <connect_port>$port</connect_port>
  <window_width>$width</window_width>
  <window_height>$height</window_height>
  <window_x>0</window_x>
  <window_y>0</window_y>
</system_config_list>
EOF
HOME="$work/home" OMBRITH_WEB_ADDRESS="127.0.0.1:$web_port" "$build/ombrith" >/dev/null 2>&1 &
client_pid=$!

window=""
find_window() {
  window="$(xdotool search --onlyvisible --pid "$client_pid" --name '^Ombrith' 2>/dev/null | head -n 1)"
  [ -n "$window" ]
}
wait_for 30 find_window || { echo "take_screenshots: no client window" >&2; exit 1; }
xdotool windowfocus --sync "$window"

say() {
  xdotool type --delay 20 "$1"
  xdotool key Return
}
# The picture is still when two dumps half a second apart are the same
# (the sky and the chatter may keep it moving: then it is taken anyway).
settle() {
  local deadline=$((SECONDS + $1))
  xwd -silent -id "$window" >"$work/a.xwd"
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.5
    xwd -silent -id "$window" >"$work/b.xwd"
    cmp -s "$work/a.xwd" "$work/b.xwd" && return 0
    mv "$work/b.xwd" "$work/a.xwd"
  done
}
shot() {
  settle "$2"
  xwd -silent -id "$window" >"$work/shot.xwd"
  python3 tools/xwd_to_png.py "$work/shot.xwd" "$out/$1"
  echo "take_screenshots: $out/$1"
}

titled() { xdotool getwindowname "$window" 2>/dev/null | grep -q '^Ombrith - Player'; }
say Aldric
say demo
wait_for 30 titled || { echo "take_screenshots: the login did not finish" >&2; exit 1; }
say "invite bran"
say "invite lira"
say "show dirs"
say "look"
shot demo-town-square.png 8

for step in south west down "wield sword" "kill rat"; do
  say "$step"
done
shot demo-fight.png 4

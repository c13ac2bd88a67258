#!/usr/bin/env bash
# Idle CPU of the client next to a bare toolkit frame with the same 20 ms
# timer (build/bench_bare_frame), both running at once on one virtual X
# display, so that the other work on the machine weighs on both alike.
# The client is logged into the demo world (build/ombrith-demo-server) with
# every panel on: status bar with sky, health, enemy and experience bars, a
# group of three, the docked map, direction, hint, function-key and popup
# buttons, the channel window and the Quest Log popup. The demo world keeps
# sending what it sends to an idle player (the sky each second, gossip,
# healing). Over each of several rounds the CPU time of both processes (all
# threads, from /proc/<pid>/task/*/schedstat) is read, and the ratio
# client / frame is printed per round with the median at the end.
# The demo world's gossip comes at random, so rounds of 10 s differ by the
# lines that happened to come (per-round ratios 0.9-1.6 for one build);
# rounds of 30 s average them out (1.1-1.3), hence the default.
# Usage: bench/idle_vs_frame.sh [rounds [seconds]]   (default 8 rounds of 30 s;
# expects build/ with ombrith, ombrith-demo-server and bench_bare_frame;
# needs xvfb-run and xdotool, and openbox and xprop for OMBRITH_IDLE_WM=openbox)
# With OMBRITH_IDLE_WM=openbox both run under the Openbox window manager, as
# on a player's desktop, started on the virtual display before them (without
# a window manager the toolkit asks the X server once per frame whether one
# supports frame timing, which a window manager's answer spares).
# With $OMBRITH_IDLE_HOOK set, that shell command runs in place of the rounds,
# once both are idle, with $CLIENT and $FRAME holding their process ids: to
# profile or trace them in the same state, e.g.
#   OMBRITH_IDLE_HOOK='perf record -g -p $CLIENT -o idle.data -- sleep 10' bench/idle_vs_frame.sh
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-8}"
seconds="${2:-30}"
build="${OMBRITH_BUILD_DIR:-build}"
for program in ombrith ombrith-demo-server bench_bare_frame; do
  [ -x "$build/$program" ] || { echo "idle_vs_frame: $build/$program is missing (build first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/measure.sh" <<INNER
#!/usr/bin/env bash
set -euo pipefail
home="$work/home"
mkdir -p "\$home/Library/Ombrith/char_configs"
coproc SERVER { exec "$build/ombrith-demo-server" --port 0 --no-web --state-dir "$work/state" 2>/dev/null; }
read -r _ port <&"\${SERVER[0]}"
cat > "\$home/Library/Ombrith/ombrith.cfg" <<CFG
<?xml version="1.0" encoding="ISO-8859-1"?>
<system_config_list>
  <system_audio_enable>0</system_audio_enable>
  <connect_address>127.0.0.1</connect_address>
  <connect_port>\$port</connect_port>
</system_config_list>
CFG
cat > "\$home/Library/Ombrith/char_configs/Bencher.cfg" <<CFG
<single_config>
  <name>Bencher</name>
  <status_bar>1</status_bar>
  <sky_bar>1</sky_bar>
  <exp_display>1</exp_display>
  <hpbar_enable>1</hpbar_enable>
  <enemy_hpbar_enable>1</enemy_hpbar_enable>
  <group_status_display>1</group_status_display>
  <automap_display>1</automap_display>
  <automap_docked>1</automap_docked>
  <direction_button_enable>1</direction_button_enable>
  <hint_button_enable>1</hint_button_enable>
  <fkey_button_display>1</fkey_button_display>
  <popup_display>1</popup_display>
  <channel_window_enable>1</channel_window_enable>
  <mw_scrollbar_enable>1</mw_scrollbar_enable>
</single_config>
CFG
wm=""
if [ "\${OMBRITH_IDLE_WM:-}" = openbox ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=\$!
  for _ in \$(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { echo "idle_vs_frame: openbox did not start" >&2; exit 1; }
fi
HOME="\$home" "$build/ombrith" >/dev/null 2>&1 &
client=\$!
"$build/bench_bare_frame" >/dev/null 2>&1 &
frame=\$!
cleanup() { kill \$client \$frame \$wm 2>/dev/null || true; kill \$SERVER_PID 2>/dev/null || true; }
trap cleanup EXIT

window=""
for _ in \$(seq 150); do
  window=\$(xdotool search --onlyvisible --pid \$client --name '^Ombrith' 2>/dev/null | head -1 || true)
  [ -n "\$window" ] && break
  sleep 0.2
done
[ -n "\$window" ] || { echo "idle_vs_frame: the client's window did not appear" >&2; exit 1; }
sleep 2
xdotool windowfocus --sync \$window
say() { xdotool type --delay 20 -- "\$1"; xdotool key Return; sleep 1; }
say Bencher
say secret
logged_in=""
for _ in \$(seq 75); do
  logged_in=\$(xdotool search --onlyvisible --pid \$client --name '^Ombrith - Player Bencher' 2>/dev/null | head -1 || true)
  [ -n "\$logged_in" ] && break
  sleep 0.2
done
[ -n "\$logged_in" ] || { echo "idle_vs_frame: the client did not log in" >&2; exit 1; }
say "invite bran"
say "invite lira"
say "quests"
xdotool windowfocus --sync \$window
sleep 5

cpu_ns() { # all threads of a process, nanoseconds on the CPU
  cat /proc/\$1/task/*/schedstat 2>/dev/null | awk '{ s += \$1 } END { printf "%.0f", s }'
}
if [ -n "\${OMBRITH_IDLE_HOOK:-}" ]; then
  CLIENT=\$client FRAME=\$frame bash -c "\$OMBRITH_IDLE_HOOK"
  exit 0
fi
ratios=""
for round in \$(seq $rounds); do
  c0=\$(cpu_ns \$client); f0=\$(cpu_ns \$frame); s0=\$(date +%s.%N)
  sleep $seconds
  c1=\$(cpu_ns \$client); f1=\$(cpu_ns \$frame); s1=\$(date +%s.%N)
  line=\$(awk -v c="\$((c1 - c0))" -v f="\$((f1 - f0))" -v s="\$s0" -v e="\$s1" -v r="\$round" \
    'BEGIN { w = e - s; printf "round %d: client %.3f %%, bare frame %.3f %% of one core over %.1f s, ratio %.2f\n",
             r, 100 * c / 1e9 / w, 100 * f / 1e9 / w, w, (f > 0 ? c / f : 0) }')
  echo "\$line"
  ratios="\$ratios \$(echo "\$line" | sed 's/.*ratio //')"
done
echo "\$ratios" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = \$1 } END { printf "median ratio client / bare frame: %.2f (%d rounds)\n", v[int((NR + 1) / 2)], NR }'
INNER
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1920x1200x24" "$work/measure.sh"

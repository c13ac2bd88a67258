#!/usr/bin/env bash
# Idle CPU use of the client logged in, once with the status display, the
# status bar with its sky and the group display shown and fed (hp, enemy,
# experience, sky, icons, a group of six), once with those panels
# switched off in the character's settings, measured one after the other in
# the same run. The scripted demo server sends the records once; then
# nothing happens and the client's CPU time is read over a window.
# Usage: bench/idle_cpu_panels.sh [seconds]   (default 20; expects build/)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/measure.sh" <<INNER
#!/usr/bin/env bash
set -euo pipefail
measure() { # name panels(1/0)
  local name=\$1 on=\$2 home="$work/home-\$1"
  mkdir -p "\$home/Library/Ombrith/char_configs"
  coproc SERVER { exec build/ombrith-demo-server --script --port 0; }
  local port
  read -r _ port <&"\${SERVER[0]}"
  cat > "\$home/Library/Ombrith/ombrith.cfg" <<CFG
<?xml version="1.0" encoding="ISO-8859-1"?>
<system_config_list>
  <system_audio_enable>0</system_audio_enable>
  <connect_address>127.0.0.1</connect_address>
  <connect_port>\$port</connect_port>
</system_config_list>
CFG
  cat > "\$home/Library/Ombrith/char_configs/\$name.cfg" <<CFG
<single_config>
  <name>\$name</name>
  <status_bar>\$on</status_bar>
  <sky_bar>\$on</sky_bar>
  <exp_display>\$on</exp_display>
  <hpbar_enable>\$on</hpbar_enable>
  <enemy_hpbar_enable>\$on</enemy_hpbar_enable>
  <group_status_display>\$on</group_status_display>
</single_config>
CFG
  HOME="\$home" build/ombrith &
  local pid=\$!
  # Wait for the connection, then log in and feed every panel once.
  local event=""
  while read -r event _ <&"\${SERVER[0]}"; do [ "\$event" = connected ] && break; done
  {
    echo "send ;slogin;\$name;elogin;"
    echo "send ;shp;120 150 30 40 88 100;ehp;;senemyhp;55 a large black rat;eenemyhp;;sxpp;250 40;expp;"
    echo "send ;sskystate;110 3 845 2:05 pm;eskystate;;sicons;10100;eicons;"
    echo "send ;sgroup;100 120 50 80 30 30 \$name\\\\n80 100 20 20 90 100 Bran\\\\n40 90 70 80 100 100 Lira\\\\n10 20 0 0 5 10 -Rex\\\\n60 60 10 10 50 50 Ann\\\\n5 40 3 30 2 20 .Pip.;egroup;"
  } >&"\${SERVER[1]}"
  sleep 5
  ticks() { awk '{print \$14 + \$15}' /proc/\$pid/stat; }
  local t0 s0 t1 s1 hz
  t0=\$(ticks); s0=\$(date +%s.%N)
  sleep "$seconds"
  t1=\$(ticks); s1=\$(date +%s.%N)
  hz=\$(getconf CLK_TCK)
  awk -v a="\$t0" -v b="\$t1" -v s="\$s0" -v e="\$s1" -v hz="\$hz" -v n="\$name" \
    'BEGIN { printf "idle CPU, %s: %.2f %% of one core over %.1f s\n", n, 100 * (b - a) / hz / (e - s), e - s }'
  kill -TERM \$pid
  wait \$pid || true
  echo quit >&"\${SERVER[1]}"
  wait "\$SERVER_PID" 2>/dev/null || true
}
measure Panels 1
measure Plain 0
INNER
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/measure.sh"

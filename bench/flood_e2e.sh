#!/usr/bin/env bash
# End-to-end flood: the real client at its default window size under a
# virtual X display, connected over TLS on loopback to the demo server in
# script mode, which sends N MB of coloured game text as fast as the client
# reads it. After the last byte is written the server sends a "login"
# record; the client handles it only after everything before it went
# through the display path, and then reports its settings ("mclstatus"), so
# that line reaching the server is the end of the run.
#
# Per run: MB/s from the flood command to the settings report, the client's
# CPU seconds (all threads, from /proc/<pid>/task/*/schedstat) per MB, and
# its resident memory (VmRSS) before the text and at the end. Then the
# median of the runs, and `openssl speed` as a yardstick of the machine.
#
# Usage: bench/flood_e2e.sh [MB [runs]]      (default 100 MB, 3 runs)
#        bench/flood_e2e.sh --smoke          (1 MB, 1 run, no yardstick)
# Expects build/ (or $OMBRITH_BUILD_DIR) with ombrith and ombrith-demo-server;
# $OMBRITH_FLOOD_CLIENT measures another client binary; with
# $OMBRITH_FLOOD_PERF=FILE the client is profiled during the flood with
# `perf record -g` into FILE (one run). Needs xvfb-run and
# xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  set -- 1 1
fi
mb="${1:-100}"
runs="${2:-3}"
build="${OMBRITH_BUILD_DIR:-build}"
client_binary="${OMBRITH_FLOOD_CLIENT:-$build/ombrith}"
for program in "$client_binary" "$build/ombrith-demo-server"; do
  [ -x "$program" ] || { echo "flood_e2e: $program is missing (build first)" >&2; exit 1; }
done
client_binary=$(readlink -f "$client_binary")
server_binary=$(readlink -f "$build/ombrith-demo-server")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/run_once.sh" <<'INNER'
#!/usr/bin/env bash
# One run: prints "mbps cpu_s_per_mb rss_start_mib rss_end_mib seconds".
set -euo pipefail
client_binary="$1"; server_binary="$2"; bytes="$3"; work="$4"
home="$work/home.$$"
rm -rf "$home"
mkdir -p "$home/Library/Ombrith"
coproc SERVER { exec "$server_binary" --script --port 0 --no-web --state-dir "$work/state" 2>/dev/null; }
server_in=${SERVER[1]}
server_out=${SERVER[0]}
server_pid=$SERVER_PID
client=""
cleanup() {
  [ -n "$client" ] && kill "$client" 2>/dev/null || true
  kill "$server_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
read -r -t 30 _ port <&"$server_out"
cat > "$home/Library/Ombrith/ombrith.cfg" <<CFG
<?xml version="1.0" encoding="ISO-8859-1"?>
<system_config_list>
  <uuid>0f1e2d3c4b5a69788796a5b4c3d2e1f0</uuid>
  <uuid_create_time>1700000000</uuid_create_time>
  <system_audio_enable>0</system_audio_enable>
  <connect_address>127.0.0.1</connect_address>
  <connect_port>$port</connect_port>
</system_config_list>
CFG
HOME="$home" "$client_binary" >"$work/client.out" 2>&1 &
client=$!

# Waits for an event line starting with $1; the line is left in $event.
event=""
wait_event() {
  while IFS= read -r -t 120 event <&"$server_out"; do
    case "$event" in "$1"*) return 0 ;; esac
  done
  echo "flood_e2e: no '$1' from the server; the client's output:" >&2
  tail -20 "$work/client.out" >&2
  return 1
}
wait_event connected
wait_event "line _mClient"
window=""
for _ in $(seq 150); do
  window=$(xdotool search --onlyvisible --pid "$client" --name '^Ombrith' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "flood_e2e: the client's window did not appear" >&2; exit 1; }
sleep 2

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$client/status"; }
cpu_ns() { cat /proc/"$client"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
rss0=$(rss_kib)
perf_pid=""
if [ -n "${OMBRITH_FLOOD_PERF:-}" ]; then
  perf record -F 1999 -g -p "$client" -o "$OMBRITH_FLOOD_PERF" >/dev/null 2>&1 &
  perf_pid=$!
  sleep 1
fi
c0=$(cpu_ns)
t0=$(date +%s.%N)
echo "flood $bytes" >&"$server_in"
wait_event "flooded"
echo 'send ;slogin;Bencher;elogin;' >&"$server_in"
wait_event "line mclstatus"
t1=$(date +%s.%N)
c1=$(cpu_ns)
rss1=$(rss_kib)
if [ -n "$perf_pid" ]; then
  kill -INT "$perf_pid"
  wait "$perf_pid" || true
fi
echo quit >&"$server_in"
awk -v b="$bytes" -v t0="$t0" -v t1="$t1" -v c="$((c1 - c0))" -v r0="$rss0" -v r1="$rss1" \
  'BEGIN { mb = b / 1e6; s = t1 - t0; printf "%.1f %.5f %.1f %.1f %.3f\n", mb / s, c / 1e9 / mb, r0 / 1024, r1 / 1024, s }'
INNER
chmod +x "$work/run_once.sh"

echo "flood_e2e: $mb MB of coloured text, $runs run(s), client $client_binary"
# Each run has a virtual X display of its own, as a player's session would:
# the toolkit keeps what it learnt about the display's visuals on the
# display, so a second client on the same one would start differently.
bytes=$(( mb * 1000000 ))
for run in $(seq "$runs"); do
  line=$(xvfb-run -a -s "-screen 0 1920x1200x24" "$work/run_once.sh" "$client_binary" "$server_binary" "$bytes" "$work")
  set -- $line
  printf "run %d: %6.1f MB/s  %.5f CPU s/MB  RSS %.1f MiB before, %.1f MiB after (+%.1f)  %.3f s\n" \
    "$run" "$1" "$2" "$3" "$4" "$(awk -v a="$3" -v b="$4" 'BEGIN { print b - a }')" "$5"
  echo "$line" >> "$work/results"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf "median: %s MB/s  %s CPU s/MB  RSS %s MiB before, %s MiB after\n" \
  "$(cut -d' ' -f1 "$work/results" | median)" "$(cut -d' ' -f2 "$work/results" | median)" \
  "$(cut -d' ' -f3 "$work/results" | median)" "$(cut -d' ' -f4 "$work/results" | median)"
if [ "$smoke" = 0 ] && command -v openssl >/dev/null; then
  echo "yardstick: openssl speed -seconds 3 -evp aes-128-gcm"
  openssl speed -seconds 3 -evp aes-128-gcm 2>/dev/null | tail -2
fi

#!/usr/bin/env bash
# Checks a Debian package of the client made by scripts/package.sh:
#
#   scripts/check_package.sh [--dpkg] [--build-dir DIR] PACKAGE.deb
#
# 1. lintian finds no error, and every warning's tag is explained in
#    README.md ("Debian package").
# 2. The package is unpacked into a throw-away root, or with --dpkg (as root)
#    installed with dpkg and removed again at the end.
# 3. desktop-file-validate and appstreamcli validate pass on the installed
#    desktop entry and AppStream metadata; the icons are there at every size.
# 4. No installed program holds the path of this source tree or of DIR (the
#    build directory the package came from).
# 5. Under a virtual X display (xvfb-run): the installed demo server starts
#    and serves its installed demo soundpack; the installed client starts
#    against it, its window appears (with the window class the desktop
#    entry names), it connects and remembers the server's key, and its
#    soundpack updater fetches the demo sounds.
# Each step prints what it checked; the first failure stops the script with
# a message and a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"

app_id=com.ombrith.Client
icon_sizes=(16 22 24 32 48 64 128 256 512)

fail() {
  echo "check_package: $*" >&2
  exit 1
}

# Waits until the command succeeds, polling every 0.2 s, for at most
# $1 seconds.
wait_for() {
  local seconds="$1"
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# --- 5. The installed programs under X (run by xvfb-run, see below) ---------
if [ "${1:-}" = "--run-installed" ]; then
  root="${2%/}"
  work="$3"
  games="$root/usr/games"
  soundpack="$root/usr/share/ombrith/demo_soundpack"
  home="$work/home"
  config="$home/Library/Ombrith"
  mkdir -p "$config"
  chmod 700 "$home/Library" "$config"

  server_pid=""
  client_pid=""
  cleanup() {
    [ -z "$client_pid" ] || kill "$client_pid" 2>/dev/null || true
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
  }
  trap cleanup EXIT

  # Free ports, and an explicit web port: a demo soundpack the installed
  # server cannot find stops it instead of only switching its web role off.
  "$games/ombrith-demo-server" --port 0 --web-port 0 --state-dir "$work/server-state" \
    >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  server_ready() {
    grep -q '^web [0-9]' "$work/server.out" || ! kill -0 "$server_pid" 2>/dev/null
  }
  wait_for 20 server_ready || true
  port="$(sed -n 's/^listening \([0-9][0-9]*\)$/\1/p' "$work/server.out")"
  web_port="$(sed -n 's/^web \([0-9][0-9]*\)$/\1/p' "$work/server.out")"
  if [ -z "$port" ] || [ -z "$web_port" ]; then
    cat "$work/server.err" >&2
    fail "the installed demo server did not start its game and web roles"
  fi
  grep -F "the soundpack in $soundpack" "$work/server.err" >/dev/null ||
    fail "the installed demo server does not serve the installed soundpack: $(head -n 3 "$work/server.err")"
  echo "check_package: the installed demo server listens on port $port and serves $soundpack on port $web_port"

  cat >"$config/ombrith.cfg" <<EOF
<?xml version="1.0" encoding="ISO-8859-1"?>
<system_config_list>
  <system_audio_enable>0</system_audio_enable>
  <connect_address>127.0.0.1</connect_address>
  <connect_port>$port</connect_port>
</system_config_list>
EOF
  HOME="$home" OMBRITH_WEB_ADDRESS="127.0.0.1:$web_port" "$games/ombrith" >"$work/client.out" 2>&1 &
  client_pid=$!

  window=""
  client_window() {
    kill -0 "$client_pid" 2>/dev/null || return 0
    window="$(xdotool search --all --onlyvisible --pid "$client_pid" --name '^Ombrith( - |$)' 2>/dev/null | head -n 1)"
    [ -n "$window" ]
  }
  wait_for 30 client_window || true
  if [ -z "$window" ]; then
    tail -n 20 "$work/client.out" >&2
    fail "no window of the installed client appeared"
  fi
  desktop_class="$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$app_id.desktop")"
  xdotool search --all --pid "$client_pid" --class "^$desktop_class\$" >/dev/null 2>&1 ||
    fail "the client's windows do not have the class '$desktop_class' its desktop entry names"
  echo "check_package: the installed client shows its window ($window, class $desktop_class)"

  known_server() { grep -Eq "^[^ ]+ $port " "$config/known_servers.txt" 2>/dev/null; }
  wait_for 30 known_server || fail "the installed client did not connect to the demo server (no key remembered)"
  echo "check_package: the installed client connected and remembered the demo server's key"

  sounds_fetched() {
    local f
    for f in "$soundpack"/demo/*.ogg; do
      cmp -s "$f" "$config/soundpack/demo/$(basename "$f")" || return 1
    done
  }
  wait_for 60 sounds_fetched || fail "the installed client did not fetch the demo soundpack from the demo server"
  echo "check_package: the installed client fetched the demo soundpack: $(cd "$soundpack/demo" && echo *.ogg)"
  exit 0
fi

# --- Arguments ----------------------------------------------------------------
use_dpkg=false
build_dir=""
deb=""
while [ $# -gt 0 ]; do
  case "$1" in
    --dpkg) use_dpkg=true; shift ;;
    --build-dir) [ $# -ge 2 ] || fail "--build-dir needs a directory"
                 build_dir="$(cd "$2" && pwd)"; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) fail "unknown option '$1' (see --help)" ;;
    *) [ -z "$deb" ] || fail "one package at a time"
       deb="$1"; shift ;;
  esac
done
[ -n "$deb" ] || fail "usage: scripts/check_package.sh [--dpkg] [--build-dir DIR] PACKAGE.deb"
[ -f "$deb" ] || fail "no file $deb"
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
package="$(dpkg-deb -f "$deb" Package)"

work="$(mktemp -d)"
installed=false
finish() {
  if $installed; then
    dpkg -r "$package" >/dev/null || echo "check_package: could not remove $package again" >&2
  fi
  rm -rf "$work"
}
trap finish EXIT

# --- 1. lintian ---------------------------------------------------------------
# lintian warns when it runs as root (CI does); that line is no finding.
status=0
lintian --display-info --tag-display-limit 0 --fail-on error "$deb" >"$work/lintian.out" 2>&1 || status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.out" >"$work/lintian.tags" || true
if [ -s "$work/lintian.tags" ]; then
  sed 's/^/  /' "$work/lintian.tags"
fi
[ $status -eq 0 ] || fail "lintian found errors (status $status)"
unexplained=""
for tag in $(sed -n 's/^W: [^ ]*: \([^ ]*\).*/\1/p' "$work/lintian.tags" | sort -u); do
  grep -qF "\`$tag\`" README.md || unexplained="$unexplained $tag"
done
[ -z "$unexplained" ] || fail "lintian warnings not explained in README.md:$unexplained"
echo "check_package: lintian: no errors, $(grep -c '^W:' "$work/lintian.tags" || true) warnings (explained in README.md)," \
  "$(grep -c '^I:' "$work/lintian.tags" || true) notes"

# --- 2. Install ---------------------------------------------------------------
if $use_dpkg; then
  [ "$(id -u)" -eq 0 ] || fail "--dpkg installs the package and needs root"
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
    fail "$package is installed already; remove it first (dpkg -r $package)"
  fi
  dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; fail "dpkg -i $deb failed"; }
  installed=true
  root=""
  man -w 6 ombrith >/dev/null 2>&1 || fail "man does not find the installed manual page ombrith(6)"
  echo "check_package: installed with dpkg"
else
  root="$work/root"
  mkdir -p "$root"
  dpkg-deb -x "$deb" "$root"
  echo "check_package: unpacked into $root"
fi

# --- 3. Validators and icons ----------------------------------------------------
desktop_file="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$desktop_file" || fail "desktop-file-validate rejects $desktop_file"
exec_path="$(sed -n 's/^Exec=//p' "$desktop_file")"
[ -x "$root$exec_path" ] || fail "the desktop entry starts '$exec_path', which is not an installed program"
# --no-net: the screenshots' addresses are not fetched (CI may have no web).
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
for size in "${icon_sizes[@]}"; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "no ${size}x${size} PNG icon at $icon"
done
[ -s "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
echo "check_package: desktop-file-validate and appstreamcli validate pass; icons at ${icon_sizes[*]} and scalable"

# --- 4. No build paths ----------------------------------------------------------
programs="$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed -n 's|^\./usr/games/\(..*\)|\1|p')"
[ -n "$programs" ] || fail "the package installs no program in /usr/games"
for program in $programs; do
  for path in "$top" ${build_dir:+"$build_dir"}; do
    if strings -a "$root/usr/games/$program" | grep -qF "$path"; then
      fail "/usr/games/$program holds the path $path"
    fi
  done
done
echo "check_package: no installed program ($(echo $programs)) holds the path $top${build_dir:+ or $build_dir}"

# --- 5. The installed programs under X ------------------------------------------
mkdir -p "$work/run"
xvfb-run -a -s "-screen 0 1920x1200x24" "$0" --run-installed "${root:-/}" "$work/run" ||
  fail "the installed programs did not run as they should"
echo "check_package: $deb passed"

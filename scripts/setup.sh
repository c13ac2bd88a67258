#!/usr/bin/env bash
# Installs every Debian package the client, its tests, its benchmarks and its
# Debian package (scripts/package.sh, scripts/check_package.sh) need.
# Installs only what is missing, so it is safe to run any number of times.
set -euo pipefail

packages=(
  g++ clang libclang-rt-dev cmake ninja-build pkg-config
  libwxgtk3.2-dev libpcre2-dev libssl-dev portaudio19-dev libvorbis-dev libogg-dev zlib1g-dev
  libgtest-dev libbenchmark-dev libx11-dev libgtk-3-dev
  speech-dispatcher libspeechd-dev at-spi2-core python3-pyatspi dbus
  xvfb xauth xdotool xclip x11-apps x11-utils openbox xdg-utils libxml2-utils chromium openssl fonts-dejavu-core
  ca-certificates nginx curl
  dpkg-dev file librsvg2-bin gzip lintian desktop-file-utils appstream binutils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y "${missing[@]}"

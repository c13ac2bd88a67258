#!/usr/bin/env bash
# Builds the Debian package of the client (and its demo server) and prints
# the path of the .deb as its last line.
#
#   scripts/package.sh [--build-dir DIR] [--output-dir DIR]
#
# Sets up the machine (scripts/setup.sh), configures DIR (default build/, the
# build the README's other commands use) as scripts/build.sh does when it is
# not configured yet, builds only what the package holds there and runs CPack
# on it. The package is made in the output directory (default DIR/package/),
# after an earlier package and CPack's staging files there are removed.
# Everything but the path goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
output=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) [ $# -ge 2 ] || { echo "package: --build-dir needs a directory" >&2; exit 2; }
                 build="$2"; shift 2 ;;
    --output-dir) [ $# -ge 2 ] || { echo "package: --output-dir needs a directory" >&2; exit 2; }
                  output="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
[ -n "$output" ] || output="$build/package"

scripts/setup.sh >&2

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
# A package is made only from an optimised build without the sanitizers.
cache="$build/CMakeCache.txt"
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")"
case "$build_type" in
  RelWithDebInfo|Release|MinSizeRel) ;;
  *) echo "package: $build is a '$build_type' build; the package needs RelWithDebInfo, Release or MinSizeRel" >&2
     exit 1 ;;
esac
if grep -Eq '^OMBRITH_(SANITIZE|FUZZ):BOOL=(ON|TRUE|1)$' "$cache"; then
  echo "package: $build is a sanitizer or fuzzing build; package a normal one" >&2
  exit 1
fi

cmake --build "$build" -j2 --target ombrith_installable >&2

mkdir -p "$output"
output="$(cd "$output" && pwd)"
rm -rf "$output/_CPack_Packages" "$output"/ombrith_*.deb
(cd "$build" && cpack -G DEB -B "$output" >&2)
rm -rf "$output/_CPack_Packages"

debs=("$output"/ombrith_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: expected one .deb in $output, found: ${debs[*]}" >&2
  exit 1
fi
echo "package: $(du -k "${debs[0]}" | cut -f1) KiB, $(dpkg-deb -c "${debs[0]}" | grep -vc '/$') files" >&2
echo "${debs[0]}"

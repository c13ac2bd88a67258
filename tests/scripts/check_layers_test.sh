#!/usr/bin/env bash
# Feeds scripts/check_layers.sh small source trees and checks its verdict and
# what it names; then checks the real src/ of the repository.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../../scripts/check_layers.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# case name | expected exit status | text the output must contain |
# files as path=content;;path=content... (\\n in a content is a line break)
cases=(
  'downwards only|0|every include|util/a.h=int a;;config/b.cpp=#include "util/a.h";;app/c.cpp=#include "panels/d.h"\n#include "config/b.h";;panels/d.h=#include "gfx/e.h"'
  'upward include named with file and line|1|util/a.cpp:2: util includes app|util/a.cpp=#include "util/a.h"\n#include "app/main_window.h"'
  'include of a peer in one direction|0|every include|text/a.cpp=#include "gfx/b.h";;gfx/b.h=int b;'
  'peers including each other|1|circle|text/a.cpp=#include "input/b.h";;input/b.cpp=#include "text/a.h"'
  'system and outside headers are not layers|0|every include|net/a.cpp=#include <app/x.h>\n#include "openssl/ssl.h"'
  'a folder outside the order|1|no place in the layer order|speech/a.cpp=#include "util/a.h"'
  'indented include with spaces after the hash|1|net/a.cpp:1: net includes update|net/a.cpp=  #  include "update/x.h"'
)

for c in "${cases[@]}"; do
  IFS='|' read -r name want_status want_text files <<<"$c"
  dir="$tmp/case"
  rm -rf "$dir"; mkdir -p "$dir"
  rest="$files"
  while [ -n "$rest" ]; do
    entry="${rest%%;;*}"
    if [ "$entry" = "$rest" ]; then rest=""; else rest="${rest#*;;}"; fi
    path="${entry%%=*}"
    mkdir -p "$dir/$(dirname "$path")"
    printf '%b\n' "${entry#*=}" >"$dir/$path"
  done
  out="$(bash "$check" "$dir" 2>&1)"; status=$?
  if [ "$status" -ne "$want_status" ] || ! grep -qF -- "$want_text" <<<"$out"; then
    echo "FAIL: $name: status $status (want $want_status), output:"
    printf '%s\n' "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done

out="$(bash "$check" "$here/../../src" 2>&1)"; status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the repository's src/ has includes against the layer order:"
  printf '%s\n' "$out" | sed 's/^/    /'
  failures=$((failures + 1))
else
  echo "ok: the repository's src/"
fi

[ "$failures" -eq 0 ]

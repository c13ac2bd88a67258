#!/usr/bin/env bash
# Checks that the folders of src/ depend only downwards, in the order
#   util < config < net, audio, gfx, text, input < update, panels < app
# by reading every `#include "folder/..."` line. A file may include its own
# folder and any folder below it; an include of a folder above it is reported
# with file and line, and the script fails. Folders on the same level may
# include each other in one direction only: a circle between folders is
# reported with the folders in it. Folders not in the order are reported
# too, so a new folder cannot slip past the check.
#
#   scripts/check_layers.sh [SRC_DIR]      (default: src/ of this repository)
set -euo pipefail

src="${1:-$(dirname "$0")/../src}"
if [ ! -d "$src" ]; then
  echo "check_layers: no source folder $src" >&2
  exit 2
fi

declare -A level=(
  [util]=0
  [config]=1
  [net]=2 [audio]=2 [gfx]=2 [text]=2 [input]=2
  [update]=3 [panels]=3
  [app]=4
)

status=0
edges=()
while IFS= read -r -d '' file; do
  rel="${file#"$src"/}"
  from="${rel%%/*}"
  if [ "$from" = "$rel" ]; then
    continue  # a file at the top of src/ belongs to no layer
  fi
  if [ -z "${level[$from]+x}" ]; then
    echo "$rel: folder '$from' has no place in the layer order (add it to scripts/check_layers.sh and the README)"
    status=1
    continue
  fi
  lineno=0
  while IFS= read -r line || [ -n "$line" ]; do
    lineno=$((lineno + 1))
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"/]+)/[^\"]*\" ]] || continue
    to="${BASH_REMATCH[1]}"
    [ "$to" = "$from" ] && continue
    if [ -z "${level[$to]+x}" ]; then
      continue  # not a folder of src/ (a generated or outside header)
    fi
    if [ "${level[$to]}" -gt "${level[$from]}" ]; then
      echo "$rel:$lineno: $from includes $to, a layer above it: $line"
      status=1
    else
      edges+=("$from $to")
    fi
  done < "$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) -print0 | sort -z)

# tsort names the folders of a circle on standard error.
if [ ${#edges[@]} -gt 0 ]; then
  if ! loops="$(printf '%s\n' "${edges[@]}" | sort -u | tsort 2>&1 >/dev/null)"; then
    echo "check_layers: folders that include each other in a circle:"
    printf '%s\n' "$loops" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' | sed 's/^/  /'
    status=1
  fi
fi

if [ "$status" -eq 0 ]; then
  echo "check_layers: every include of $src goes downwards"
fi
exit "$status"

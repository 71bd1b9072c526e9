#!/usr/bin/env bash
# Fails when a source file includes a header from its own layer's side or from above, a Qt
# header below src/gui, or a system header in the core outside src/base.
# Layers, bottom up: base; model; format, router, sim, library (side by side); export; workbench;
# gui/common; gui/editor, gui/library_windows (side by side); gui/main.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    base) echo 0 ;;
    model) echo 1 ;;
    format | router | sim | library) echo 2 ;;
    export) echo 3 ;;
    workbench) echo 4 ;;
    gui/common) echo 5 ;;
    gui/editor | gui/library_windows) echo 6 ;;
    gui/main) echo 7 ;;
    *) echo "" ;;
  esac
}

layerOf() {
  case "$1" in
    gui/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "$1" | cut -d/ -f1 ;;
  esac
}

status=0
while IFS= read -r file; do
  from=$(layerOf "${file#src/}")
  fromRank=$(rank "$from")
  if [ -z "$fromRank" ]; then
    echo "$file: not in a known layer" >&2
    status=1
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
    to=$(layerOf "$target")
    toRank=$(rank "$to")
    [ -z "$toRank" ] && continue
    if [ "$to" != "$from" ] && [ "$toRank" -ge "$fromRank" ]; then
      echo "$file: includes $target ($to is not below $from)" >&2
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  if [ "${from%%/*}" != gui ] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
    echo "$file: Qt header below src/gui" >&2
    status=1
  fi
  # The core reaches the system only through src/base.
  if [ "${from%%/*}" != gui ] && [ "$from" != base ] &&
    grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|signal|dirent|sys/[a-z_]+)\.h>' "$file"; then
    echo "$file: system header outside src/base" >&2
    status=1
  fi
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

# korvex-cli links everything but the desktop.
if grep -nE '#[[:space:]]*include[[:space:]]*("gui/|<Q)' tools/*.cpp; then
  echo "tools/ must not include the desktop or Qt" >&2
  status=1
fi
exit $status

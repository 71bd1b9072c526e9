#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed programs as a user would:
# the files land in the usual places, and the programs find the installed library, the
# desktop program copying it into the user's folder on its first start.
set -euo pipefail
build=$1
gui=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
expect_file() { [ -f "$prefix/$1" ] || fail "$1 not installed"; }

expect_file bin/korvex-cli
for table in microchips.db elements.db elements_images.db subcircuits.db; do expect_file "share/korvex/bases/$table"; done
if [ "$gui" = 1 ]; then
  expect_file bin/korvex
  expect_file share/korvex/examples/index.txt
  expect_file share/korvex/examples/rs-latch.tsv
  expect_file share/doc/korvex/guide.html
  expect_file share/doc/korvex/pictures/rs-latch.png
  expect_file share/applications/korvex.desktop
  expect_file share/icons/hicolor/scalable/apps/korvex.svg
  for size in 48 128 256; do expect_file "share/icons/hicolor/${size}x$size/apps/korvex.png"; done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/korvex.desktop" || fail "desktop entry does not validate"
  fi
fi

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME"

# The command-line program reads the installed library: no warning about a missing table.
set +e
"$prefix/bin/korvex-cli" route "$scratch/none.tsv" 2>"$scratch/cli.err"
code=$?
set -e
[ "$code" = 1 ] || fail "korvex-cli exited $code on a missing schematic"
if grep -q '^warning:' "$scratch/cli.err"; then fail "korvex-cli did not find the library: $(cat "$scratch/cli.err")"; fi

# Every command finds it, save as well: a schematic of chips comes out whole, byte for byte.
sample=$(dirname "$0")/../data/schematics/half_adder
"$prefix/bin/korvex-cli" save "$sample.tsv" "$scratch/copy.tsv" 2>"$scratch/save.err" ||
  fail "korvex-cli save failed: $(cat "$scratch/save.err")"
[ ! -s "$scratch/save.err" ] || fail "korvex-cli save warned: $(cat "$scratch/save.err")"
for ending in tsv esv csv; do
  cmp -s "$sample.$ending" "$scratch/copy.$ending" || fail "save changed the .$ending file"
done

if [ "$gui" = 1 ]; then
  # Nothing beside the installed program; the library copied into the user's folder.
  QT_QPA_PLATFORM=offscreen "$prefix/bin/korvex" >"$scratch/gui.log" 2>&1 &
  program=$!
  for _ in $(seq 100); do
    [ -f "$XDG_CONFIG_HOME/korvex/bases/elements_images.db" ] && break
    sleep 0.1
  done
  sleep 0.5  # the window is up
  kill "$program" 2>/dev/null || fail "korvex ended by itself: $(cat "$scratch/gui.log")"
  wait "$program" 2>/dev/null || true
  for table in microchips.db elements.db elements_images.db subcircuits.db; do
    cmp -s "$prefix/share/korvex/bases/$table" "$XDG_CONFIG_HOME/korvex/bases/$table" ||
      fail "$table not copied into the user's folder"
  done
  [ ! -e "$prefix/bin/bases" ] && [ ! -e "$prefix/bin/config" ] || fail "files written beside the installed program"
fi

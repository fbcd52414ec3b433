#!/usr/bin/env bash
# Draws every effect at a few progress values with --render and prints one checksum line per
# frame ("style progress sha256"), so that a change to the effects can be checked to keep every
# frame byte for byte: run it before and after and compare the two outputs.
#
#   scripts/render-styles.sh PROGRAM > before.txt
#   ... change, rebuild ...
#   scripts/render-styles.sh PROGRAM | diff before.txt -
#
# A landscape frame and a portrait one, since the frame variables follow the longer side; a
# fixed seed for the random effects.
set -euo pipefail
PROGRAM=$1
ROOT=$(cd "$(dirname "$0")/.." && pwd)
S=$ROOT/data/sample
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
frame() { # old, new, style, progress
  "$PROGRAM" --render --old "$S/$1" --new "$S/$2" --style "$3" --progress "$4" --step 7 \
    --seed 11 --out "$WORK/f.png" >/dev/null
  echo "$2 $3 $4 $(sha256sum <"$WORK/f.png" | cut -d' ' -f1)"
}
for style in $(seq 0 127); do
  for progress in 0 13 37 50 88 100; do
    frame Coral.gif Dusk.jpg "$style" "$progress"
  done
  for progress in 25 63; do
    frame Dusk.jpg Petal.jpg "$style" "$progress"
  done
done

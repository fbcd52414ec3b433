#!/usr/bin/env bash
# Runs the Linux program and the Windows program (under Wine) on the same inputs and checks
# that they agree: --render and --gallery frames byte for byte, --dump-settings line for line
# once each side's spelling of the same folders is made one.
#
#   scripts/compare-windows-output.sh LINUX_PROGRAM WINDOWS_PROGRAM.exe
#
# Wine must be set up by the caller (WINEPREFIX, WINEDEBUG). Prints one line per check and a
# closing "N passed, N failed" line; exits non-zero when any check fails.
set -uo pipefail
LINUX=$1
WINDOWS=$2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WINE=${WINE:-$(command -v wine64 || command -v wine)}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
passed=0
failed=0
check() { # name, then the command that must succeed
  local name=$1
  shift
  if "$@"; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    failed=$((failed + 1))
  fi
}

# Both programs sit in folders of their own beside the same settings file, so each finds it
# as "its" settings file.
mkdir -p "$WORK/lin" "$WORK/win"
cp "$LINUX" "$WORK/lin/imagesaver"
cp "$WINDOWS" "$WORK/win/imagesaver.exe"
S=$ROOT/data/sample
for d in lin win; do
  sed '/^\[Pictures\]/,$d' "$ROOT/data/Sample.002" >"$WORK/$d/imagesaver.002"
done
# winepath now and then answers with a message of Wine's own instead of the path: asked again.
winpath() {
  local p i
  for i in 1 2 3; do
    p=$(winepath -w "$1" 2>/dev/null | tail -n 1)
    [[ $p == [A-Za-z]:\\* ]] && break
  done
  printf '%s\n' "$p"
}
# Pictures named by full path, a folder, a caption font: the parts of a dump that can differ.
for d in lin win; do
  if [ $d = lin ]; then pic=$S/Aurora.jpg folder=$S; else
    pic=$(winpath "$S/Aurora.jpg") folder=$(winpath "$S")
  fi
  printf '[Pictures]\n%s=1\n%s=1\n' "$pic" "$folder" >>"$WORK/$d/imagesaver.002"
done

run_win() { (cd "$WORK/win" && "$WINE" ./imagesaver.exe "$@"); }
run_lin() { (cd "$WORK/lin" && ./imagesaver "$@"); }

# The dump: Windows spells a folder as a drive path with "\" separators; made the same as the
# Linux spelling, and the program folders (which differ by name) replaced by one word.
normalise() {
  tr -d '\r' | sed -e 's#\\#/#g' -e 's#^\([^=]*=\)[A-Za-z]:/#\1/#' \
    -e "s#$WORK/lin/#PROGRAMDIR/#g" -e "s#$WORK/win/#PROGRAMDIR/#g" \
    -e 's#imagesaver\.exe#imagesaver#g' -e 's#//*#/#g'
}
# Each system keeps the builder's shipped files in a place of its own: the data folder, and
# what the settings make of it, becomes one word too.
data_folder_word() {
  local file=$1 folder
  folder=$(sed -n 's/^DataFolder=//p' "$file")
  [ -n "$folder" ] && sed -i "/^\(DataFolder\|Back_Image_Path\)=/s#$folder#DATAFOLDER/#" "$file"
}
dump_same() {
  run_lin --dump-settings | normalise >"$WORK/dump-lin.txt" || return 1
  run_win --dump-settings | normalise >"$WORK/dump-win.txt" || return 1
  data_folder_word "$WORK/dump-lin.txt" && data_folder_word "$WORK/dump-win.txt" || return 1
  [ -s "$WORK/dump-lin.txt" ] && diff -u "$WORK/dump-lin.txt" "$WORK/dump-win.txt"
}
check dump-settings dump_same

frame_same() { # out name, then the arguments after --old/--new
  local out=$1
  shift
  run_lin "$@" --out "$WORK/lin-$out" >/dev/null || return 1
  local winargs=() a
  for a in "$@"; do
    if [ -e "$a" ]; then winargs+=("$(winpath "$a")"); else winargs+=("$a"); fi
  done
  run_win "${winargs[@]}" --out "$(winpath "$WORK")\\win-$out" >/dev/null || return 1
  cmp "$WORK/lin-$out" "$WORK/win-$out"
}
# A JPEG over a GIF and a BMP: all three decoders, a rectangle, a region, a cross-fade, a
# rotation and a dissolve effect, mid-way.
for style in 0 7 41 66 95 118 120 127; do
  check "render style $style" frame_same "r$style.png" --render --old "$S/Coral.gif" \
    --new "$S/Dusk.jpg" --style "$style" --progress 37 --seed 5
done
check "render bmp" frame_same rbmp.bmp --render --old "$S/Dunes.bmp" --new "$S/Lagoon.jpg" \
  --style 60 --progress 50 --seed 2
check "gallery" frame_same gallery.png --gallery --old "$S/Meadow.jpg" --new "$S/Petal.jpg" \
  --progress 50 --size 64x48

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

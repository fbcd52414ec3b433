#!/usr/bin/env bash
# Runs the bundled sample saver: installs what is missing, builds the program, and places a
# copy of it named after the sample saver beside the sample's settings file in
# $BUILD_DIR/sample-saver/. Its pictures are found by name in data/sample/, the data folder a
# build that is not installed uses.
#
# With no arguments it starts the slideshow full-screen (/s); a key or a click ends it. On a
# machine without a display it runs the show on a virtual one (Xvfb) for a few seconds
# instead, saves screenshots and prints where they are. Any arguments are handed to the
# saver instead (for example --dump-settings, /c or /p <window id>).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" --target imagesaver mpegdll -j"$(nproc)"

saverDir="$BUILD_DIR/sample-saver"
mkdir -p "$saverDir"
cp -f "$BUILD_DIR/app/imagesaver" "$saverDir/Sample"
cp -f "$BUILD_DIR/app/libmpegdll.so" "$saverDir/" # the MP3 decoder, found beside the program
# Settings changed in the saver's own dialog stay until the shipped ones change.
cp -u data/Sample.002 "$saverDir/Sample.002"

if (($# > 0)); then
  exec "$saverDir/Sample" "$@"
fi
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$saverDir/Sample" /s
fi

# No display: the show on a virtual screen, photographed every couple of seconds.
shots="$BUILD_DIR/sample-screenshots"
mkdir -p "$shots"
rm -f "$shots"/show-*.png
echo "No display here: running the show on a virtual 1280x720 screen for about 12 seconds..."
xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" bash -c '
  saver=$1 shots=$2
  "$saver" /s &
  show=$!
  for i in 1 2 3 4 5 6; do
    sleep 2
    import -window root "$shots/show-$i.png"
  done
  xdotool key space # a key ends the sample show
  wait "$show"
' run-sample "$saverDir/Sample" "$shots"
echo "Screenshots of the show:"
ls -1 "$shots"/show-*.png

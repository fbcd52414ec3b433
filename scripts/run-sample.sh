#!/usr/bin/env bash
# Runs the bundled sample saver: installs what is missing, builds the program, and places a
# copy of it named after the sample saver beside the sample's settings file in
# $BUILD_DIR/sample-saver/. Its pictures are found by name in data/sample/, the data folder a
# build that is not installed uses.
#
# With no arguments it prints what the saver has read (--dump-settings); any arguments are
# handed to the saver instead (for example /s).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" --target imagesaver -j"$(nproc)"

saverDir="$BUILD_DIR/sample-saver"
mkdir -p "$saverDir"
cp -f "$BUILD_DIR/app/imagesaver" "$saverDir/Sample"
# Settings changed in the saver's own dialog stay until the shipped ones change.
cp -u data/Sample.002 "$saverDir/Sample.002"

if (($# == 0)); then
  set -- --dump-settings
fi
exec "$saverDir/Sample" "$@"

#!/usr/bin/env bash
# The Windows build's tests: cross-builds the program and its test programs with MinGW-w64,
# runs them under Wine in a fresh, private Wine prefix (no display needed), then checks that
# the Windows program draws and dumps exactly what the Linux one does. Skips with one line
# when the cross compiler or Wine is missing. LINUX_BUILD_DIR names the Linux build to compare
# with (default build/). WERROR=ON makes compiler warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in x86_64-w64-mingw32-g++-posix wine winepath; do
  if ! command -v "$tool" >/dev/null; then
    echo "Windows tests skipped: $tool is not installed (scripts/deps.sh installs it)"
    exit 0
  fi
done
START=$(date +%s)
PREFIX=$(scripts/build-windows-deps.sh | tail -1)
DEPS_DONE=$(date +%s)

BUILD=${WIN_BUILD_DIR:-build-win}
# Libraries found under another prefix stay in CMake's cache: a new prefix configures afresh.
if [ -f "$BUILD/CMakeCache.txt" ] &&
  ! grep -q "^GIF_LIBRARY:FILEPATH=$PREFIX/" "$BUILD/CMakeCache.txt"; then
  rm -f "$BUILD/CMakeCache.txt"
fi
cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DIMAGESAVER_WIN_DEPS="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DIMAGESAVER_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="${WERROR:-OFF}" >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
BUILT=$(date +%s)

# A Wine prefix of our own, so no state of a user's ~/.wine (or of an earlier run) counts, and
# no Mono or Gecko installer dialog is ever asked for.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/imagesaver-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i >/dev/null 2>&1 || true
# The caption faces the Linux build uses, listed as this user's fonts (one registry import),
# so both builds draw captions from the same font files.
{
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\r\n'
  for f in /usr/share/fonts/truetype/liberation2/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf; do
    [ -f "$f" ] || continue
    face=$(fc-scan --format '%{fullname[0]}' "$f" 2>/dev/null || true)
    [ -n "$face" ] || continue
    printf '"%s (TrueType)"="Z:%s"\r\n' "$face" "$(echo "$f" | sed 's#/#\\\\#g')"
  done
} >"$WINEPREFIX/fonts.reg"
wine regedit /S "$(winepath -w "$WINEPREFIX/fonts.reg")" >/dev/null 2>&1 || true
# The media player's tests play sound: Wine's ALSA output, on ALSA's null device (which takes
# the samples in real time), so they need no sound server and no sound card.
printf 'pcm.!default { type null }\n' >"$WINEPREFIX/null-sound.conf"
export ALSA_CONFIG_PATH=$WINEPREFIX/null-sound.conf
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 || true
wineserver -w

export CTEST_OUTPUT_ON_FAILURE=1
status=0
(cd "$BUILD" && env -u DISPLAY ctest --timeout 900) || status=1

LINUX_BUILD=${LINUX_BUILD_DIR:-build}
if [ -x "$LINUX_BUILD/app/imagesaver" ]; then
  env -u DISPLAY scripts/compare-windows-output.sh "$LINUX_BUILD/app/imagesaver" \
    "$BUILD/app/imagesaver.scr" || status=1
else
  echo "Windows output comparison skipped: no Linux build in $LINUX_BUILD"
fi
# The Windows screen saver as Windows starts it, under Wine on a private X server: the Linux
# build's test program drives it (it starts its own Xvfb and reads the screen).
if [ -x "$LINUX_BUILD/tests/test_wine" ]; then
  IMAGESAVER_WIN_BUILD=$(cd "$BUILD" && pwd) "$LINUX_BUILD/tests/test_wine" || status=1
else
  echo "Windows end-to-end tests skipped: no Linux build in $LINUX_BUILD"
fi
echo "Windows suite: libraries $((DEPS_DONE - START)) s, build $((BUILT - DEPS_DONE)) s," \
  "tests $(($(date +%s) - BUILT)) s"
exit $status

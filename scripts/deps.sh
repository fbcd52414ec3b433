#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the show need, when any is missing.
set -euo pipefail
PACKAGES=(
  g++ cmake make pkg-config ccache
  libfltk1.3-dev libxext-dev libxfixes-dev libx11-dev
  libjpeg-dev libgif-dev libpixman-1-dev libfreetype-dev libfontconfig-dev libpng-dev
  libmpg123-dev libsdl2-mixer-dev libgtest-dev libgmock-dev libbenchmark-dev
  libwebp-dev libheif-dev libtiff-dev liblcms2-dev
  mpg123 fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth xdotool x11-utils x11-apps imagemagick lame sox
  clang libclang-rt-14-dev
  ffmpeg
  libxrandr-dev x11-xserver-utils
  libjpeg-turbo-progs
  libxss-dev libxtst-dev libsystemd-dev openbox tint2 xfwm4 xfconf dbus-daemon xscreensaver
  xscreensaver-data dpkg-dev lintian fakeroot file librsvg2-bin
  pulseaudio pulseaudio-utils
  mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 meson ninja-build fontconfig
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev plasma-wayland-protocols
  sway grim wtype weston mutter
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

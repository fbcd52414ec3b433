#!/usr/bin/env bash
# Builds the libraries of the Windows program as static MinGW-w64 libraries from Debian's own
# source packages (apt-get source) and caches them on this machine. Prints the prefix they are
# installed under (the last line of output) so callers can pass it to CMake.
#
#   scripts/build-windows-deps.sh            # builds if the cache lacks these versions
#   WIN_DEPS_CACHE=/some/dir scripts/...     # another cache folder
#   WITH_MPG123=0 scripts/...                # skip libmpg123 (only the music library needs it)
#
# The cache key is the source versions plus this script's own text, so a changed recipe or a
# Debian update builds afresh into a new folder and never mixes with an old one.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${WIN_DEPS_CACHE:-$HOME/.cache/imagesaver-win-deps}
TRIPLE=x86_64-w64-mingw32
CC=$TRIPLE-gcc-posix
AR=$TRIPLE-gcc-ar-posix
JOBS=${JOBS:-2}
PACKAGES=(zlib libpng1.6 libjpeg-turbo giflib freetype pixman googletest fltk1.3)
[ "${WITH_MPG123:-1}" = 1 ] && PACKAGES+=(mpg123)

log() { echo "[win-deps] $*" >&2; }

# Source lines for apt-get source: added once, beside the binary ones, for the same suites.
ensure_deb_src() {
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding deb-src lines"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo tee /etc/apt/sources.list.d/imagesaver-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq
  fi
}

# A private source index of the next Debian release, for packages whose files the archive mirror
# no longer serves for this release (fltk1.3). Kept apart from the system's apt state.
NEXT_APT=${TMPDIR:-/tmp}/imagesaver-win-deps-apt
next_apt() {
  local tool=$1
  shift
  "$tool" -o Dir::Etc::SourceList="$NEXT_APT/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$NEXT_APT/lists" -o Dir::Cache="$NEXT_APT/cache" "$@"
}
ensure_next_index() {
  [ -f "$NEXT_APT/.updated" ] && return
  mkdir -p "$NEXT_APT/lists/partial" "$NEXT_APT/cache/archives/partial"
  echo 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main' \
    >"$NEXT_APT/sources.list"
  next_apt apt-get update -qq >/dev/null 2>&1 && touch "$NEXT_APT/.updated"
}
FROM_NEXT=(fltk1.3)
is_from_next() { [[ " ${FROM_NEXT[*]} " == *" $1 "* ]]; }

# Every version of a source package that the indexes list, newest first.
src_versions() {
  if is_from_next "$1"; then
    ensure_next_index
    next_apt apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV
    return
  fi
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV
}

ensure_deb_src
declare -A VERSION
for p in "${PACKAGES[@]}"; do
  VERSION[$p]=$(src_versions "$p" | head -1)
  [ -n "${VERSION[$p]}" ] || { log "no source package $p"; exit 1; }
done
KEY=$({ for p in "${PACKAGES[@]}"; do echo "$p=${VERSION[$p]}"; done
        cat "$0"; } | sha256sum | cut -c1-16)
FINAL=$CACHE/$KEY
if [ -f "$FINAL/.complete" ]; then
  log "cached in $FINAL"
  echo "$FINAL"
  exit 0
fi

# Two runs at once (two work trees) build the same key one after the other: the second waits
# here and then finds the first one's folder complete. Each run builds into a folder of its
# own and renames it into place only when complete, so no run ever removes or fills a folder
# that another run uses, and a run that dies leaves no half folder under the final name.
mkdir -p "$CACHE"
exec 9>"$CACHE/$KEY.lock"
if ! flock -n 9; then
  log "another run is building $FINAL; waiting for it"
  flock 9
fi
if [ -f "$FINAL/.complete" ]; then
  log "cached in $FINAL"
  echo "$FINAL"
  exit 0
fi

START=$(date +%s)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/imagesaver-win-deps.XXXXXX")
PREFIX=$(mktemp -d "$CACHE/$KEY.building.XXXXXX")
trap 'rm -rf "$WORK" "$PREFIX"' EXIT
mkdir -p "$PREFIX"/{include,lib/pkgconfig}

# Fetches one source package and unpacks it with Debian's patches applied; prints the folder.
# The archive mirror may lack a file of the newest version (a signature, an old-style diff):
# then an older listed version is tried, and at worst the upstream tarball is unpacked and
# Debian's quilt series applied by hand.
fetch() {
  local pkg=$1 dir=$WORK/src-$1 v
  mkdir -p "$dir"
  local get=(apt-get)
  is_from_next "$pkg" && get=(next_apt apt-get)
  for v in $(src_versions "$pkg"); do
    (cd "$dir" && "${get[@]}" source -qq --download-only "$pkg=$v" >/dev/null 2>&1) || true
    ls "$dir"/*.orig.tar.* "$dir"/*.dsc >/dev/null 2>&1 && break
  done
  local orig
  orig=$(ls "$dir"/*.orig.tar.* | grep -v '\.asc$' | grep -v -- '-ft2' | head -1)
  [ -n "$orig" ] || { log "could not fetch $pkg"; exit 1; }
  local dsc
  dsc=$(ls "$dir"/*.dsc 2>/dev/null | head -1 || true)
  if [ -n "$dsc" ] && (cd "$dir" && dpkg-source --no-check -x "$(basename "$dsc")" tree >/dev/null 2>&1); then
    echo "$dir/tree"
    return
  fi
  rm -rf "$dir/tree" && mkdir -p "$dir/tree"
  tar -xf "$orig" -C "$dir/tree" --strip-components=1
  local deb
  deb=$(ls "$dir"/*.debian.tar.* 2>/dev/null | head -1 || true)
  if [ -n "$deb" ]; then
    tar -xf "$deb" -C "$dir/tree"
    if [ -f "$dir/tree/debian/patches/series" ]; then
      local patch
      while read -r patch _; do
        case "$patch" in "" | "#"*) continue ;; esac
        patch -d "$dir/tree" -p1 -s <"$dir/tree/debian/patches/$patch" >&2
      done <"$dir/tree/debian/patches/series"
    fi
  fi
  echo "$dir/tree"
}

cmake_dep() {
  local src=$1
  shift
  cmake -S "$src" -B "$src/_win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw64.cmake" -DIMAGESAVER_WIN_DEPS="$PREFIX" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -Wno-dev "$@" >/dev/null
  cmake --build "$src/_win" -j"$JOBS" >/dev/null
  cmake --install "$src/_win" >/dev/null
}

# A static library from a list of C files, for libraries whose own build would only add
# programs and documentation we do not want.
c_lib() {
  local name=$1 src=$2
  shift 2
  local objs=() f
  for f in "$@"; do
    $CC -O2 -I"$src" -I"$PREFIX/include" -c "$src/$f" -o "$src/${f%.c}.o"
    objs+=("$src/${f%.c}.o")
  done
  $AR rcs "$PREFIX/lib/lib$name.a" "${objs[@]}"
}

build_zlib() {
  local s
  s=$(fetch zlib)
  c_lib z "$s" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp "$s"/zlib.h "$s"/zconf.h "$PREFIX/include/"
}

build_libpng() {
  local s
  s=$(fetch libpng1.6)
  cp "$s/scripts/pnglibconf.h.prebuilt" "$s/pnglibconf.h"
  c_lib png "$s" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
    pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  cp "$s"/png.h "$s"/pngconf.h "$s"/pnglibconf.h "$PREFIX/include/"
}

build_giflib() {
  local s
  s=$(fetch giflib)
  c_lib gif "$s" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
    openbsd-reallocarray.c quantize.c
  cp "$s/gif_lib.h" "$PREFIX/include/"
}

build_jpeg() {
  local s
  s=$(fetch libjpeg-turbo)
  # The C code paths give the same pixels as the SIMD ones, and need no assembler.
  cmake_dep "$s" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_LIBDIR="$PREFIX/lib" -DCMAKE_INSTALL_INCLUDEDIR="$PREFIX/include"
}

build_freetype() {
  local s
  s=$(fetch freetype)
  # The zlib built above, not FreeType's own copy: two copies clash when the program links.
  cmake_dep "$s" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DCMAKE_INSTALL_LIBDIR=lib
}

build_pixman() {
  local s
  s=$(fetch pixman)
  cat >"$WORK/meson-cross.txt" <<EOF
[binaries]
c = '$CC'
ar = '$AR'
strip = '$TRIPLE-strip'
windres = '$TRIPLE-windres'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
  # Only the region code is used; the SIMD paths build all the same.
  (cd "$s" && meson setup _win --cross-file "$WORK/meson-cross.txt" --prefix "$PREFIX" \
    --libdir lib --buildtype release -Ddefault_library=static -Dtests=disabled \
    -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled >/dev/null &&
    ninja -C _win -j"$JOBS" >/dev/null && ninja -C _win install >/dev/null)
}

build_googletest() {
  local s
  s=$(fetch googletest)
  cmake_dep "$s" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF \
    -DCMAKE_INSTALL_LIBDIR=lib
}

build_mpg123() {
  local s
  s=$(fetch mpg123)
  (cd "$s" && ./configure --host=$TRIPLE CC="$CC" --prefix="$PREFIX" --disable-shared \
    --enable-static --with-audio=win32 --with-default-audio=win32 --disable-modules \
    --disable-network >/dev/null &&
    make -j"$JOBS" >/dev/null && make install >/dev/null)
}

# Only the core library: the program draws its own pictures, so FLTK's image library, its
# OpenGL and forms layers, fluid and the demos are left out. Its bundled zlib, PNG and JPEG
# copies serve only the image library and are never built.
build_fltk() {
  local s
  s=$(fetch fltk1.3)
  cmake -S "$s" -B "$s/_win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw64.cmake" -DIMAGESAVER_WIN_DEPS="$PREFIX" \
    -DOPTION_BUILD_SHARED_LIBS=OFF -DFLTK_BUILD_TEST=OFF -DFLTK_BUILD_EXAMPLES=OFF \
    -DOPTION_USE_GL=OFF -DOPTION_CAIRO=OFF -DOPTION_BUILD_HTML_DOCUMENTATION=OFF \
    -DOPTION_BUILD_PDF_DOCUMENTATION=OFF -DOPTION_USE_SYSTEM_ZLIB=OFF \
    -DOPTION_USE_SYSTEM_LIBJPEG=OFF -DOPTION_USE_SYSTEM_LIBPNG=OFF -Wno-dev >/dev/null
  cmake --build "$s/_win" -j"$JOBS" --target fltk >/dev/null
  mkdir -p "$PREFIX/include/FL"
  cp "$s"/FL/*.H "$s"/FL/*.h "$PREFIX/include/FL/"
  cp "$s/_win/FL/abi-version.h" "$PREFIX/include/FL/"
  cp "$s/_win/lib/libfltk.a" "$PREFIX/lib/"
}

for step in zlib libpng giflib jpeg freetype pixman googletest fltk; do
  log "building $step"
  "build_$step"
done
if [ "${WITH_MPG123:-1}" = 1 ]; then
  log "building mpg123"
  build_mpg123
fi

# pkg-config files for the two libraries the project finds that way, written by us because the
# hand-built ones install none and FreeType's names its optional dependencies.
cat >"$PREFIX/lib/pkgconfig/freetype2.pc" <<EOF
prefix=$PREFIX
Name: FreeType 2
Description: font rendering
Version: ${VERSION[freetype]%%+*}
Libs: -L\${prefix}/lib -lfreetype -lz
Cflags: -I\${prefix}/include/freetype2
EOF
{ for p in "${PACKAGES[@]}"; do echo "$p=${VERSION[$p]}"; done; } >"$PREFIX/VERSIONS"
echo $(($(date +%s) - START)) >"$PREFIX/BUILD_SECONDS"
# The text files that name the folder they were installed into (pkg-config and CMake files)
# name the final one.
{ grep -rlIF -- "$PREFIX" "$PREFIX" || true; } | while IFS= read -r f; do
  sed -i "s|$PREFIX|$FINAL|g" "$f"
done
touch "$PREFIX/.complete"
# Under the lock nobody else uses the final name: what is there is a dead run's leftover.
rm -rf "$FINAL"
mv "$PREFIX" "$FINAL"
log "built in $(($(date +%s) - START)) s into $FINAL"
echo "$FINAL"

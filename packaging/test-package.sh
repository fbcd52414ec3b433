#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks its contents, its dependencies and
# lintian's verdict, unpacks it into a scratch root and runs the program from there: the
# sample saver's settings dump, a headless render (the same frame as the build tree's), and
# a saver made from the unpacked program.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) || fail "expected one package, got: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/imagesaver /usr/share/imagesaver/Sample /usr/share/imagesaver/Sample.002 \
  /usr/share/imagesaver/readme.txt /usr/share/imagesaver/sample/Sunrise.jpg \
  /usr/share/imagesaver/background/Paper.jpg /usr/share/xscreensaver/config/imagesaver.xml \
  /usr/share/applications/imagesaver.desktop /usr/share/icons/hicolor/scalable/apps/imagesaver.svg \
  /usr/share/man/man1/imagesaver.1.gz /usr/share/doc/imagesaver/copyright \
  /usr/share/doc/imagesaver/changelog.gz; do
  grep -qx "$f" "$work/contents" || fail "$f is not in the package"
done
if grep -v -e '^/usr/' -e '^/$' "$work/contents"; then fail "files outside /usr"; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libc6 libfltk1.3 libjpeg62-turbo libgif7 libpixman-1-0 libfreetype6 libfontconfig1 libx11-6; do
  [[ ",$depends" == *", $lib"* || "$depends" == "$lib"* ]] || fail "Depends lacks $lib"
done

# lintian has nothing to say, down to its pedantic remarks (its notice about running as root
# goes to standard error and is no remark on the package).
if command -v lintian >/dev/null; then
  lintian --pedantic --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" \
    2>"$work/lintian.err" || { cat "$work/lintian.log" "$work/lintian.err"; fail "lintian failed"; }
  [ ! -s "$work/lintian.log" ] || { cat "$work/lintian.log"; fail "lintian --pedantic remarks"; }
else
  fail "lintian is not installed (scripts/deps.sh)"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"

# The manual page names every long option that --help names ("--option" is the usage line's
# placeholder).
env -i PATH=/usr/bin:/bin HOME="$work" "$root/usr/bin/imagesaver" --help >"$work/help" ||
  fail "--help"
zcat "$root/usr/share/man/man1/imagesaver.1.gz" | sed 's/\\-/-/g' >"$work/manual"
options=$(grep -o -- '--[a-z][a-z0-9-]*' "$work/help" | sort -u | grep -vx -- --option)
[ -n "$options" ] || fail "no long options in --help"
for option in $options; do
  grep -qE -- "$option([^a-z0-9-]|\$)" "$work/manual" || fail "the manual page lacks $option"
done
mkdir -p "$work/home" "$work/run"
run() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$work/home/share" \
    XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/run" "$@"
}
data="$root/usr/share/imagesaver/"
run "$root/usr/share/imagesaver/Sample" --dump-settings >"$work/dump" || fail "--dump-settings"
for line in "ProgramDir=$data" "SaverBaseName=Sample" "DataFolder=$data" "PictureList.Count=8" \
  "PictureList[0]=${data}sample/Sunrise.jpg" "ScrName=Sample Slideshow"; do
  grep -qxF "$line" "$work/dump" || { cat "$work/dump"; fail "dump lacks $line"; }
done

args=(--render --old "${data}sample/Sunrise.jpg" --new "${data}sample/Lagoon.jpg" --style 51
  --progress 30)
run "$root/usr/bin/imagesaver" "${args[@]}" --out "$work/packaged.png" || fail "--render"
run "$build/app/imagesaver" "${args[@]}" --out "$work/built.png" || fail "--render (build)"
cmp -s "$work/packaged.png" "$work/built.png" || fail "the packaged program renders another frame"

run "$root/usr/bin/imagesaver" --new-saver Trip --pictures "${data}sample" >/dev/null ||
  fail "--new-saver"
run "$work/home/share/imagesaver/savers/Trip" --dump-settings >"$work/trip"
grep -qxF "DataFolder=$data" "$work/trip" || { cat "$work/trip"; fail "Trip's data folder"; }
grep -qxF "PictureList.Count=8" "$work/trip" || fail "Trip's pictures"
echo "package OK"

#!/usr/bin/env bash
# Makes the pictures of the shipped data folder (data/sample, data/background) with ImageMagick.
# Everything is generated from fixed seeds, so the pictures are the project's own and the same
# on every run. The results are committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "make-sample-data.sh: ImageMagick's convert is needed" >&2; exit 1; }

out=data/sample
mkdir -p "$out" data/background
font=DejaVu-Sans-Bold
convert -list font | grep -q "Font: $font\$" || font=Helvetica-Bold

# label FILE TEXT: writes the caption in the lower left corner with a soft shadow.
label() {
  convert "$1" -font "$font" -pointsize 44 \
    -fill '#00000080' -annotate +52+"$(($(identify -format %h "$1") - 44))" "$2" \
    -fill white -annotate +48+"$(($(identify -format %h "$1") - 48))" "$2" "$1"
}

# Plasma is noisy; a blur keeps the pictures soft and the files small.
convert -size 1280x800 -seed 11 plasma:orange-purple -blur 0x6 -quality 82 "$out/Sunrise.jpg"
label "$out/Sunrise.jpg" "Sunrise"
convert -size 1280x800 -seed 23 plasma:teal-navy -blur 0x6 -quality 82 "$out/Lagoon.jpg"
label "$out/Lagoon.jpg" "Lagoon"
convert -size 1280x800 -seed 37 plasma:yellowgreen-darkgreen -blur 0x6 -quality 82 "$out/Meadow.jpg"
label "$out/Meadow.jpg" "Meadow"
convert -size 800x1280 gradient:'#ffb070'-'#301050' -rotate 90 \
  \( -size 1280x800 -seed 5 plasma:grey50-grey50 -blur 0x12 -colorspace gray \) \
  -compose overlay -composite -quality 82 "$out/Dusk.jpg"
label "$out/Dusk.jpg" "Dusk"
convert -size 1280x800 radial-gradient:'#60ffb0'-'#001020' \
  \( -size 1280x800 -seed 71 plasma:fractal -blur 0x10 -colorspace gray \) \
  -compose softlight -composite -quality 82 "$out/Aurora.jpg"
label "$out/Aurora.jpg" "Aurora"
# A portrait picture, to show how a picture narrower than the screen is placed.
convert -size 600x900 -seed 83 plasma:pink-firebrick -blur 0x5 -quality 82 "$out/Petal.jpg"
label "$out/Petal.jpg" "Petal"

convert -size 800x500 -seed 97 plasma:coral-seagreen -blur 0x4 -font "$font" -pointsize 40 \
  -fill white -annotate +36+460 "Coral (GIF)" -colors 64 "$out/Coral.gif"
convert -size 480x300 gradient:'#f0d8a0'-'#a06030' \
  \( -size 480x300 -seed 101 plasma:grey50-grey50 -blur 0x3 -colorspace gray \) \
  -compose overlay -composite -font "$font" -pointsize 30 -fill white \
  -annotate +24+276 "Dunes (BMP)" -type truecolor "BMP3:$out/Dunes.bmp"

# A small tile for the background: seamless because it is mirrored both ways.
convert -size 64x64 -seed 3 plasma:wheat-tan -blur 0x2 \
  \( +clone -flop \) +append \( +clone -flip \) -append -quality 85 data/background/Paper.jpg

ls -l "$out" data/background

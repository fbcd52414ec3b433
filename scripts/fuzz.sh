#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ and runs each for SECONDS (default 60), one after the other.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 20, scripts/fuzz.sh 600 fuzz_gif
#
# Each target starts from its seeds: the small files under fuzz/corpus/<name> and pictures made
# here with ImageMagick in the forms the readers handle. What a target learns is kept in
# build-fuzz/corpus/<name> and used by the next run. An input that crashes, leaks, trips a
# sanitizer or hangs is saved in build-fuzz/artifacts/<name>/ and the script fails; make it a
# fixture of the ordinary test suite when mending the fault. A summary line per target tells
# executions, coverage (edges) and features. WERROR=ON makes compiler warnings errors.
#
# FUZZ_CORPUS_DIR keeps the learnt corpora elsewhere (one folder per target), so that long runs
# add up across builds and work trees; FUZZ_MAX_RUNS ends a target after that many executions
# even when its time is not up. Long runs: FUZZ_MAX_RUNS=10000000 nice -n 19 scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
CLANG=${CLANG:-clang-14}
CLANGXX=${CLANGXX:-clang++-14}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
command -v "$CLANG" >/dev/null || { echo "fuzz.sh: $CLANG is not installed (scripts/deps.sh)" >&2; exit 2; }

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$CLANG" -DCMAKE_CXX_COMPILER="$CLANGXX" \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DIMAGESAVER_SANITIZE=address,undefined -DIMAGESAVER_FUZZ=ON \
  -DIMAGESAVER_TESTS=OFF -DIMAGESAVER_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR="${WERROR:-OFF}" \
  >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_all

TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=(fuzz_jpeg fuzz_gif fuzz_bmp fuzz_ico fuzz_scrambled fuzz_ini
  fuzz_settings fuzz_url fuzz_mask fuzz_exif fuzz_png fuzz_webp fuzz_heif fuzz_tiff fuzz_mp3)

# Pictures in the forms the readers know, small so that each run is quick.
seeds="$BUILD/seeds"
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"/{jpeg,gif,bmp,ico}
  src="$seeds/src.png"
  convert -size 24x16 -seed 3 plasma:red-blue "$src"
  convert "$src" -quality 80 "$seeds/jpeg/plain.jpg"
  convert "$src" -interlace Plane -quality 70 "$seeds/jpeg/progressive.jpg"
  convert "$src" -colorspace Gray "$seeds/jpeg/gray.jpg"
  convert "$src" -colorspace CMYK "$seeds/jpeg/cmyk.jpg"
  convert "$src" -sampling-factor 4:2:2 -quality 95 "$seeds/jpeg/h2v1.jpg"
  convert "$src" -colors 16 "$seeds/gif/plain.gif"
  convert "$src" -colors 64 -interlace GIF "$seeds/gif/interlaced.gif"
  convert "$src" -colors 8 -transparent "$(convert "$src" -format '%[pixel:p{0,0}]' info:)" \
    "$seeds/gif/transparent.gif"
  convert -size 4x4 xc:white -page 10x8+3+2 "$seeds/gif/frame.gif"
  convert "$src" -type bilevel "BMP3:$seeds/bmp/mono.bmp"
  convert "$src" -colors 16 -type palette "BMP3:$seeds/bmp/pal4.bmp"
  convert "$src" -colors 200 -type palette "BMP3:$seeds/bmp/pal8.bmp"
  convert "$src" -colors 200 -type palette -compress RLE "BMP3:$seeds/bmp/rle8.bmp"
  convert "$src" -colors 16 -type palette -compress RLE "BMP3:$seeds/bmp/rle4.bmp"
  convert "$src" "BMP3:$seeds/bmp/rgb24.bmp"
  convert "$src" -alpha set -channel A -evaluate set 60% "BMP:$seeds/bmp/argb32.bmp"
  convert "$src" -define bmp:subtype=RGB565 "BMP:$seeds/bmp/rgb565.bmp"
  convert "$src" "BMP2:$seeds/bmp/os2.bmp"
  convert "$src" -resize 16x16! -alpha set -channel A -evaluate set 80% "$seeds/ico/argb.ico"
  convert "$src" -resize 16x16! -colors 16 -alpha off "$seeds/ico/pal.ico"
  convert "$src" -resize 32x32! \( +clone -resize 16x16! \) "$seeds/ico/two.ico"
  convert "$src" -resize 256x256! -define icon:auto-resize=256 "$seeds/ico/png.ico"
  rm "$src"
fi
# The scrambled form: one byte choosing the reader (0 JPEG, 1 GIF, 2 BMP, 3 ICO), then the
# picture with every byte XORed with 0xA5.
if [ ! -d "$seeds/scrambled" ]; then
  mkdir -p "$seeds/scrambled"
  n=0
  for f in "$seeds"/jpeg/plain.jpg "$seeds"/gif/interlaced.gif "$seeds"/bmp/pal8.bmp "$seeds"/ico/pal.ico; do
    python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); sys.stdout.buffer.write(bytes([int(sys.argv[2])])+bytes(b^0xA5 for b in d))' \
      "$f" "$n" >"$seeds/scrambled/$n"
    n=$((n + 1))
  done
fi

# The extra formats, and EXIF blocks taken from the camera's side of a JPEG.
if [ ! -d "$seeds/tiff" ]; then
  mkdir -p "$seeds"/{png,webp,heif,tiff,exif}
  src="$seeds/src.png"
  convert -size 24x16 -seed 5 plasma:green-yellow "$src"
  convert "$src" -alpha set -channel A -evaluate set 50% "$seeds/png/alpha.png"
  convert "$src" -colors 16 "$seeds/png/palette.png"
  convert "$src" -quality 70 "$seeds/webp/lossy.webp"
  convert "$src" -define webp:lossless=true "$seeds/webp/lossless.webp"
  convert "$src" -quality 50 "$seeds/heif/plain.heic" 2>/dev/null || true
  convert "$src" -compress lzw "$seeds/tiff/lzw.tif"
  convert "$src" -compress none "$seeds/tiff/plain.tif"
  convert "$src" -orient RightTop -set exif:DateTimeOriginal "2020:08:15 10:00:00" \
    "$seeds/exif/oriented.jpg"
  rm "$src"
fi
# Pictures with colour profiles, so the profile readers and lcms2 get inputs to start from: a
# PNG gamma that is not sRGB's, and embedded ICC profiles where Ghostscript's are installed.
if [ ! -f "$seeds/png/gamma.png" ]; then
  src="$seeds/src.png"
  convert -size 24x16 -seed 7 plasma:orange-purple "$src"
  convert "$src" -set gamma 0.55556 "$seeds/png/gamma.png"
  icc=/usr/share/color/icc/ghostscript
  if [ -f "$icc/a98.icc" ] && [ -f "$icc/rommrgb.icc" ]; then
    convert "$src" -profile "$icc/a98.icc" "$seeds/jpeg/a98.jpg"
    convert "$src" -profile "$icc/rommrgb.icc" "$seeds/png/romm.png"
    convert "$src" -profile "$icc/a98.icc" "$seeds/webp/a98.webp"
    convert "$src" -profile "$icc/a98.icc" "$seeds/tiff/a98.tif"
  fi
  rm "$src"
fi
# Inputs that once broke a reader stay among its seeds.
cp -u tests/reliability/fixtures/*.heic "$seeds/heif/"
if [ ! -d "$seeds/mp3" ]; then
  mkdir -p "$seeds/mp3"
  sox -q -n -r 22050 -c 1 "$seeds/mp3.wav" synth 0.3 sine 440
  lame --quiet -b 32 "$seeds/mp3.wav" "$seeds/mp3/mono.mp3"
  sox -q -n -r 44100 -c 2 "$seeds/mp3.wav" synth 0.2 sine 660
  lame --quiet -b 128 "$seeds/mp3.wav" "$seeds/mp3/stereo.mp3"
  rm "$seeds/mp3.wav"
fi

seed_dirs() {
  case "$1" in
  fuzz_jpeg | fuzz_gif | fuzz_bmp | fuzz_ico | fuzz_scrambled | fuzz_png | fuzz_webp | fuzz_heif | \
    fuzz_tiff | fuzz_exif | fuzz_mp3) echo "$seeds/${1#fuzz_}" ;;
  fuzz_settings) echo "fuzz/corpus/settings fuzz/corpus/ini" ;;
  *) echo "fuzz/corpus/${1#fuzz_}" ;;
  esac
}

failed=()
for t in "${TARGETS[@]}"; do
  corpus="${FUZZ_CORPUS_DIR:-$BUILD/corpus}/$t"
  artifacts="$BUILD/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  log="$BUILD/$t.log"
  # shellcheck disable=SC2046
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$BUILD/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -runs="${FUZZ_MAX_RUNS:--1}" \
    -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" $(seed_dirs "$t") >"$log" 2>&1; then
    status=ok
  else
    status=FAULT
    failed+=("$t")
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  took=$(grep -o '^Done [0-9]* runs in [0-9]*' "$log" | grep -o '[0-9]*$' || echo "$SECONDS_PER_TARGET")
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  echo "$t: $status, ${runs:-?} executions in ${took}s, coverage ${cov:-?} edges, ${ft:-?} features, corpus $(find "$corpus" -type f | wc -l) (log $log)"
  [ "$status" = ok ] || grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 | sed 's/^/  /'
done
((${#failed[@]} == 0)) || { echo "fuzz.sh: faults found by ${failed[*]}" >&2; exit 1; }

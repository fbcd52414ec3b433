#!/usr/bin/env bash
# Makes the sample saver's two short music files from generated tones (no recordings): a plucked
# melody as MP3 (played by the decoder library) and a soft chord sequence as Ogg Vorbis (played
# by the media player). Needs sox and lame. Run from anywhere; writes into data/sample/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=data/sample
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Semitones from A4 to Hz.
hz() { awk -v n="$1" 'BEGIN { printf "%.2f", 440 * 2 ^ (n / 12) }'; }

# A plucked melody: semitone offsets from A4, each a quarter note at 160 bpm.
notes=(-9 -5 -2 3 -2 -5 -9 -7 -4 0 -4 -7 -12 -9 -5 -9)
parts=()
i=0
for n in "${notes[@]}"; do
  f="$tmp/m$i.wav"
  sox -q -n -r 44100 -c 1 -b 16 "$f" synth 0.375 pluck "$(hz "$n")" fade 0 0.375 0.12 vol 0.6
  parts+=("$f")
  i=$((i + 1))
done
sox -q "${parts[@]}" "$tmp/melody.wav" reverb 30
lame --quiet -m m -b 64 --tt "Pluck Melody" --ta "imagesaver" "$tmp/melody.wav" "$out/Pluck.mp3"

# Slow chords of three sine tones each.
chords=("-9 -5 -2" "-7 -4 0" "-12 -8 -5" "-10 -7 -3")
parts=()
i=0
for c in "${chords[@]}"; do
  read -r a b d <<<"$c"
  f="$tmp/c$i.wav"
  sox -q -n -r 44100 -c 1 -b 16 "$f" synth 1.5 sine "$(hz "$a")" synth 1.5 sine mix "$(hz "$b")" \
    synth 1.5 sine mix "$(hz "$d")" fade 0.3 1.5 0.4 vol 0.5
  parts+=("$f")
  i=$((i + 1))
done
sox -q "${parts[@]}" -C 2 "$out/Chords.ogg"
ls -l "$out/Pluck.mp3" "$out/Chords.ogg"

#!/usr/bin/env bash
# Writes the program's icon as SVG to the given file (standard output without one): a
# framed landscape photo half-way through a diagonal wipe into a night sky, the program's
# two subjects. Drawn from numbers here, so it needs no drawing program.
set -euo pipefail
out=${1:-/dev/stdout}
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">'
  echo '  <defs>'
  echo '    <linearGradient id="day" x1="0" y1="0" x2="0" y2="1">'
  echo '      <stop offset="0" stop-color="#5fb4f0"/><stop offset="1" stop-color="#d8f0ff"/>'
  echo '    </linearGradient>'
  echo '    <linearGradient id="night" x1="0" y1="0" x2="0" y2="1">'
  echo '      <stop offset="0" stop-color="#0b1b4a"/><stop offset="1" stop-color="#3b2a78"/>'
  echo '    </linearGradient>'
  echo '    <clipPath id="photo"><rect x="16" y="24" width="96" height="80" rx="3"/></clipPath>'
  echo '    <clipPath id="wipe"><polygon points="72,24 112,24 112,104 40,104"/></clipPath>'
  echo '  </defs>'
  # The frame and its shadow.
  echo '  <rect x="10" y="20" width="110" height="92" rx="8" fill="#000" opacity="0.25"/>'
  echo '  <rect x="8" y="16" width="112" height="96" rx="8" fill="#f4f1ea" stroke="#8a8170" stroke-width="2"/>'
  echo '  <g clip-path="url(#photo)">'
  echo '    <rect x="16" y="24" width="96" height="80" fill="url(#day)"/>'
  echo '    <circle cx="40" cy="46" r="9" fill="#ffd23f"/>'
  # Hills: a ridge line from a few sine terms, so the shape is ours and repeatable.
  ridge="16,104"
  for x in $(seq 16 4 112); do
    y=$(awk -v x="$x" 'BEGIN { printf "%.1f", 80 - 10*sin(x/13) - 6*sin(x/5.5 + 1) }')
    ridge="$ridge $x,$y"
  done
  echo "    <polygon points=\"$ridge 112,104\" fill=\"#3f8f3a\"/>"
  echo '    <g clip-path="url(#wipe)">'
  echo '      <rect x="16" y="24" width="96" height="80" fill="url(#night)"/>'
  for star in 82,34 96,44 104,30 90,58 74,48 106,62; do
    echo "      <circle cx=\"${star%,*}\" cy=\"${star#*,}\" r=\"1.6\" fill=\"#fff\"/>"
  done
  echo '      <circle cx="98" cy="38" r="7" fill="#f3f0d0"/><circle cx="101" cy="35" r="6" fill="#17245a"/>'
  echo "      <polygon points=\"$ridge 112,104\" fill=\"#1d3b2a\"/>"
  echo '    </g>'
  echo '    <line x1="72" y1="24" x2="40" y2="104" stroke="#fff" stroke-width="2" opacity="0.8"/>'
  echo '  </g>'
  echo '</svg>'
} >"$out"

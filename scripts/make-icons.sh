#!/usr/bin/env bash
# Renders the program's icon, data/icons/io.github.tarnwick.Tarnwick.svg, into
# the pictures the desktops and Windows want, and writes them into data/icons/:
#   <N>x<N>/io.github.tarnwick.Tarnwick.png  the hicolor theme's sizes, also
#                                             built into the program for its
#                                             windows (src/app/CMakeLists.txt)
#   tarnwick.ico                              every size in one file, for the
#                                             Windows program and its installer
# They are committed: the build needs no picture tools, on Linux or in the
# Windows cross build. Run this after changing the SVG, and commit the result.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils); the output is the
# same, byte for byte, on every run with the same versions.
# Usage: scripts/make-icons.sh
set -euo pipefail
icons=$(cd "$(dirname "$0")/../data/icons" && pwd)
svg=$icons/io.github.tarnwick.Tarnwick.svg
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$icons/${size}x${size}/io.github.tarnwick.Tarnwick.png" "$svg"
done
# Up to 64 pixels as bitmaps, 256 as PNG inside the .ico (as Windows keeps it).
ico=()
for size in 16 24 32 48 64; do
    ico+=("$icons/${size}x${size}/io.github.tarnwick.Tarnwick.png")
done
icotool --create --output "$icons/tarnwick.ico" "${ico[@]}" \
    --raw "$icons/256x256/io.github.tarnwick.Tarnwick.png"
echo "icons: ${sizes[*]} pixels and tarnwick.ico in $icons"

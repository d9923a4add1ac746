#!/usr/bin/env bash
# Renders the program icon's PNG sizes from its SVG. Run it after changing the
# SVG and commit the PNGs with it: the build then needs no SVG renderer.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons/hicolor"
svg=scalable/apps/org.orva.Vuzode.svg
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$svg" --output "${size}x${size}/apps/org.orva.Vuzode.png"
done

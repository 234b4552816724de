#!/usr/bin/env bash
# Renders the PNG icons from the SVG (Debian: librsvg2-bin). Run after changing the SVG and
# commit the PNGs with it: the build installs them as they are.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 24 32 48 64 128 256 512; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" org.tavrin.Tavrin.svg -o "${size}x${size}/org.tavrin.Tavrin.png"
done

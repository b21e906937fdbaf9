#!/bin/sh
# Renders the shipped PNGs from their SVG sources (needs rsvg-convert, package librsvg2-bin).
set -eu
cd "$(dirname "$0")"
rsvg-convert -w 256 -h 256 logo.svg -o logo.png
rsvg-convert -w 1600 -h 1000 login_background.svg -o login_background.png

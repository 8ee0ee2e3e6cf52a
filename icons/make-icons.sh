#!/usr/bin/env bash
# Draws the program icon (a page-blue tile with a white "M" and a down arrow, the
# usual Markdown mark) at the seven sizes the program carries, and packs them into
# icon.ico. Needs ImageMagick; the results are committed, so builds do not run this.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  -fill '#2f6fde' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill none -stroke white -strokewidth 22 -draw 'stroke-linejoin round stroke-linecap round polyline 52,186 52,74 100,132 148,74 148,186' \
  -fill white -stroke none -draw 'rectangle 184,74 206,150' \
  -draw 'polygon 162,142 228,142 195,190' \
  icon-256.png
for s in 16 24 32 48 64 128 256; do
  convert icon-256.png -resize ${s}x${s} -strip -depth 8 PNG32:icon-$s.png.tmp
done
for s in 16 24 32 48 64 128 256; do mv icon-$s.png.tmp icon-$s.png; done
# An .ico whose seven images are all stored as 32-bit PNG.
python3 - <<'PY'
import struct
sizes = [16, 24, 32, 48, 64, 128, 256]
images = [open(f"icon-{s}.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for s, data in zip(sizes, images):
    out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open("icon.ico", "wb").write(out + b"".join(images))
PY

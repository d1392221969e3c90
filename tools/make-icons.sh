#!/usr/bin/env bash
# Draws the application icons with the game's own renderer: tools/icon/Icon.json, a car on a
# parking bay built from the shipped prefabs, is shot under a virtual X server, then cut to a
# rounded square and scaled to packaging/icons/<size>.png for every size the install ships.
# Needs a built game (scripts/build.sh), xvfb-run and python3-pil. Usage: tools/make-icons.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CURBLINE_BUILD_DIR:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The shipped assets with the icon scene beside the shipped scenes.
mkdir -p "$work/assets/scenes"
for entry in "$root"/assets/*; do
  [ "$(basename "$entry")" = scenes ] || ln -s "$entry" "$work/assets/"
done
cp "$root/tools/icon/Icon.json" "$work/assets/scenes/Icon.json"

# The car settles on its springs within the first second.
XDG_DATA_HOME="$work/data" ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x1024x24" \
  "$build/curbline" --assets "$work/assets" --data-dir "$work/data" --scene Icon \
  --window 768x768 --screenshot "$work/shot.png" --after-seconds 1.5 >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }

# The Debian interpreter, which python3-pil serves.
/usr/bin/python3 - "$work/shot.png" "$root/packaging/icons" <<'PY'
import sys
from PIL import Image, ImageDraw

shot = Image.open(sys.argv[1]).convert("RGBA")
side = min(shot.size)
left, top = (shot.width - side) // 2, (shot.height - side) // 2
square = shot.crop((left, top, left + side, top + side))
# The corners are cut at four times the size and scaled down, so the curve is smooth.
mask = Image.new("L", (side * 4, side * 4), 0)
ImageDraw.Draw(mask).rounded_rectangle((0, 0, side * 4 - 1, side * 4 - 1), radius=side * 4 // 6,
                                       fill=255)
square.putalpha(mask.resize((side, side), Image.LANCZOS))
for size in (16, 32, 48, 64, 128, 256):
    out = f"{sys.argv[2]}/{size}.png"
    square.resize((size, size), Image.LANCZOS).save(out, optimize=True)
    print(out)
PY

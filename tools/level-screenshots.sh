#!/usr/bin/env bash
# Screenshots of every level under Xvfb: at the start from the default view and from the top-down
# view, and parked at the end of the autopilot's run, written to docs/levels/ as NN-start.jpg,
# NN-top.jpg and NN-parked.jpg (640x360), with docs/levels/contact-sheet.jpg of the parked cars.
# Usage: tools/level-screenshots.sh [path/to/curbline]   (needs python3-pil)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:-$root/build/curbline}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$root/docs/levels"
mkdir -p "$out"
# The sandbox networks fill no ad (the user's settings file says so), so no banner or interstitial
# covers the level, and the device keeps the full look a large device gets from the splash.
mkdir -p "$work/data"
echo '{"sandbox": {"mediation": {"fillRate": 0}, "display": {"fillRate": 0}, "video": {"fillRate": 0}}}' \
  > "$work/data/settings.json"
shoot() {  # level view file [more options]
  local level=$1 view=$2 file=$3
  shift 3
  ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" "$game" --data-dir "$work/data" \
    --level "$level" --car 0 --view "$view" --screenshot "$file" "$@" 2>&1 |
    grep -E "^level|rror" || true
}
for level in $(seq 0 14); do
  n=$(printf "%02d" "$level")
  shoot "$level" 0 "$work/$n-start.png" --after-seconds 1.5
  shoot "$level" 2 "$work/$n-top.png" --after-seconds 1.5
  shoot "$level" 2 "$work/$n-parked.png" --autopilot
done
/usr/bin/python3 - "$work" "$out" "$root/assets/levels" <<'PY'
import glob, json, os, sys
from PIL import Image, ImageDraw, ImageFont
work, out, levels = sys.argv[1:4]
for png in sorted(glob.glob(os.path.join(work, "*.png"))):
    Image.open(png).convert("RGB").resize((640, 360), Image.LANCZOS).save(
        os.path.join(out, os.path.basename(png)[:-4] + ".jpg"), quality=84)
titles = {}
for f in sorted(glob.glob(os.path.join(levels, "*.json"))):
    titles[int(os.path.basename(f)[:2])] = json.load(open(f))["title"]
font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 18)
w, h, cols = 384, 216, 5
sheet = Image.new("RGB", (cols * w, 3 * h), (20, 22, 28))
for level in range(15):
    tile = Image.open(os.path.join(work, "%02d-parked.png" % level)).convert("RGB").resize((w, h), Image.LANCZOS)
    d = ImageDraw.Draw(tile)
    label = "%d  %s%s" % (level + 1, titles.get(level, ""), "  (time trial)" if level >= 10 else "")
    d.rectangle([0, h - 28, w, h], fill=(0, 0, 0))
    d.text((8, h - 25), label, font=font, fill=(255, 255, 255))
    sheet.paste(tile, ((level % cols) * w, (level // cols) * h))
sheet.save(os.path.join(out, "contact-sheet.jpg"), quality=86)
PY
echo "wrote $out"

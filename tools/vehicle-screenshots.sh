#!/usr/bin/env bash
# Renders each vehicle prefab in a small studio scene under Xvfb and writes docs/vehicles/<name>.png.
# Usage: tools/vehicle-screenshots.sh [path/to/curbline]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:-$root/build/curbline}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets/scenes" "$root/docs/vehicles"
ln -s "$root/assets/prefabs" "$work/assets/prefabs"
cp "$root/assets/remote-config.json" "$root/assets/vehicle-settings.json" "$work/assets/"
for car in hatchback sedan suv pickup sports_car; do
  cat > "$work/assets/scenes/Studio.json" <<JSON
{"objects": [
  {"name": "Sun", "rotation": [45, -140, 0], "components": [{"type": "Light", "fields": {"type": "directional"}}]},
  {"name": "Camera", "position": [4.6, 2.2, 5.4], "rotation": [14, -140, 0],
   "components": [{"type": "Camera", "fields": {"fieldOfView": 40}}]},
  {"name": "Floor", "components": [
    {"type": "MeshRenderer", "fields": {"primitive": "plane", "size": [30, 1, 30], "color": [0.8, 0.8, 0.82],
                                        "texture": "concrete", "textureScale": [6, 6]}},
    {"type": "BoxCollider", "fields": {"size": [30, 0.1, 30], "center": [0, -0.05, 0]}}]},
  {"name": "Car", "prefab": "$car", "position": [0, 0.6, 0]}
]}
JSON
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --assets "$work/assets" --data-dir "$work/data" \
    --scene Studio --screenshot "$root/docs/vehicles/$car.png" --after-seconds 1.5 2>&1 | tail -n 1
done

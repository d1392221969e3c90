#!/usr/bin/env bash
# The views docs/look.md compares, under Xvfb at 1280x720 on the software renderer: the main menu,
# the menu from the start-up path once its camera has swung round, the garage, DriveAround,
# levels 1, 5 and 10 from the chase and the top-down view, and level 1 on a small device (1000 MB:
# no shadow map, an eighth of the texture size) reached from the splash with Return, as a player
# gets there, written to OUT/NAME-TAG.png.
# Usage: tools/look-screenshots.sh OUT TAG [path/to/curbline]
# Needs xvfb-run and xdotool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1" tag="$2"
game="${3:-$root/build/curbline}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# No ad fills, so that no banner covers the world, as in tools/level-screenshots.sh.
mkdir -p "$work/data"
echo '{"sandbox": {"mediation": {"fillRate": 0}, "display": {"fillRate": 0}, "video": {"fillRate": 0}}}' \
  >"$work/data/settings.json"
export ALSOFT_DRIVERS=null
shoot() {  # name [options]
  local name=$1
  shift
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --data-dir "$work/data" \
    --screenshot "$out/$name-$tag.png" "$@" 2>&1 | grep -E "rror" || true
}
shoot menu --scene MainMenu --after-seconds 2
# From the start-up path: keys sent from 8 s on, 4 s apart, the picture at SECONDS.
played() {  # name seconds "keys" [options]
  local name=$1 seconds=$2 keys=$3
  shift 3
  xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
    game=$1 data=$2 file=$3 seconds=$4 keys=$5
    shift 5
    "$game" --data-dir "$data" --screenshot "$file" --after-seconds "$seconds" "$@" & pid=$!
    sleep 8
    for key in $keys; do xdotool key "$key"; sleep 4; done
    wait $pid' _ "$game" "$work/data" "$out/$name-$tag.png" "$seconds" "$keys" "$@" 2>&1 |
    grep -E "rror" || true
}
played menu-turned 13 "Return"
shoot garage --scene CarSelection --after-seconds 2
shoot drivearound --scene DriveAround --after-seconds 2
for level in 0 4 9; do
  n=$(printf "%02d" "$level")
  shoot "level$n-chase" --level "$level" --car 0 --view 0 --after-seconds 1.5
  shoot "level$n-top" --level "$level" --car 0 --view 2 --after-seconds 1.5
done
# Play, Classic, the first level, its briefing; then the view key twice for the top-down view.
played small-level00-chase 31 "Return Return Return Return Return" --memory-mb 1000
played small-level00-top 35 "Return Return Return Return Return c c" --memory-mb 1000

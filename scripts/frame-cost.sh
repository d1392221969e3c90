#!/usr/bin/env bash
# Frame cost on Mesa's software renderer under Xvfb at 1280x720, as the README's performance table
# reports it: for every shipped scene, three runs of `--bench-frames 600` (median frame time, p99,
# and CPU of the whole process per frame), the CPU a still scene takes with the frame cap on, and
# the headless speed of DriveAround with the hash of its final transforms. With a peer game's
# binary (and its arguments), the peer runs three times for the same window, and its frames per
# second (from Mesa's HUD dump) and CPU per frame are printed beside ours.
#
# Usage: scripts/frame-cost.sh [--game build/curbline] [PEER_BINARY [PEER_ARGS...]]
# FRAME_COST_WINDOW sets the seconds a capped or peer run is measured for (15).
# Needs xvfb-run, and a quiet machine for figures worth comparing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/build/curbline"
if [ "${1:-}" = "--game" ]; then
  game="$2"
  shift 2
fi
peer=("$@")
frames=600
window=${FRAME_COST_WINDOW:-15}  # seconds a capped or peer run is measured for, after 5 s of warm-up
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
xvfb=(xvfb-run -a -s "-screen 0 1280x720x24")

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, all threads, in clock ticks
hz=$(getconf CLK_TCK)

# Runs a command under Xvfb for 5 + $window seconds; prints "fps cpu_ms_per_frame cores".
measure_window() {
  local hud="$work/hud.$RANDOM"
  mkdir -p "$hud"
  "${xvfb[@]}" env GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR="$hud" \
    bash -c '"$@" >/dev/null 2>&1 & pid=$!; sleep 5; a=$(awk "{print \$14+\$15}" /proc/$pid/stat);
             sleep '"$window"'; b=$(awk "{print \$14+\$15}" /proc/$pid/stat); kill $pid; wait $pid 2>/dev/null;
             echo "$a $b"' _ "$@" >"$hud/ticks"
  read -r a b <"$hud/ticks"
  # The HUD samples frames per second every half second; the warm-up samples are dropped.
  local fps
  fps=$(tail -n +11 "$hud/fps" | awk '{s+=$1; n++} END {print n ? s/n : 0}')
  awk -v a="$a" -v b="$b" -v hz="$hz" -v w="$window" -v fps="$fps" \
    'BEGIN {cpu=(b-a)/hz; printf "%.1f %.2f %.2f\n", fps, (fps > 0 ? 1000*cpu/(fps*w) : 0), cpu/w}'
}

echo "| scene | median ms | p99 ms | CPU ms a frame | cores busy | CPU ms a frame, whole process |"
echo "|---|---|---|---|---|---|"
for file in "$root"/assets/scenes/*.json; do
  scene="$(basename "$file" .json)"
  for run in 1 2 3; do
    out="$work/$scene.$run"
    /usr/bin/time -f "%U %S" -o "$out.time" "${xvfb[@]}" "$game" --scene "$scene" \
      --bench-frames "$frames" --data-dir "$work/data" >"$out" 2>&1
  done
  # The figure is the word after the label: "median 9.81", "p99 12.40", "cpu 8.10", "on 1.30".
  med() { for run in 1 2 3; do grep -oE "$1 [0-9][0-9.]*" "$work/$scene.$run" | head -1 | awk '{print $2}'; done | median; }
  whole=$(for run in 1 2 3; do awk -v f="$frames" '{print 1000*($1+$2)/f}' "$work/$scene.$run.time"; done | median)
  echo "| $scene | $(med median) | $(med p99) | $(med cpu) | $(med on) | $whole |"
done
echo
echo "whole process: user + system time of xvfb-run and everything under it (start-up, Xvfb) over $frames frames"
echo

echo "| run, $window s after 5 s | frames/s | CPU ms a frame | cores busy |"
echo "|---|---|---|---|"
for run in 1 2 3; do measure_window "$game" --scene DriveAround --data-dir "$work/data"; done >"$work/capped"
printf "| Curbline DriveAround, frame cap 60 | %s | %s | %s |\n" \
  "$(cut -d' ' -f1 "$work/capped" | median)" "$(cut -d' ' -f2 "$work/capped" | median)" \
  "$(cut -d' ' -f3 "$work/capped" | median)"
if [ ${#peer[@]} -gt 0 ]; then
  for run in 1 2 3; do measure_window "${peer[@]}"; done >"$work/peer"
  printf "| %s | %s | %s | %s |\n" "$(basename "${peer[0]}")" \
    "$(cut -d' ' -f1 "$work/peer" | median)" "$(cut -d' ' -f2 "$work/peer" | median)" \
    "$(cut -d' ' -f3 "$work/peer" | median)"
fi
echo

for run in 1 2 3; do
  "$game" --headless --scene DriveAround --seconds 1000 --data-dir "$work/data" 2>&1 | tail -n 1
done >"$work/headless"
speed=$(grep -o '([0-9]* game seconds' "$work/headless" | grep -o '[0-9]*' | median)
hash=$(grep -o 'transforms [0-9a-f]*' "$work/headless" | sort -u | tr '\n' ' ')
echo "headless DriveAround, 1000 s at the default frame time: $speed game seconds per CPU second" \
     "(median of 3); $hash"

#!/usr/bin/env bash
# Frame cost on Mesa's software renderer under Xvfb at 1280x720, as the README's performance table
# reports it. For every shipped scene and every level: three runs of `--bench-frames 600`, giving
# frames a second (uncapped), cores busy and CPU milliseconds a frame of the game's whole process
# (every thread, the rasteriser's included), and the median frame time and p99 (each the median of
# the three runs). Then the CPU a scene takes with the frame cap on, a peer game measured the same
# way when its binary is given (its frames a second from Mesa's HUD dump, its CPU from /proc), and
# the headless speed of DriveAround with the hash of its final transforms.
#
# Usage: scripts/frame-cost.sh [--game build/curbline] [PEER_BINARY [PEER_ARGS...]]
# FRAME_COST_WINDOW sets the seconds a capped or peer run is measured for (15).
# FRAME_COST_SCENES and FRAME_COST_LEVELS narrow the rows (scene names, level numbers; both
# default to all that ship; FRAME_COST_LEVELS=none leaves the levels out). FRAME_COST_CAPPED
# names the scenes run with the frame cap (DriveAround, moving, and WidgetGallery, still).
# FRAME_COST_PEER_KEYS adds a second peer row, measured after these keys were sent to it, so that
# a peer can be taken from its menu into play: xdotool key names, 0.7 s apart, and sleepN for N
# more seconds (for the peer in the README: "sleep4 Return Return Return Return Return sleep8").
# Needs xvfb-run (and xdotool for the keys), and a quiet machine for figures worth comparing.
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
if ! [[ "$window" =~ ^[0-9]{1,4}$ ]] || [ "$window" -eq 0 ]; then
  echo "frame-cost: FRAME_COST_WINDOW must be a whole number of seconds from 1 to 9999, not \"$window\"" >&2
  exit 2
fi
read -r -a peer_keys <<<"${FRAME_COST_PEER_KEYS:-}"
for key in "${peer_keys[@]}"; do
  # Each word becomes one argument of xdotool or of sleep, never shell text.
  if ! [[ "$key" =~ ^(sleep[0-9]{1,3}|[A-Za-z0-9_+]{1,32})$ ]]; then
    echo "frame-cost: FRAME_COST_PEER_KEYS: \"$key\" is neither a key name nor sleepN (N up to 999)" >&2
    exit 2
  fi
done
if [ ${#peer_keys[@]} -gt 0 ] && ! command -v xdotool >/dev/null; then
  echo "frame-cost: FRAME_COST_PEER_KEYS needs xdotool (Debian package xdotool)" >&2
  exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
xvfb=(xvfb-run -a -s "-screen 0 1280x720x24")

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, all threads, in clock ticks
hz=$(getconf CLK_TCK)

# Runs a command under Xvfb, sends it the keys named in KEYS (none unless set), then measures it
# for $window seconds after 5 s of warm-up; prints "fps cpu_ms_per_frame cores".
measure_window() {
  local hud="$work/hud.$RANDOM"
  mkdir -p "$hud"
  "${xvfb[@]}" env GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR="$hud" \
    KEYS="${KEYS:-}" bash -c '"$@" >/dev/null 2>&1 & pid=$!
             for key in $KEYS; do
               case "$key" in sleep[0-9]*) sleep "${key#sleep}" ;; *) xdotool key "$key"; sleep 0.7 ;; esac
             done
             sleep 5; a=$(awk "{print \$14+\$15}" /proc/$pid/stat); skip=$SECONDS
             sleep '"$window"'; b=$(awk "{print \$14+\$15}" /proc/$pid/stat); kill $pid; wait $pid 2>/dev/null;
             echo "$a $b $skip"' _ "$@" >"$hud/ticks"
  read -r a b skip <"$hud/ticks"
  # The HUD samples frames per second every half second; the samples before the window are
  # dropped. A still scene presents no frames at all: its CPU per frame is then "-".
  local fps
  fps=$(tail -n +$((2 * skip + 1)) "$hud/fps" | awk '{s+=$1; n++} END {print n ? s/n : 0}')
  awk -v a="$a" -v b="$b" -v hz="$hz" -v w="$window" -v fps="$fps" \
    'BEGIN {cpu=(b-a)/hz; per=(fps > 0 ? sprintf("%.2f", 1000*cpu/(fps*w)) : "-");
           printf "%.1f %s %.2f\n", fps, per, cpu/w}'
}

# Three bench runs of one row; prints "| name | frames/s | cores | CPU ms | median | p99 |".
bench_row() {
  local name="$1"
  shift
  for run in 1 2 3; do
    if ! "${xvfb[@]}" "$game" "$@" --bench-frames "$frames" --data-dir "$work/data" >"$work/row.$run" 2>&1; then
      echo "frame-cost: the run of $name failed; its last lines:" >&2
      tail -n 5 "$work/row.$run" >&2
      exit 1
    fi
  done
  # The figure is the word after the label: "median 9.81", "mean 10.2", "cpu 8.10", "on 1.30".
  med() { for run in 1 2 3; do grep -oE "$1 [0-9][0-9.]*" "$work/row.$run" | head -1 | awk '{print $2}'; done | median; }
  local fps
  fps=$(for run in 1 2 3; do grep -oE "mean [0-9][0-9.]*" "$work/row.$run" | head -1 |
    awk '{printf "%.0f\n", ($2 > 0 ? 1000 / $2 : 0)}'; done | median)
  echo "| Curbline, $name | $fps | $(med on) | $(med cpu) | $(med median) | $(med p99) |"
}

scenes=()
if [ -n "${FRAME_COST_SCENES:-}" ]; then
  read -r -a scenes <<<"$FRAME_COST_SCENES"
else
  for file in "$root"/assets/scenes/*.json; do scenes+=("$(basename "$file" .json)"); done
fi
levels=()
if [ -n "${FRAME_COST_LEVELS:-}" ]; then
  [ "$FRAME_COST_LEVELS" = none ] || read -r -a levels <<<"$FRAME_COST_LEVELS"
else
  for file in "$root"/assets/levels/*.json; do levels+=("$((10#$(basename "$file" | cut -d- -f1)))"); done
fi

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| game, scene | frames/s | cores busy | CPU ms per frame | median ms | p99 ms |"
echo "|---|---|---|---|---|---|"
for scene in "${scenes[@]}"; do bench_row "$scene" --scene "$scene"; done
for level in "${levels[@]}"; do bench_row "level $level" --level "$level"; done
echo
echo "$frames frames a run, uncapped; frames/s from the mean frame time; CPU of the game's process"
echo

echo "| game, scene ($window s after 5 s, three runs) | frames/s | cores busy | CPU ms per frame | median ms | p99 ms |"
echo "|---|---|---|---|---|---|"
# Columns of measure_window's output, medians of the runs, in the table's order.
window_row() {
  printf "| %s | %s | %s | %s | - | - |\n" "$1" "$(cut -d' ' -f1 "$2" | median)" \
    "$(cut -d' ' -f3 "$2" | median)" "$(cut -d' ' -f2 "$2" | median)"
}
read -r -a capped <<<"${FRAME_COST_CAPPED:-DriveAround WidgetGallery}"
for scene in "${capped[@]}"; do
  for run in 1 2 3; do measure_window "$game" --scene "$scene" --data-dir "$work/data"; done >"$work/capped"
  window_row "Curbline, $scene, frame cap 60" "$work/capped"
done
if [ ${#peer[@]} -gt 0 ]; then
  for run in 1 2 3; do measure_window "${peer[@]}"; done >"$work/peer"
  window_row "$(basename "${peer[0]}")" "$work/peer"
  if [ ${#peer_keys[@]} -gt 0 ]; then
    for run in 1 2 3; do KEYS="${peer_keys[*]}" measure_window "${peer[@]}"; done >"$work/peer"
    window_row "$(basename "${peer[0]}"), after the keys \"${peer_keys[*]}\"" "$work/peer"
  fi
fi
echo

for run in 1 2 3; do
  "$game" --headless --scene DriveAround --seconds 1000 --data-dir "$work/data" 2>&1 | tail -n 1
done >"$work/headless"
speed=$(grep -o '([0-9]* game seconds' "$work/headless" | grep -o '[0-9]*' | median)
hash=$(grep -o 'transforms [0-9a-f]*' "$work/headless" | sort -u | tr '\n' ' ')
echo "headless DriveAround, 1000 s at the default frame time: $speed game seconds per CPU second" \
     "(median of 3); $hash"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

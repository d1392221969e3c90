#!/usr/bin/env bash
# Frame cost on Mesa's software renderer under Xvfb at 1280x720, as the README's performance table
# reports it, beside a peer game measured the same way in the same run.
#
# Every process runs pinned to the same cores (FRAME_COST_CORES, by default the first four this
# script may use), and the rounds interleave: each round measures every row of ours, then the peer.
# A row of ours is `--bench-frames N --bench-fps 60`: every frame drawn (a still scene too), paced
# as the frame cap paces play, giving frames a second, cores busy and CPU milliseconds a frame of the
# whole process (every thread, the rasteriser's included), the median and p99 of a frame's work, and
# the peak resident memory. The peer runs as it ships, its CPU read from /proc over a window after a
# warm-up, its frames a second from Mesa's HUD dump; one row of ours (DriveAround, played in its
# window) is read that way too, to show that both ways agree. Each figure is the median of the
# rounds, with the lowest and highest beside the CPU. Then the same rows on two cores
# (FRAME_COST_TWO_CORES), the time from process start to the first frame for ours and the peer, and
# the headless speed of DriveAround with the hash of its final transforms.
#
# Usage: scripts/frame-cost.sh [--game build-release/curbline] [PEER_BINARY [PEER_ARGS...]]
# FRAME_COST_ROUNDS (3), FRAME_COST_FRAMES (600 a row), FRAME_COST_WINDOW (15 s a peer window),
# FRAME_COST_STARTS (launches timed to the first frame; as many as rounds). FRAME_COST_ONLY=start
# times only the launches: `FRAME_COST_ONLY=start FRAME_COST_STARTS=10 scripts/frame-cost.sh`.
# FRAME_COST_SCENES and FRAME_COST_LEVELS narrow the rows (scene names, level numbers; both
# default to all that ship; FRAME_COST_LEVELS=none leaves the levels out). FRAME_COST_TWO_CORES=none
# leaves the two-core table out. FRAME_COST_PEER_KEYS adds a second peer row, measured after these
# keys were sent to it, so that a peer can be taken from its menu into play: xdotool key names,
# 0.7 s apart, and sleepN for N more seconds (for the peer in the README: "sleep4 Return Return
# Return Return Return sleep8"); the ratio column is against that row when there is one.
# Needs xvfb-run and taskset (and xdotool for the keys), and a quiet machine for figures worth
# comparing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/build-release/curbline"
[ -x "$game" ] || game="$root/build/curbline"
if [ "${1:-}" = "--game" ]; then
  game="$2"
  shift 2
fi
peer=("$@")
whole() {  # name value min max
  if ! [[ "$2" =~ ^[0-9]{1,7}$ ]] || [ "$2" -lt "$3" ] || [ "$2" -gt "$4" ]; then
    echo "frame-cost: $1 must be a whole number from $3 to $4, not \"$2\"" >&2
    exit 2
  fi
}
rounds=${FRAME_COST_ROUNDS:-3}
frames=${FRAME_COST_FRAMES:-600}
window=${FRAME_COST_WINDOW:-15}  # seconds a window run is measured for, after 5 s of warm-up
whole FRAME_COST_ROUNDS "$rounds" 1 99
whole FRAME_COST_FRAMES "$frames" 10 100000
whole FRAME_COST_WINDOW "$window" 1 9999
starts=${FRAME_COST_STARTS:-$rounds}
whole FRAME_COST_STARTS "$starts" 1 999
only=${FRAME_COST_ONLY:-all}
if [ "$only" != all ] && [ "$only" != start ]; then
  echo "frame-cost: FRAME_COST_ONLY is all or start, not \"$only\"" >&2
  exit 2
fi
cpulist() {  # the first N CPUs this script may run on, as a taskset list
  taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{hi = ($2 == "") ? $1 : $2; for (c = $1; c <= hi; ++c) print c}' | head -n "$1" |
    paste -sd, -
}
cores=${FRAME_COST_CORES:-$(cpulist 4)}
two=${FRAME_COST_TWO_CORES:-$(cpulist 2)}
for list in "$cores" "$two"; do
  if ! [[ "$list" =~ ^(none|[0-9]{1,4}([-,][0-9]{1,4}){0,63})$ ]]; then
    echo "frame-cost: a core list is CPU numbers with , and -, not \"$list\"" >&2
    exit 2
  fi
done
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
spread() { sort -g | awk '{v[NR]=$1} END {printf "%s to %s", v[1], v[NR]}'; }
hz=$(getconf CLK_TCK)

# Runs a command pinned to CORES under Xvfb, sends it the keys in KEYS (none unless set), then
# measures it for $window seconds after 5 s of warm-up; prints "fps cpu_ms_per_frame cores rss_mb".
measure_window() {
  local hud="$work/hud.$RANDOM"
  mkdir -p "$hud"
  "${xvfb[@]}" taskset -c "$CORES" env GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false \
    GALLIUM_HUD_DUMP_DIR="$hud" KEYS="${KEYS:-}" bash -c '"$@" >/dev/null 2>&1 & pid=$!
             for key in $KEYS; do
               case "$key" in sleep[0-9]*) sleep "${key#sleep}" ;; *) xdotool key "$key"; sleep 0.7 ;; esac
             done
             sleep 5; a=$(awk "{print \$14+\$15}" /proc/$pid/stat)
             sleep '"$window"'; b=$(awk "{print \$14+\$15}" /proc/$pid/stat)
             rss=$(awk "/VmHWM/ {print \$2}" /proc/$pid/status); kill $pid; wait $pid 2>/dev/null
             echo "$a $b $rss"' _ "$@" >"$hud/ticks"
  read -r a b rss <"$hud/ticks"
  # The HUD samples frames per second every half second, and the run ended with the window: its
  # last samples are the window's.
  local fps
  fps=$(tail -n $((2 * window)) "$hud/fps" | awk '{s+=$1; n++} END {print n ? s/n : 0}')
  awk -v a="$a" -v b="$b" -v hz="$hz" -v w="$window" -v fps="$fps" -v rss="$rss" \
    'BEGIN {cpu=(b-a)/hz; per=(fps > 0 ? sprintf("%.2f", 1000*cpu/(fps*w)) : "-");
           printf "%.1f %s %.2f %.0f\n", fps, per, cpu/w, rss/1024}'
}

# Milliseconds from the launch of a command pinned to CORES to its first frame: Mesa's HUD, sampled
# at every frame, writes its first value (the rate between the first two frames) at the second
# frame, and that frame's interval is taken off again.
measure_start() {
  local hud="$work/start.$RANDOM"
  mkdir -p "$hud"
  "${xvfb[@]}" taskset -c "$CORES" env GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false \
    GALLIUM_HUD_PERIOD=0 GALLIUM_HUD_DUMP_DIR="$hud" bash -c 't0=$(date +%s%N)
             "$@" >"'"$hud"'/log" 2>&1 & pid=$!
             for i in $(seq 4000); do [ -s "'"$hud"'/fps" ] && break; sleep 0.005; done
             t1=$(date +%s%N); kill $pid; wait $pid 2>/dev/null; echo $(( (t1 - t0) / 1000 ))' \
    _ "$@" >"$hud/us"
  awk -v us="$(cat "$hud/us")" '{print (NR == 1) ? sprintf("%.0f", us / 1000 - 1000 / $1) : ""; exit}' "$hud/fps"
  # Our game's own line splits the time from main() on: "first frame shown T ms after start
  # (game G ms, window W ms, first scene S ms, first frame F ms)"; its figures go to PHASES.
  if [ -n "${PHASES:-}" ]; then
    grep -oE 'first frame shown [0-9]+ ms after start \(.*\)' "$hud/log" | head -1 |
      sed -E 's/[^0-9]+/ /g; s/^ //' >>"$PHASES" || true
  fi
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
rows=()  # "name|arguments"
for scene in "${scenes[@]}"; do rows+=("$scene|--scene|$scene"); done
for level in "${levels[@]}"; do rows+=("level $level|--level|$level"); done

# One paced bench run of a row pinned to CORES; its output goes to $work/$1.
bench_run() {
  local out="$1" args
  IFS='|' read -r -a args <<<"$2"
  if ! "${xvfb[@]}" taskset -c "$CORES" "$game" "${args[@]:1}" --bench-frames "$frames" \
    --bench-fps 60 --data-dir "$work/data" >"$work/$out" 2>&1; then
    echo "frame-cost: the run of ${args[0]} failed; its last lines:" >&2
    tail -n 5 "$work/$out" >&2
    exit 1
  fi
}
# The figure after a label in a bench output: "median 9.81", "cpu 8.10", "on 1.30", "rss 180".
figure() { grep -oE "$1 [0-9][0-9.]*" "$2" | head -1 | awk '{print $2}'; }
# Over a table's rounds: "| name | fps | cores | cpu (spread) | median / p99 | rss |" and the
# median CPU in $work/cpu.NAME.
bench_table_row() {
  local tag="$1" name="$2" f=()
  for r in $(seq "$rounds"); do f+=("$work/$tag.$r.$name"); done
  med() { for file in "${f[@]}"; do figure "$1" "$file"; done | median; }
  local cpu
  cpu=$(med cpu)
  echo "$cpu" >"$work/cpu.$tag.$name"
  printf "| %s | %s | %s | %s (%s) | %s / %s | %s |" "$name" "$(med fps)" "$(med on)" "$cpu" \
    "$(for file in "${f[@]}"; do figure cpu "$file"; done | spread)" "$(med median)" "$(med p99)" \
    "$(med rss)"
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); cores $cores; $(basename "$game")"
if [ "$only" = all ]; then
  for r in $(seq "$rounds"); do
    CORES="$cores"
    for row in "${rows[@]}"; do bench_run "four.$r.${row%%|*}" "$row"; done
    measure_window "$game" --scene DriveAround --data-dir "$work/data" >>"$work/window.ours"
    if [ ${#peer[@]} -gt 0 ]; then
      measure_window "${peer[@]}" >>"$work/window.menu"
      if [ ${#peer_keys[@]} -gt 0 ]; then
        KEYS="${peer_keys[*]}" measure_window "${peer[@]}" >>"$work/window.race"
      fi
    fi
    echo "round $r done, load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  done

  peer_cpu=""
  [ -s "$work/window.race" ] && peer_cpu=$(cut -d' ' -f2 "$work/window.race" | median)
  [ -z "$peer_cpu" ] && [ -s "$work/window.menu" ] && peer_cpu=$(cut -d' ' -f2 "$work/window.menu" | median)
  ratio() { [ -n "$peer_cpu" ] && awk -v a="$1" -v b="$peer_cpu" 'BEGIN {printf "%.2f", a / b}' || echo "-"; }

  echo
  echo "Cores $cores, $rounds rounds of $frames frames paced to 60 a second:"
  echo
  echo "| scene | frames/s | cores busy | CPU ms per frame (lowest to highest) | median / p99 ms | peak RSS MB | CPU against the peer |"
  echo "|---|---|---|---|---|---|---|"
  for row in "${rows[@]}"; do
    name="${row%%|*}"
    line=$(bench_table_row four "$name")
    echo "$line $(ratio "$(cat "$work/cpu.four.$name")") |"
  done
  window_row() {  # name file
    local cpu
    cpu=$(cut -d' ' -f2 "$2" | median)
    printf "| %s | %s | %s | %s (%s) | - | %s | %s |\n" "$1" "$(cut -d' ' -f1 "$2" | median)" \
      "$(cut -d' ' -f3 "$2" | median)" "$cpu" "$(cut -d' ' -f2 "$2" | spread)" \
      "$(cut -d' ' -f4 "$2" | median)" "$(ratio "$cpu")"
  }
  window_row "DriveAround played in its window, read from /proc ($window s after 5 s)" "$work/window.ours"
  if [ -s "$work/window.menu" ]; then
    window_row "$(basename "${peer[0]}"), its first screen" "$work/window.menu"
    [ -s "$work/window.race" ] &&
      window_row "$(basename "${peer[0]}"), after the keys \"${peer_keys[*]}\"" "$work/window.race"
  fi

  if [ "$two" != none ]; then
    for r in $(seq "$rounds"); do
      CORES="$two"
      for row in "${rows[@]}"; do bench_run "two.$r.${row%%|*}" "$row"; done
    done
    echo
    echo "Cores $two, the same runs:"
    echo
    echo "| scene | frames/s | cores busy | CPU ms per frame (lowest to highest) | median / p99 ms | peak RSS MB |"
    echo "|---|---|---|---|---|---|"
    for row in "${rows[@]}"; do bench_table_row two "${row%%|*}"; echo; done
  fi
  echo
fi
CORES="$cores"
for r in $(seq "$starts"); do
  PHASES="$work/phases" measure_start "$game" --data-dir "$work/data" >>"$work/start.ours"
  [ ${#peer[@]} -gt 0 ] && measure_start "${peer[@]}" >>"$work/start.peer"
done
line="process start to the first frame, ms (median, lowest to highest): Curbline $(median <"$work/start.ours") ($(spread <"$work/start.ours"))"
[ -s "$work/start.peer" ] && line+=", $(basename "${peer[0]}") $(median <"$work/start.peer") ($(spread <"$work/start.peer"))"
echo "$line"
if [ -s "$work/phases" ]; then
  phase() { cut -d' ' -f"$1" "$work/phases" | median; }
  echo "of which, from main() on (medians, ms): $(phase 1) in all; the game built $(phase 2)," \
       "the window opened $(phase 3), the first scene loaded $(phase 4), the first frame $(phase 5)"
fi

if [ "$only" = all ]; then
  for r in $(seq "$rounds"); do
    taskset -c "$cores" "$game" --headless --scene DriveAround --seconds 1000 --data-dir "$work/data" 2>&1 | tail -n 1
  done >"$work/headless"
  speed=$(grep -o '([0-9]* game seconds' "$work/headless" | grep -o '[0-9]*' | median)
  hash=$(grep -o 'transforms [0-9a-f]*' "$work/headless" | sort -u | tr '\n' ' ')
  echo "headless DriveAround, 1000 s at the default frame time: $speed game seconds per CPU second" \
       "(median of $rounds); $hash"
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

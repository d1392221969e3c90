#!/usr/bin/env bash
# Drives level 1 to a park in the real game window, as a player at the keyboard does, with
# xdotool sending key presses to the window on a private Xvfb display: the gas for a few seconds,
# then off (the engine brakes the car back to walking pace and it creeps on), the handbrake once
# it stands over the bay, then P, held a moment as a finger holds it. The keys go by the clock,
# so the timings suit the game running at full speed. The game saves OUT.png AFTER real seconds
# from its first frame and exits.
# Usage: tools/xdotool-level1.sh OUT.png [AFTER] [path/to/curbline]
#        tools/xdotool-level1.sh --sheet [path/to/curbline]
#   --sheet drives it four times, shot at 3, 9, 13 and 19 s, into docs/levels/keys-level1.jpg.
# Needs xdotool, Xvfb and bc (--sheet: python3-pil).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
gas_s="${CL_GAS_S:-4}"                   # seconds the up arrow is held from the start
handbrake_at="${CL_HANDBRAKE_AT:-12.6}"  # seconds from the start to the handbrake

drive() {  # out after game
  local out=$1 after=$2 game=$3 work display xvfb game_pid window start
  work="$(mktemp -d)"
  display=":$((100 + RANDOM % 800))"
  Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  # shellcheck disable=SC2064  # the names are this run's
  trap "kill $xvfb 2>/dev/null || true; rm -rf '$work'" RETURN
  sleep 1
  # No banner or interstitial covers the level: the sandbox networks fill no ad.
  mkdir -p "$work/data"
  echo '{"sandbox": {"mediation": {"fillRate": 0}, "display": {"fillRate": 0}, "video": {"fillRate": 0}}}' \
    >"$work/data/settings.json"
  DISPLAY="$display" XDG_DATA_HOME="$work" ALSOFT_DRIVERS=null "$game" --data-dir "$work/data" \
    --level 0 --car 0 --screenshot "$out" --after-seconds "$after" >/dev/null 2>&1 &
  game_pid=$!
  window="$(DISPLAY="$display" xdotool search --sync --onlyvisible --pid "$game_pid" | head -n 1)"
  start=$(date +%s.%N)
  key() { DISPLAY="$display" xdotool "$1" --window "$window" "$2"; }
  at() {  # waits until S seconds after the start; false once the game has gone
    local wait
    kill -0 "$game_pid" 2>/dev/null || return 1
    wait=$(echo "$1 - ($(date +%s.%N) - $start)" | bc -l)
    if (($(echo "$wait > 0" | bc -l))); then sleep "$wait"; fi
  }
  key keydown Up
  if at "$gas_s"; then
    key keyup Up
    if at "$handbrake_at"; then
      key keydown space
      if at "$(echo "$handbrake_at + 3" | bc -l)"; then  # standing still by then
        key keydown p
        sleep 0.15
        key keyup p
      fi
    fi
  fi
  wait "$game_pid"
  [[ -f "$out" ]] && echo "wrote $out"
}

if [[ "${1:-}" != "--sheet" ]]; then
  drive "${1:?usage: $0 OUT.png [AFTER] [curbline] | --sheet [curbline]}" "${2:-20}" \
    "${3:-$root/build/curbline}"
  exit
fi
game="${2:-$root/build/curbline}"
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
shots=(3 9 13 19)
for s in "${shots[@]}"; do drive "$frames/$s.png" "$s" "$game" & done
wait
/usr/bin/python3 - "$frames" "$root/docs/levels/keys-level1.jpg" "${shots[@]}" <<'PY'
import os, sys
from PIL import Image, ImageDraw, ImageFont
frames, out, shots = sys.argv[1], sys.argv[2], sys.argv[3:]
font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 18)
w, h = 480, 270
sheet = Image.new("RGB", (2 * w, 2 * h), (20, 22, 28))
for i, s in enumerate(shots):
    tile = Image.open(os.path.join(frames, s + ".png")).convert("RGB").resize((w, h), Image.LANCZOS)
    d = ImageDraw.Draw(tile)
    d.rectangle([0, h - 28, w, h], fill=(0, 0, 0))
    d.text((8, h - 25), "level 1 at the keys, %s s" % s, font=font, fill=(255, 255, 255))
    sheet.paste(tile, ((i % 2) * w, (i // 2) * h))
sheet.save(out, quality=86)
PY
echo "wrote $root/docs/levels/keys-level1.jpg"

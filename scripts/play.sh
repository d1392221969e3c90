#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Arguments go to the game (see --help).
# Without a display the game says so and runs headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${CURBLINE_BUILD_DIR:-$root/build}/curbline" "$@"

#!/usr/bin/env bash
# Configures (CMake preset dev) and builds everything into build/ (or $CURBLINE_BUILD_DIR). Extra
# arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CURBLINE_BUILD_DIR:-$root/build}"
cd "$root" && cmake --preset dev -B "$build" "$@" && cmake --build "$build" -j "$(nproc)"

#!/usr/bin/env bash
# Installs what the build needs, builds with warnings as errors and runs every test with CTest.
# Rendering tests need a display: without one, the whole run goes under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CURBLINE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DCL_WERROR=ON
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
cd "$build"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j "$(nproc)" "$@"
fi
exec ctest --output-on-failure -j "$(nproc)" "$@"

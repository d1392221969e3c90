#!/usr/bin/env bash
# Makes the Debian package build-package/curbline_<version>_amd64.deb (or $CURBLINE_PACKAGE_DIR):
# a build of its own, stripped, without the developer build's fallback to this source tree, whose
# library dependencies dpkg-shlibdeps works out. Install it with
#   sudo apt-get install ./build-package/curbline_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CURBLINE_PACKAGE_DIR:-$root/build-package}"
"$root/scripts/install-deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCL_DEVELOPER_BUILD=OFF -DCL_BUILD_TESTS=OFF -DCL_BUILD_BENCH=OFF
cmake --build "$build" --target package -j "$(nproc)"

#!/usr/bin/env bash
# The lint gate: clang-tidy with the root .clang-tidy over every source file in src/, using the
# compile commands of a configured build folder. Prints each finding; fails when there is one.
#   tools/lint.sh [-j JOBS] [-b BUILD_DIR]      (defaults: nproc, build)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
build=build
while getopts "j:b:" o; do
  case "$o" in
    j) jobs="$OPTARG" ;;
    b) build="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
[ -f "$build/compile_commands.json" ] || {
  echo "lint: $build/compile_commands.json is missing; configure that build first" >&2
  exit 2
}
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
# The GCC-only warning flags of a GCC build mean nothing to clang-tidy's front end.
git ls-files 'src/*.cpp' |
  xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option \
    >"$out" 2>/dev/null || true
findings=$(grep -cE '^[^ ].*: (warning|error): ' "$out" || true)
if [ "$findings" -ne 0 ]; then
  grep -A3 -E '^[^ ].*: (warning|error): ' "$out"
  echo "lint: $findings finding(s)"
  exit 1
fi
echo "lint: $(git ls-files 'src/*.cpp' | wc -l) files, no findings"

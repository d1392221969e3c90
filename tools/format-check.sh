#!/usr/bin/env bash
# The format gate: every C++ file in the repository is as clang-format (root .clang-format) would
# write it. Fails listing the files that are not; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=()
while IFS= read -r f; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#bad[@]} -ne 0 ]; then
  printf 'format: %s differs from clang-format\n' "${bad[@]}"
  exit 1
fi
echo "format: $(git ls-files '*.cpp' '*.h' | wc -l) files as clang-format writes them"

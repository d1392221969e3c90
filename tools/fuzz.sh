#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a build (fuzz_<what>, from the asan or fuzz preset) one after
# another, each for SECONDS (default 30), over its seed corpus and dictionary. New inputs are kept
# in BUILD/fuzz/work/<what> so later runs go on from there; a crash, leak or hang is saved under
# BUILD/fuzz/artifacts/<what>/ and fails the run. One summary line per harness.
#   tools/fuzz.sh [-s SECONDS] [-b BUILD] [WHAT...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=30
build="$root/build-asan"
while getopts "s:b:" opt; do
  case "$opt" in
    s) seconds="$OPTARG" ;;
    b) build="$(cd "$OPTARG" && pwd)" ;;
    *) echo "usage: tools/fuzz.sh [-s SECONDS] [-b BUILD] [WHAT...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
fuzzdir="$build/fuzz"
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for exe in "$fuzzdir"/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && names+=("${exe##*/fuzz_}")
  done
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no harnesses in $fuzzdir (build them with: cmake --build --preset fuzz)" >&2
  exit 1
fi

export ALSOFT_DRIVERS=null
failed=0
for what in "${names[@]}"; do
  exe="$fuzzdir/fuzz_$what"
  [ -x "$exe" ] || { echo "fuzz_$what: not built" >&2; failed=1; continue; }
  work="$fuzzdir/work/$what" artifacts="$fuzzdir/artifacts/$what" log="$fuzzdir/fuzz_$what.log"
  mkdir -p "$work" "$artifacts" "$fuzzdir/corpus/$what"
  dict=()
  dictfile="$(cat "$exe.dict-path" 2>/dev/null || true)"
  [ -n "$dictfile" ] && dict=(-dict="$dictfile")
  status=0
  "$exe" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${dict[@]}" "$work" "$fuzzdir/corpus/$what" >"$log" 2>&1 ||
    status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)"
  corpus="$(find "$work" -type f | wc -l)"
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$what: ${runs:-0} executions in ${seconds} s, ${cov:-no coverage line}, corpus $corpus, no crash"
  else
    failed=1
    echo "fuzz_$what: FAILED (exit $status) after ${runs:-?} executions; input saved in $artifacts/"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -5 || true
    echo "  full log: $log; replay: $exe $artifacts/<file>"
  fi
done
exit "$failed"

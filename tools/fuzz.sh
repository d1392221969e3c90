#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a build (fuzz_<what>, from the asan or fuzz preset) over their
# seed corpus and dictionary, one summary line per harness. Two kinds of run:
#
#   tools/fuzz.sh -r [-S SEED] [-j JOBS] [-b BUILD] [WHAT...]
#     The smoke run of CI, as much work on a slow machine as on a fast one: every input of
#     fuzz/regressions/<what>/ is replayed, then the harness makes the number of executions its line
#     in fuzz/CMakeLists.txt gives (RUNS) from seed SEED (default 1) over the committed corpus alone
#     (BUILD/fuzz/corpus/<what>: the shipped files, fuzz/corpus/ and fuzz/regressions/). A harness
#     whose target does the same for the same input tries the same inputs in every run; the ones
#     that run the game see coverage that its background threads' timing changes, so their later
#     inputs can differ. New inputs are not kept. JOBS harnesses at once (default: the cores).
#
#   tools/fuzz.sh [-s SECONDS] [-b BUILD] [WHAT...]
#     Exploring: each harness for SECONDS (default 30) from a random seed, which its line shows.
#     New inputs are kept in BUILD/fuzz/work/<what>, so a later run goes on from there.
#
# Either way a crash, leak or hang is saved under BUILD/fuzz/artifacts/<what>/ and fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="usage: tools/fuzz.sh -r [-S SEED] [-j JOBS] [-b BUILD] [WHAT...]
       tools/fuzz.sh [-s SECONDS] [-b BUILD] [WHAT...]"
smoke=0 seconds=30 seed=1 jobs="$(nproc)"
build="$root/build-asan"
while getopts "rS:j:s:b:" opt; do
  case "$opt" in
    r) smoke=1 ;;
    S) seed="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    s) seconds="$OPTARG" ;;
    b) build="$(cd "$OPTARG" && pwd)" ;;
    *) echo "$usage" >&2; exit 2 ;;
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

# Prints the failure of `exe` as its log tells it, and how to replay the input (`inputs`).
failure() {
  local exe="$1" status="$2" log="$3" inputs="$4"
  grep -E 'ERROR|SUMMARY|runtime error|Test unit written|Running: ' "$log" | tail -5 || true
  echo "  exit $status; full log: $log; replay: $exe $inputs"
}

# Replays every regression input of `what`, then fuzzes it for its smoke runs. One line; status 1
# on a finding.
smoke_one() {
  local what="$1" exe="$fuzzdir/fuzz_$1"
  local artifacts="$fuzzdir/artifacts/$what" log="$fuzzdir/fuzz_$what.log"
  local runs status=0 started=$SECONDS
  runs="$(cat "$exe.smoke-runs")"
  mkdir -p "$artifacts"
  : >"$log"
  local regressions=()
  [ -d "$root/fuzz/regressions/$what" ] &&
    mapfile -t regressions < <(find "$root/fuzz/regressions/$what" -type f | sort)
  if [ ${#regressions[@]} -gt 0 ]; then
    "$exe" -timeout=30 -artifact_prefix="$artifacts/" "${regressions[@]}" >>"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "fuzz_$what: FAILED replaying fuzz/regressions/$what/"
      failure "$exe" "$status" "$log" "<the file Running: names>"
      return 1
    fi
  fi
  # Besides the seed and the count, what keeps two runs alike: no address randomisation and the
  # same stack on every machine (compared pointers become words that mutations insert), so a fixed
  # environment and arguments of the same length wherever the build is; edges without their hit
  # counts (a harness that waits for a background thread spins as often as the machine decides);
  # no reloading of the corpus folder (on a timer, it runs inputs again, and the harnesses keep
  # state between inputs). New inputs go to a scratch folder that goes when the run ends.
  local scratch="$fuzzdir/smoke/$what" dictfile dict=()
  rm -rf "$scratch" "$scratch.dict"
  mkdir -p "$scratch"
  dictfile="$(cat "$exe.dict-path")"
  [ -n "$dictfile" ] && ln -s "$dictfile" "$scratch.dict" && dict=(-dict="smoke/$what.dict")
  (cd "$fuzzdir" && env -i PATH=/usr/bin:/bin ALSOFT_DRIVERS=null "${norandom[@]}" \
    "./fuzz_$what" -seed="$seed" -runs="$runs" -reload=0 -use_counters=0 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="artifacts/$what/" "${dict[@]}" "smoke/$what" \
    "corpus/$what") >>"$log" 2>&1 || status=$?
  rm -rf "$scratch" "$scratch.dict"
  local cov
  cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1 || true)"
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$what: ${#regressions[@]} regressions replayed, $runs executions from seed $seed" \
      "in $((SECONDS - started)) s, ${cov:-no coverage line}, no crash"
  else
    echo "fuzz_$what: FAILED within $runs executions from seed $seed; input saved in $artifacts/"
    failure "$exe" "$status" "$log" "$artifacts/<file>"
    return 1
  fi
}

# Fuzzes `what` for the given seconds from a random seed, going on from its work folder.
explore_one() {
  local what="$1" exe="$fuzzdir/fuzz_$1"
  local work="$fuzzdir/work/$what" artifacts="$fuzzdir/artifacts/$what" log="$fuzzdir/fuzz_$what.log"
  mkdir -p "$work" "$artifacts"
  local dict=() dictfile status=0
  dictfile="$(cat "$exe.dict-path")"
  [ -n "$dictfile" ] && dict=(-dict="$dictfile")
  "$exe" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${dict[@]}" "$work" "$fuzzdir/corpus/$what" >"$log" 2>&1 ||
    status=$?
  local runs cov used corpus
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)"
  used="$(sed -n 's/^INFO: Seed: *//p' "$log" | head -1)"
  corpus="$(find "$work" -type f | wc -l)"
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$what: ${runs:-0} executions in ${seconds} s from seed ${used:-?}," \
      "${cov:-no coverage line}, corpus $corpus, no crash"
  else
    echo "fuzz_$what: FAILED after ${runs:-?} executions from seed ${used:-?};" \
      "input saved in $artifacts/"
    failure "$exe" "$status" "$log" "$artifacts/<file>"
    return 1
  fi
}

failed=0
if [ "$smoke" -eq 0 ]; then
  for what in "${names[@]}"; do
    if [ ! -x "$fuzzdir/fuzz_$what" ]; then
      echo "fuzz_$what: not built" >&2
      failed=1
      continue
    fi
    explore_one "$what" || failed=1
  done
  exit "$failed"
fi

# The smoke runs go side by side; their lines come in the order of the names.
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for i in "${!names[@]}"; do
  what="${names[$i]}"
  if [ ! -x "$fuzzdir/fuzz_$what" ]; then
    echo "fuzz_$what: not built" >"$out/$i"
    echo 1 >"$out/$i.status"
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (
    status=0
    smoke_one "$what" >"$out/$i" 2>&1 || status=$?
    echo "$status" >"$out/$i.status"
  ) &
done
wait
for i in "${!names[@]}"; do
  cat "$out/$i"
  [ "$(cat "$out/$i.status")" -eq 0 ] || failed=1
done
exit "$failed"

#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time each:
#   fuzz.sh <build dir> [seconds] [targets at once]
#   fuzz.sh --total <seconds> <build dir> [targets at once]
# The first form gives each target its seconds (`make fuzz`, long runs on
# demand). The second shares one time among all targets (CI): the targets
# run several at once, in rounds, and each gets an equal share of the rounds'
# time, at least 2 seconds, so the stage takes about the given seconds
# however many targets there are (more only when that minimum says so:
# over 180 targets on two cores for CI's 180 seconds).
# FUZZ_SEED, when set, fixes libFuzzer's random seed, so a clean run of a
# commit stays clean when it runs again (CI); unset, each run explores
# afresh.
set -euo pipefail
total=
if [ "${1:-}" = --total ]; then total=$2; shift 2; fi
dir=$1; secs=${2:-20}; jobs=${3:-1}
[ -z "$total" ] || jobs=${2:-1}
seed=()
# Any sanitizer finding ends the run as a failure (UBSan only prints by default).
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Leaks inside system libraries (scripts/lsan.supp) are not the fuzzed code's,
# as in the sanitizer tests.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
[ -z "${FUZZ_SEED:-}" ] || seed=(-seed="$FUZZ_SEED")
shopt -s nullglob
targets=()
for t in "$dir"/fuzz/*_fuzz; do
  [ -f "$t" ] && [ -x "$t" ] && targets+=("$t")  # not the corpus folders
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
if [ -n "$total" ]; then
  rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
  secs=$(( total / rounds ))
  [ "$secs" -ge 2 ] || secs=2
  echo "fuzz: ${#targets[@]} targets, $jobs at once, ${secs}s each (${total}s in all)"
fi

one() {
  local t=$1 name corpus log tmp rc=0
  name=$(basename "$t"); corpus="$dir/fuzz/corpus-$name"; log="$dir/fuzz/$name.log"
  mkdir -p "$corpus"
  # A folder of its own for what the target writes to the temporary folder
  # (logs, scratch folders that libFuzzer's exit at the time limit leaves
  # behind), removed after it.
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$name.XXXXXX")
  echo "fuzzing $name for ${secs}s"
  # An input that runs a minute is stuck: it fails then, not after
  # libFuzzer's own twenty minutes.
  TMPDIR=$tmp TMP=$tmp "$t" "${seed[@]}" -max_total_time="$secs" -timeout=60 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$dir/fuzz/" "$corpus" 2>"$log" || rc=$?
  rm -rf "$tmp"
  if [ "$rc" -eq 0 ]; then
    echo "$name: $(grep -E '^(Done|#[0-9]+ *DONE)' "$log" | tail -1 || true)"
  else
    { tail -40 "$log"; echo "$name: FAILED"; } >&2
    return 1
  fi
}

failed=0 running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || { echo "fuzz: a target failed"; exit 1; }
echo "fuzz: all targets ran clean"

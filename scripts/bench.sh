#!/usr/bin/env bash
# Runs every benchmark program of a build, one after the other, each to its
# own end (`make bench`):
#   bench.sh <build dir> [limit of one program, s] [limit of the run, s]
# A program that has not ended after its limit, or after what is left of the
# run's limit, is stopped (with the processes it started) and fails, as does
# one that ends non-zero; once the run's time is spent, the programs not run
# yet fail without running. The others run all the same. At the end a table
# gives each program's seconds and result; the exit code is 1 when any
# failed, 0 else. BENCH_FILTER, when set, keeps the programs whose name
# holds it.
set -uo pipefail
dir=${1:?usage: bench.sh <build dir> [limit of one program] [limit of the run]}
limit=${2:-120}
total=${3:-540}
# A program that does not end on SIGTERM is killed this many seconds later.
grace=10

shopt -s nullglob
programs=()
for b in "$dir"/bench/*_bench; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  [ -z "${BENCH_FILTER:-}" ] || [[ ${b##*/} == *"$BENCH_FILTER"* ]] || continue
  programs+=("$b")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench: no benchmark programs in $dir/bench" >&2
  exit 1
fi

start=$SECONDS
failed=()
report=()
for b in "${programs[@]}"; do
  name=${b##*/}
  left=$((total - (SECONDS - start)))
  if [ "$left" -le 0 ]; then
    echo "bench: $name not run: the run's $total s are spent" >&2
    failed+=("$name")
    report+=("$(printf '%-24s %7s  %s' "$name" - "not run")")
    continue
  fi
  own=$((left < limit ? left : limit))
  t0=$(date +%s%N)
  timeout -k "$grace" "$own" "$b"
  rc=$?
  t1=$(date +%s%N)
  secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    echo "bench: $name did not end within $own s" >&2
    failed+=("$name")
    result="did not end within $own s"
  elif [ $rc -ne 0 ]; then
    echo "bench: $name failed (exit $rc)" >&2
    failed+=("$name")
    result="failed (exit $rc)"
  else
    result=ok
  fi
  report+=("$(printf '%-24s %7s  %s' "$name" "$secs" "$result")")
done

echo
echo "bench: ${#programs[@]} programs in $((SECONDS - start)) s (limits: $limit s each, $total s in all)"
printf '%s\n' "${report[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time each.
set -euo pipefail
dir=$1; secs=${2:-20}
shopt -s nullglob
targets=("$dir"/fuzz/*_fuzz)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$dir/fuzz/corpus-$name"; mkdir -p "$corpus"
  echo "fuzzing $name for ${secs}s"
  "$t" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>"$dir/fuzz/$name.log" \
    || { tail -40 "$dir/fuzz/$name.log"; echo "$name: FAILED"; exit 1; }
  grep -E '^(Done|#[0-9]+ *DONE)' "$dir/fuzz/$name.log" | tail -1 || true
done
echo "fuzz: all targets ran clean"

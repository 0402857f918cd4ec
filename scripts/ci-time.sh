#!/usr/bin/env bash
# Times CI as it runs on a small machine: `.ci/run` in a fresh clone of the
# committed tree, pinned to two cores, first with an empty compiler cache and
# then in a second clone in another folder with the cache the first run
# filled. Prints the seconds of each stage (wall, and CPU as user+system),
# the compiler cache's hits, the machine's load and, per build folder, the
# job seconds of each kind of build step.
#
#   scripts/ci-time.sh [--cores 0,1] [--commit REV] [--work DIR] [--keep]
#                      [--deep N] [--load [--load-cores LIST]]
#                      [--cold-only | --warm-only --cache DIR]
#
# --commit  the revision to time (default HEAD; uncommitted changes are not
#           part of a clone)
# --work    the folder for clones, logs and the cache (default a new folder
#           under /tmp); --keep leaves the clones and the cache there
# --cache   the compiler cache of the runs (default an empty one in the work
#           folder); the user's own cache is never cleared or resized here
# --deep    clone into a folder nested so deep that the clone's path is N
#           characters long (a checkout in a deep home folder)
# --load    keep the machine's other cores busy while the runs last: one
#           busy loop pinned to each core outside --cores (or to each core
#           of --load-cores), ended with the runs and after 3 hours at most
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
cores=0,1 commit=HEAD work= keep=0 cache= runs="cold warm" deep=0 load=0 loadcores=
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --commit) commit=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --deep) deep=$2; shift 2 ;;
    --load) load=1; shift ;;
    --load-cores) loadcores=$2; shift 2 ;;
    --cold-only) runs=cold; shift ;;
    --warm-only) runs=warm; shift ;;
    *) sed -n '2,23p' "$0"; exit 2 ;;
  esac
done
commit=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
[ -n "$work" ] || work=$(mktemp -d /tmp/veq-ci-time.XXXXXX)
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -n "$cache" ] || cache=$work/ccache
mkdir -p "$cache"
export CCACHE_DIR=$cache

load() { cut -d' ' -f1-3 /proc/loadavg; }

# The cores of a list such as "0,1,4-6", one a line.
corelist() {
  local part
  for part in ${1//,/ }; do
    case $part in
      *-*) seq "${part%-*}" "${part#*-}" ;;
      *) echo "$part" ;;
    esac
  done
}

# The busy loops of --load: one per core to load, each pinned to its core
# and bounded in time; they end with this script.
loaders=()
stopload() {
  local p
  for p in ${loaders[@]+"${loaders[@]}"}; do kill "$p" 2>/dev/null || true; done
  loaders=()
}
startload() {
  local c
  if [ -z "$loadcores" ]; then
    loadcores=$(corelist "0-$(($(nproc --all) - 1))" | grep -vxF -f <(corelist "$cores") | paste -sd, -)
  fi
  [ -n "$loadcores" ] || { echo "--load: no core outside $cores to load"; return; }
  for c in $(corelist "$loadcores"); do
    timeout 3h taskset -c "$c" sh -c 'while :; do :; done' &
    loaders+=($!)
  done
  echo "load: a busy loop on each of cores $loadcores"
}
trap stopload EXIT

# The clone folder of a run: $1/veq, or with --deep a folder below $1
# nested so that the clone's path is $deep characters long.
clonedir() {
  local dir=$1 left seg
  if [ "$deep" -gt 0 ]; then
    left=$((deep - ${#dir} - 4))
    while [ "$left" -gt 0 ]; do
      seg=$((left > 41 ? 40 : left - 1))
      [ "$seg" -gt 0 ] || seg=1
      dir=$dir/$(printf '%*s' "$seg" '' | tr ' ' n)
      left=$((deep - ${#dir} - 4))
    done
  fi
  echo "$dir/veq"
}
# Each run's compiler cache results go to a log of its own
# (CCACHE_STATSLOG): the counters of a cache shared with other builds would
# count theirs too, and they are never reset here.
count() { grep -c "^$1\$" "$2" || true; }

# One run: clone into $2, run .ci/run on the cores, keep the stage log.
run() {
  local which=$1 dir=$2
  rm -rf "$dir"
  git clone --quiet --no-hardlinks "$repo" "$dir"
  git -C "$dir" checkout --quiet --detach "$commit"
  local stats=$work/$which.ccache-log
  : >"$work/$which.stages"; : >"$stats"
  echo "$which run in $dir (${#dir} characters; load before: $(load))"
  if ! (cd "$dir" && VEQ_STAGE_LOG="$work/$which.stages" CCACHE_STATSLOG="$stats" \
        "$here/stage.sh" total taskset -c "$cores" .ci/run) >"$work/$which.log" 2>&1; then
    grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|Not Run)\)|FAILED|Error' "$work/$which.log" | tail -20
    echo "$which run FAILED (log: $work/$which.log); the stages after the failure did not run"
    failed=1
  fi
  local direct pre miss
  direct=$(count direct_cache_hit "$stats"); pre=$(count preprocessed_cache_hit "$stats")
  miss=$(count cache_miss "$stats")
  echo "$which run done (load after: $(load)); compiler cache: $((direct + pre)) hits ($direct direct), $miss misses" |
    tee "$work/$which.cache"
}

# The build's job seconds by kind of step, from each build folder's
# .ninja_log (wall seconds of every step as ninja ran it, the last run of
# each output): where the build time goes.
split() {
  local dir=$1 which=$2 b
  for b in build build-san; do
    [ -f "$dir/$b/.ninja_log" ] || continue
    awk -F'\t' -v tag="$which $b" '
      /^#/ { next }
      { t[$4] = ($2 - $1) / 1000 }
      END {
        for (o in t) {
          if (o ~ /veq_gtest_pch\.dir\/|\.gch$/) k = "precompiled header"
          else if (o ~ /_tests?\.dir\/.*\.o$/) k = "test objects"
          else if (o ~ /\.o$/) k = "library and program objects"
          else if (o ~ /^tests\//) k = "test links"
          else if (o ~ /^fuzz\//) k = "fuzz links"
          else k = "other steps"
          s[k] += t[o]; n[k]++
        }
        for (k in s) printf "%-20s %-28s %5d steps %8.0f job s\n", tag, k, n[k], s[k]
      }' "$dir/$b/.ninja_log" | sort
  done
}

failed=0
echo "timing $(git -C "$repo" log --oneline -1 "$commit") on cores $cores; work folder $work"
[ "$load" -eq 0 ] || startload
for r in $runs; do
  case $r in
    cold) d=$(clonedir "$work/cold"); run cold "$d"; split "$d" cold | tee "$work/cold.split" ;;
    # The second clone's path is as long as the first's: some of the
    # system's file names have a length limit, and a longer clone path
    # would time other failures than the first run's.
    warm) d=$(clonedir "$work/warm"); run warm "$d"; split "$d" warm | tee "$work/warm.split" ;;
  esac
done

# The table: a stage that ran twice (the set-up of both make targets) counts once with both times.
table() {
  awk -v runs="$runs" -v work="$work" '
    BEGIN {
      n = split("set-up build tests sanitizer-build sanitizer-tests fuzzing total", order, " ")
      nr = split(runs, rr, " ")
      for (i = 1; i <= nr; i++) {
        f = work "/" rr[i] ".stages"
        while ((getline line < f) > 0) {
          split(line, p, " ")
          wall[rr[i], p[1]] += p[2]; cpu[rr[i], p[1]] += p[3]; seen[rr[i], p[1]] = 1
        }
      }
      printf "%-16s", "stage"
      for (i = 1; i <= nr; i++) printf "  %8s %8s", rr[i] " s", "cpu s"
      printf "\n"
      for (k = 1; k <= n; k++) {
        printf "%-16s", order[k]
        for (i = 1; i <= nr; i++)
          if (seen[rr[i], order[k]]) printf "  %8.0f %8.0f", wall[rr[i], order[k]], cpu[rr[i], order[k]]
          else printf "  %8s %8s", "-", "-"
        printf "\n"
      }
    }'
}
stopload
table | tee "$work/table.txt"
for r in $runs; do
  t=$(awk '$1 == "total" { print $2 }' "$work/$r.stages")
  printf '%s: %.1f minutes\n' "$r" "$(awk -v t="$t" 'BEGIN { print t / 60 }')"
done | tee -a "$work/table.txt"

if [ "$keep" -eq 0 ]; then
  rm -rf "$work/cold" "$work/warm"
  [ "$cache" != "$work/ccache" ] || rm -rf "$cache"
fi
echo "logs: $work"
exit $failed

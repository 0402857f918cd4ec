#!/bin/sh
# Runs the branch session (run.sh <builddir>) and compares what it printed
# with the reference text; the difference is shown when they differ. A run
# that ends with 77 (something it needs is not installed) is skipped.
set -eu
run=$1 build=$2 ref=$3
out=$(mktemp "${TMPDIR:-/tmp}/branchout.XXXXXX")
trap 'rm -f "$out"' EXIT
rc=0
"$run" "$build" > "$out" 2>&1 || rc=$?
if [ "$rc" = 77 ]; then cat "$out"; exit 77; fi
[ "$rc" = 0 ] || { cat "$out"; echo "branch: the session failed"; exit 1; }
diff -u "$ref" "$out"

#!/bin/sh
# Runs the branch session (run.sh <builddir>) and compares what it printed
# with the reference text; the difference is shown when they differ.
set -eu
run=$1 build=$2 ref=$3
out=$(mktemp "${TMPDIR:-/tmp}/branchout.XXXXXX")
trap 'rm -f "$out"' EXIT
"$run" "$build" > "$out" 2>&1 || { cat "$out"; echo "branch: the session failed"; exit 1; }
diff -u "$ref" "$out"

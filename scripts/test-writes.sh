#!/usr/bin/env bash
# Checks that the tests wrote nothing below the build folder or the
# checkout: `test-writes.sh <build dir> <stamp file>`, run after the tests
# with the stamp file touched before them. Some of the files the tests make
# have paths the system limits (object directories, socket paths, names);
# below the checkout such a path grows with the checkout's depth, so a test
# passes or fails by where it is cloned. The tests make such files in their
# run folders (build/rundir links to a short private folder under /tmp) or
# in folders of their own under /tmp. CTest's own records (Testing/) and
# the record of the PostgreSQL cluster that its fixture shares between runs
# (pgsql/) are not the tests' files.
set -euo pipefail
build=$(cd "$1" && pwd); stamp=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
root=$(git -C "$build" rev-parse --show-toplevel 2>/dev/null || true)
found=$(
  find "$build" \( -path "$build/Testing" -o -path "$build/pgsql" \) -prune -o -newer "$stamp" ! -type d ! -path "$stamp" -print
  # Files new in the checkout itself (not its ignored build folders).
  if [ -n "$root" ]; then
    git -C "$root" ls-files -z --others --exclude-standard |
      (cd "$root" && xargs -0r -I{} find {} -newer "$stamp" ! -type d -printf "$root/%p\n")
  fi
)
if [ -n "$found" ]; then
  echo "tests wrote below the build folder or the checkout (use the run folder, \$VEQ_RUNDIR, or mktemp -d):"
  echo "$found" | head -50
  exit 1
fi

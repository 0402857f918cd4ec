#!/bin/sh
# The key table's object text BRANCH.CT.txt (built into branch/BRANCH.CT by
# veq_objects) against its key list BRANCH.keys: the object vthct writes
# from the list, turned into object text by asctool, is the text checked
# in; the difference is shown when they differ.
#   keytable.sh <builddir>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/branchkeys.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/vthct" "$here/BRANCH.keys" "$work/BRANCH.CT" > /dev/null
"$build/stage/bin/asctool" obj2asc "$work/BRANCH.txt" CT "$work" BRANCH
diff -u "$here/BRANCH.CT.txt" "$work/BRANCH.txt"

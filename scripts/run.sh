#!/usr/bin/env bash
# `make run`: runs the furthest working piece of the system on its sample.
# Usage: scripts/run.sh <builddir>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
prog=$build/stage/bin/veqtlvd
sample=samples/curr.tlv
[ -x "$prog" ] || { echo "run.sh: $prog is missing; build first (make build)" >&2; exit 1; }
echo "veqtlvd: dumping the sample buffer $sample and looking up curr.user ..."
cd "$root"
exec "$prog" "$sample" curr.user

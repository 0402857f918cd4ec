#!/usr/bin/env bash
# Runs one stage of the set-up, build or tests: `stage.sh <name> command...`.
# With VEQ_STAGE_LOG set, appends "<name> <wall s> <cpu s>" to that file, the
# CPU time being user+system of everything the command ran and waited for
# (scripts/ci-time.sh adds them up per stage).
set -uo pipefail
name=$1; shift
[ -n "${VEQ_STAGE_LOG:-}" ] || exec "$@"
start=$(date +%s.%N)
"$@"
rc=$?
end=$(date +%s.%N)
# The second line of `times` holds the user and system time of the children
# (run in this shell: a pipe or $(...) would ask a subshell without any).
tf=$(mktemp)
times >"$tf"
read -r cu cs < <(tail -n 1 "$tf")
rm -f "$tf"
secs() { awk -v t="$1" 'BEGIN { n = split(t, p, /[ms]/); printf "%.1f", p[1] * 60 + p[2] }'; }
printf '%s %.1f %.1f\n' "$name" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
  "$(awk -v u="$(secs "$cu")" -v s="$(secs "$cs")" 'BEGIN { print u + s }')" >>"$VEQ_STAGE_LOG"
exit $rc

#!/usr/bin/env bash
# The sample branch application's cash withdrawal, headless: a private
# ambassador veqtam on the application's capability file (branch.tb) starts
# COMSRV and KWEUPS on demand; dmidemo runs the interactive main on the model
# branch.withdraw and plays samples/branch/session.keys through the
# keyboard road. It prints each wait's windows and, at the end, the
# dialogue buffer "dial", the receipt, the filed documents, the runtime's
# server calls across all servers in the order it made them (its I/O
# trace) and each server's requests of its log in the order they came.
# BRANCH_COMSRV=killed plays session_comsrv.keys instead, which kills
# COMSRV mid-session (killsrv.sh). BRANCH_PRINTER=stopped prints on a
# private cupsd whose queue "branch" is stopped (cupsd.sh): the receipt
# waits in the queue. BRANCH_END=exit plays session_exit.keys, which ends
# the dialogue with the exit key before the withdrawal is sent.
# BRANCH_DISPLAY=x11 shows the session's windows on the X display DISPLAY
# names (dmidemo --x11); the keys, rows and pictures are the same.
# BRANCH_OPERATOR=person runs veqrun on the X display instead, for a person
# to type the session; the receipt, the filed documents and the requests
# are printed when the dialogue has ended.
# The keys reach the form through the application's key table BRANCH
# (BRANCH.keys), as a person's keys do.
# Usage: [BRANCH_HOST=down|refuse] [BRANCH_COMSRV=killed] [BRANCH_PRINTER=stopped] [BRANCH_END=exit]
#   [BRANCH_DISPLAY=x11 [BRANCH_OPERATOR=keys]] [BRANCH_OPERATOR=person]
#   samples/branch/run.sh <builddir> [<png folder>]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
png=${2:-}
bin=$build/stage/bin
demo=$build/tools/dmidemo
for p in "$bin/veqtam" "$bin/veqres" "$bin/COMSRV" "$bin/KWEUPS" "$bin/HOSTTRN" "$bin/HKR" "$bin/veqprint" "$bin/veqdoc" \
  "$build/tools/scsim/libscsim.so" "$demo"; do
  [ -x "$p" ] || { echo "branch: $p is missing; build first (make build)" >&2; exit 1; }
done
# BRANCH_HOST=down: the stand-in host refuses the session (hostdown.sim);
# BRANCH_HOST=refuse: it refuses the withdrawal with its own answer
# (refuse.sim).
host=$root/bank/hkr/sample/hkrdemo.sim
[ "${BRANCH_HOST:-}" = down ] && host=$here/hostdown.sim
[ "${BRANCH_HOST:-}" = refuse ] && host=$here/refuse.sim
work=$(mktemp -d "${TMPDIR:-/tmp}/veqbranch.XXXXXX")
port="branch$$"
# One run directory for the ambassador, its servers and the runtime: the
# pipes the runtime connects to live there.
export TMP=$work TAM_PORT="\\tam\\$port" VEQ_PPORT="\\tp\\$port" TZ=UTC VEQ_RUNDIR=$work/run
# The application's key conversion table (BRANCH.keys), for the main
# table and the dialog boxes' alike: the keys typed reach the form as the
# key events it takes.
export VEQ_CTAB=branch.BRANCH,branch.BRANCH
cupsd=
stop() {
  "$bin/veqres" -kill >/dev/null 2>&1 || true
  # The ambassador answers the kill before it ends, and stops its servers
  # on its way out: the run directory goes once none of them is left to
  # write there (a generous bound: the machine may be loaded many times
  # over).
  local tam
  tam=$(sed -n 's/^ready \([0-9]*\).*/\1/p' "$work/tam.out" 2>/dev/null | head -n 1) || tam=  # none when it never started
  if [ -n "$tam" ]; then
    for _ in $(seq 600); do kill -0 "$tam" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -n "$cupsd" ]; then
    kill "$cupsd" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$cupsd" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap stop EXIT
mkdir -p "$work/base/veq" "$work/run" "$work/tmp"
# The workstation record of workstation 07 of office 0123, on drive T:.
cp "$here/PUESTO.DAT" "$work/"
# The host link's stand-in host answers from bank/hkr/sample/hkrdemo.sim; HKR
# keeps its error records in C:\tmp.
# The receipt printer "branch" of the file back end: each job a PDF in
# print/.
mkdir -p "$work/print"
echo 'branch;Branch receipt printer;;1' > "$work/print/queues"
export VEQ_PRINT=file VEQ_PRINT_DIR=$work/print VEQ_PRINT_QUEUES=$work/print/queues
# BRANCH_PRINTER=stopped: the CUPS back end on the private cupsd, whose
# queue "branch" takes jobs but is stopped.
if [ "${BRANCH_PRINTER:-}" = stopped ]; then
  [ -x /usr/sbin/cupsd ] || { echo "branch: cupsd is not installed (Debian package cups-daemon)" >&2; exit 77; }
  cupsd=$(sh "$here/cupsd.sh" "$work/cups")
  export VEQ_PRINT=cups CUPS_SERVER=$work/cups/sock
fi
# The document base of the filing server.
mkdir -p "$work/db"
export VEQ_DBDIR=$work/db
# The print server reads the receipt's page-layout model and section from
# the staged objects, as the runtime does.
(cd "$work" && PATH="$bin:$PATH" VEQ_RADAZE="$here/branch.tb" VEQ_PATH="$work/base" VEQ_SYSPATH="$build/stage/objects" VEQ_DRIVE_V="$root" VEQ_DRIVE_T="$work" \
  VEQ_DRIVE_C="$work" VEQ_LIBPATH="$build/tools/scsim" SCSIM_SCRIPT="$host" \
  CONFIG_OFIC='V:\bank\kweups\sample\OFICINA.INI' VEQTP_APPL='V:\bank\kweups\sample\KWEUPS.CFG' \
  VEQ_DISPLAY=headless "$bin/veqtam" > "$work/tam.out" 2>&1 &)
# A generous bound: the machine may be loaded many times over.
for _ in $(seq 600); do grep -q ready "$work/tam.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/tam.out" || { echo "branch: the ambassador did not start:" >&2; cat "$work/tam.out" >&2; exit 1; }
keys=$here/session.keys
[ "${BRANCH_END:-}" = exit ] && keys=$here/session_exit.keys
# BRANCH_KEYS names another key script (the benchmark's).
[ -n "${BRANCH_KEYS:-}" ] && keys=$BRANCH_KEYS
if [ "${BRANCH_COMSRV:-}" = killed ]; then
  keys=$here/session_comsrv.keys
  export BRANCH_KILLSRV=$here/killsrv.sh BRANCH_TAM
  BRANCH_TAM=$(sed -n 's/^ready \([0-9]*\).*/\1/p' "$work/tam.out" | head -n 1)
fi
# The runtime's I/O trace (VEQ_IO_TRACE) writes a line for each of its
# server calls and ambassador calls as it makes them: the one log of the
# session's calls across all servers in their order.
trace=$work/io.log
args=(--rows --keys "$keys")
[ "${BRANCH_DISPLAY:-}" = x11 ] && args+=(--x11)
# BRANCH_OPERATOR=keys (with BRANCH_DISPLAY=x11): the script's keys are
# typed on the X keyboard, each line when dmidemo says it waits for it.
[ "${BRANCH_OPERATOR:-}" = keys ] && args+=(--operator)
[ -n "$png" ] && mkdir -p "$png" && args+=(--png "$png")
# Option g: the guidance indicator is on from the start, so that each
# field of the form shows its guidance text on the primary window's
# guidance line.
export VEQ_OPT=${VEQ_OPT:-}g
if [ "${BRANCH_OPERATOR:-}" = person ]; then
  (cd "$work" && VEQ_PATH="$work/base" VEQ_SYSPATH="$build/stage/objects" VEQ_SDIR=branch VEQ_SMOD=withdraw \
    VEQ_DISPLAY=x11 VEQ_IO_TRACE="$trace" "$bin/veqrun")
else
  (cd "$work" && VEQ_PATH="$work/base" VEQ_SYSPATH="$build/stage/objects" VEQ_SDIR=branch VEQ_SMOD=withdraw \
    VEQ_IO_TRACE="$trace" "$demo" "${args[@]}")
fi
# BRANCH_CALLS: a plain client of the same ambassador (the benchmark's
# branch_calls) makes the transaction's server calls again; what it prints
# goes to BRANCH_CALLS_OUT.
if [ -n "${BRANCH_CALLS:-}" ]; then
  (cd "$work" && "$BRANCH_CALLS") > "${BRANCH_CALLS_OUT:-/dev/null}"
fi
# The receipt as the print server printed it: its text, and with a picture
# folder the PDF as receipt.pdf there.
if [ -n "$cupsd" ]; then
  # The receipt waits in the stopped queue: the queue's jobs and the text
  # of the document each one holds.
  echo "queue branch: $(lpstat -p branch | head -n 1 | cut -d' ' -f3)"
  lpstat -o branch | while read -r job _; do
    echo "  job $job waits:"
    id=${job##*-}
    pdftotext -layout "$work/cups/spool/d$(printf %05d "$id")-001" - | sed -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/^/  |/'
  done
else
  for pdf in "$work"/print/branch-*.pdf; do
    [ -f "$pdf" ] || { echo "receipt: none printed"; break; }
    echo "receipt (pdftotext -layout):"
    pdftotext -layout "$pdf" - | sed -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/^/  |/'
    if [ -n "$png" ]; then cp "$pdf" "$png/receipt.pdf"; fi
  done
fi
# The documents filed below the document base: each one's place, size and
# checksum (its bytes), and with a picture folder the file as filed.doc
# there.
echo "filed documents:"
(cd "$work/db" && find . -type f -path './DOCBASE/branch/*' | sort | while read -r f; do
  echo "  ${f#./} $(wc -c < "$f") bytes sha256 $(sha256sum < "$f" | cut -c1-16)"
  if [ -n "$png" ]; then cp "$f" "$png/filed.doc"; fi
done)
# The runtime's calls in the order it made them, without the trace's time
# columns: "Call TAM for S" asks the ambassador for server S (its first
# call, or the one after S died), "Call ups S." is one call of S.
echo "server calls in order (the runtime's I/O trace):"
sed -n -e 's/^.*   \(Call ups [^ ]*\) ups_user:.*$/  \1/p' -e 's/^.*   \(Call TAM for .*\)$/  \1/p' "$trace" 2>/dev/null || true
# Each server's requests in the order it served them, with their results;
# HKR's trace names its requests by what they do (conf: init, open:
# allocate, write: send, read: receive, close: deallocate).
for f in "$work"/killed-*.log; do
  [ -f "$f" ] || continue
  n=${f##*/killed-}
  echo "${n%%[0-9]*.log} requests before it was killed:"
  grep -ao '<< [a-z_]*([-0-9]*)' "$f" | sed 's/^<< /  /' || true
done
for s in KWEUPS COMSRV HOSTTRN; do
  echo "$s requests:"
  cat "$work/$s"*.log 2>/dev/null | grep -ao '<< [a-z_]*([-0-9]*)' | sed 's/^<< /  /' || true
done
echo "HKRSIM requests:"
cat "$work"/HKRSIM*.log 2>/dev/null | grep -ao '	< hkr_[a-z]*([^)]*)\|	< open([^)]*)' | sed 's/^	< /  /' || true

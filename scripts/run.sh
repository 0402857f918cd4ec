#!/usr/bin/env bash
# `make run`: runs the runtime veqrun in its external main on the sample
# data: veqrun starts the external application zezapp, which drives it over
# the ZEZ port (init, open a dialogue, load samples/curr.tlv into the
# dialogue's "dial" buffer and read it back, close, kill). Everything the
# run writes (pipes, call log) goes to a private directory. Then zezapp
# drives the sample dialogue model samples/models/teller.DM.txt (built into
# the staged object directory "samples"): it opens a model-driven dialogue,
# attaches the model, runs it to its end and prints what its step code
# computed; and the interactive main runs the same model stand-alone
# (VEQ_OPT=s, VEQ_SDIR, VEQ_SMOD) until it ends by itself. Then basrun runs
# the VEQ-Basic sample samples/basic/loan.bas (a loan schedule in decimal
# arithmetic) as the runtime runs a subroutine, and the account statement
# samples/basic/statement.bas on samples/basic/bookings.txt. dmidemo plays the
# transfer sample (a logo, a dialog box, interest and fee) from its key script
# and leaves its pictures in <builddir>/dmidemo; the rates sample links the
# euro rate from ddepeer, shows the sample note control and pokes the
# converted amount back, ddepeer printing what it served and read back;
# then the debuggers' key
# scripts samples/debug/teller.keys, loan.keys and the tool box tour
# toolbox.keys print the debugger and tool windows at each of their waits.
# Last the sample branch application's teller session samples/branch/run.sh
# runs headless on a private ambassador.
# Usage: scripts/run.sh <builddir>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=$build/stage/bin
for p in veqrun zezapp basrun; do
  [ -x "$bin/$p" ] || { echo "run.sh: $bin/$p is missing; build first (make build)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/veqrun.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/objbase/veq" "$work/run"
echo "veqrun: external main with zezapp on $root/samples/curr.tlv"
set +e
(cd "$bin" && VEQ_PATH="$work/objbase" TMP="$work" VEQ_RUNDIR="$work/run" VEQ_MODE=background \
  ./veqrun -end zezapp --data "$root/samples/curr.tlv" --out "$work/zezapp.out")
rc=$?
set -e
sed 's/^/zezapp: /' "$work/zezapp.out" 2>/dev/null || true
echo "veqrun: ended with exit code $rc"
[ $rc -eq 0 ] || exit $rc
echo
echo "veqrun: external main with zezapp running the dialogue model samples.teller"
objects=$build/stage/objects
set +e
(cd "$bin" && VEQ_PATH="$work/objbase" VEQ_SYSPATH="$objects" TMP="$work" VEQ_RUNDIR="$work/run" \
  VEQ_MODE=background ./veqrun -end zezapp --model samples.teller --out "$work/model.out")
rc=$?
set -e
sed 's/^/zezapp: /' "$work/model.out" 2>/dev/null || true
echo "veqrun: ended with exit code $rc"
[ $rc -eq 0 ] || exit $rc
echo "veqrun: interactive main running samples.teller stand-alone"
(cd "$bin" && VEQ_OPT=s VEQ_SDIR=samples VEQ_SMOD=teller VEQ_PATH="$work/objbase" VEQ_SYSPATH="$objects" \
  TMP="$work" VEQ_RUNDIR="$work/run" VEQ_MODE=background VEQ_DISPLAY=headless ./veqrun)
echo "veqrun: the model ran to its end; exit code $?"
echo
echo "veqrun: external main with zezapp running samples.payments (three payments, a fee by account kind, receipts)"
mkdir -p "$work/pay"
cp "$build/stage/samples/receipt.cmd" "$work/pay/"
(cd "$work/pay" && PATH="$bin:$PATH" VEQ_PATH="$work/objbase" VEQ_SYSPATH="$objects" TMP="$work" \
  VEQ_RUNDIR="$work/run" VEQ_MODE=background veqrun -end zezapp --model samples.payments) | sed 's/^/payments: /'
echo "payments: the receipt command file appended to $work/pay/receipts.txt:"
sed 's/^/payments: /' "$work/pay/receipts.txt"
echo
echo "basrun: the loan schedule $root/samples/basic/loan.bas (10000 at 6% over 12 months)"
TMPDIR="$work" "$bin/basrun" -run "$root/samples/basic/loan.bas"
echo "basrun: the graph program $root/samples/basic/mathcall.txt (ldexp, frexp and strlen of the C library)"
TMPDIR="$work" "$bin/basrun" -run "$root/samples/basic/mathcall.txt"
echo
echo "basrun: the account statement $root/samples/basic/statement.bas of $root/samples/basic/bookings.txt"
TMPDIR="$work" "$bin/basrun" bookings="$root/samples/basic/bookings.txt" out="$work/statement" \
  -run "$root/samples/basic/statement.bas"
sed 's/^/statement: /' "$work/statement.txt"
echo
demo=$build/tools/dmidemo
if [ -x "$demo" ]; then
  echo "dmidemo: the transfer sample samples.transfer played by samples/models/transfer.keys, headless"
  rm -rf "$build/dmidemo" && mkdir -p "$build/dmidemo" "$work/dmibase/veq"
  (cd "$work" && VEQ_PATH="$work/dmibase" VEQ_SYSPATH="$objects" VEQ_EXTPATH="$build/stage/bitmaps" \
    VEQ_LIBPATH="$build/tools/dmibam" VEQ_SDIR=samples VEQ_SMOD=transfer TMP="$work" VEQ_RUNDIR="$work/run" \
    "$demo" --keys "$root/samples/models/transfer.keys" --png "$build/dmidemo")
  echo "dmidemo: $build/dmidemo/01-1.png is the box before typing, 01-2.png the window with the logo,"
  echo "dmidemo: 06-1.png the box after typing (NN-M.png: the NN-th wait, the M-th window from the top)"
  echo "dmidemo: the counter sample samples.counter (the teller's menu) played by samples/models/counter.keys"
  mkdir -p "$build/dmidemo/counter"
  (cd "$work" && VEQ_PATH="$work/dmibase" VEQ_SYSPATH="$objects" VEQ_SDIR=samples VEQ_SMOD=counter TMP="$work" \
    VEQ_RUNDIR="$work/run" "$demo" --keys "$root/samples/models/counter.keys" --png "$build/dmidemo/counter")
  echo "dmidemo: $build/dmidemo/counter/03-1.png is the menu with the withdrawal marked"
  echo
  echo "dmidemo --text: the debuggers on samples.teller played by samples/debug/teller.keys"
  mkdir -p "$work/debbase/veq" "$work/tour/veq"
  (cd "$work" && VEQ_PATH="$work/debbase" VEQ_SYSPATH="$objects" VEQ_SDIR=samples VEQ_SMOD=teller VEQ_OPT=dmG \
    TMP="$work" VEQ_RUNDIR="$work/run" "$demo" --text --keys "$root/samples/debug/teller.keys") | sed 's/^/teller: /'
  echo "basrun -debug: the line debugger on the loan schedule played by samples/debug/loan.keys"
  TMPDIR="$work" "$bin/basrun" -debug "$root/samples/debug/loan.keys" -run "$root/samples/basic/loan.bas" \
    | grep 'debugger stops' | sed 's/^/loan: /'
  echo "dmidemo --text: the tool box tour of samples/debug/toolbox.keys (VEQ_OPT=dmGB)"
  (cd "$work/tour" && VEQ_PATH="$work/tour" VEQ_SYSPATH="$objects" VEQ_SDIR=samples VEQ_SMOD=teller VEQ_OPT=dmGB \
    TMP="$work" VEQ_RUNDIR="$work/run" "$demo" --text --keys "$root/samples/debug/toolbox.keys") | sed 's/^/tour: /'
  echo "tour: the pool access statistics saved with 28/2 (tour-pool.txt):"
  sed 's/^/tour: /' "$work/tour/tour-pool.txt"
  echo "dmidemo: the payment order sample samples.paydoc played by samples/models/paydoc.keys"
  mkdir -p "$build/dmidemo/paydoc"
  (cd "$work" && VEQ_PATH="$work/dmibase" VEQ_SYSPATH="$objects" VEQ_SDIR=samples VEQ_SMOD=paydoc TMP="$work" \
    VEQ_RUNDIR="$work/run" "$demo" --keys "$root/samples/models/paydoc.keys" --png "$build/dmidemo/paydoc")
  echo "dmidemo: $build/dmidemo/paydoc/01-1.png is the order filled from the dialogue buffer,"
  echo "dmidemo: 05-1.png the order with the typed name in view mode; it was filed as $work/run/orders-teller-today-2201004213.doc"
  echo "dmidemo: the second model samples.payback takes the filed order back"
  mkdir -p "$build/dmidemo/payback"
  (cd "$work" && VEQ_PATH="$work/dmibase" VEQ_SYSPATH="$objects" VEQ_SDIR=samples VEQ_SMOD=payback TMP="$work" \
    VEQ_RUNDIR="$work/run" "$demo" --keys "$root/samples/models/payback.keys" --png "$build/dmidemo/payback")
  echo "dmidemo: $build/dmidemo/payback/01-1.png is the filed order retrieved and shown in view mode"
  peer=$build/tools/ddepeer
  if [ -x "$peer" ] && [ -f "$build/tests/gtclib/libgtcnotep2.so" ]; then
    echo "dmidemo: the rates sample samples.rates against ddepeer serving FX RATES (EUR=1.0842),"
    echo "dmidemo: played by samples/models/rates.keys with the sample note control"
    mkdir -p "$build/dmidemo/rates" "$work/rates"
    rm -f "$work/rates/peer.in" && mkfifo "$work/rates/peer.in"
    # ddepeer serves while its standard input, a pipe held open here, lasts.
    (VEQ_RUNDIR="$work/rates" VEQ_DISPLAY=headless "$peer" serve FX RATES EUR=1.0842 \
      < "$work/rates/peer.in" > "$work/rates/peer.txt" 2>&1 &)
    exec 3> "$work/rates/peer.in"
    for _ in $(seq 600); do grep -q serving "$work/rates/peer.txt" && break; sleep 0.05; done
    (cd "$work" && VEQ_PATH="$work/dmibase" VEQ_SYSPATH="$objects" VEQ_LIBPATH="$build/tests/gtclib" \
      VEQ_SDIR=samples VEQ_SMOD=rates TMP="$work" VEQ_RUNDIR="$work/rates" \
      "$demo" --keys "$root/samples/models/rates.keys" --png "$build/dmidemo/rates") | grep -E 'eur_rate|amount|fxch'
    exec 3>&-
    for _ in $(seq 600); do grep -q '^item ' "$work/rates/peer.txt" && break; sleep 0.05; done
    echo "ddepeer: what it served and read back:"
    sed 's/^/ddepeer: /' "$work/rates/peer.txt"
    echo "dmidemo: $build/dmidemo/rates/03-1.png is the note control with the teller's addition"
  fi
  echo
  echo "branch: the sample branch application's cash withdrawal (samples/branch/run.sh), headless"
  "$root/samples/branch/run.sh" "$build" "$build/dmidemo/branch" | sed 's/^/branch: /'
  echo "branch: the screens of every wait are $build/dmidemo/branch/NN-M.png (03-1.png the message line's error, 15-1.png the value date's),"
  echo "branch: the receipt $build/dmidemo/branch/receipt.pdf, the filed document $build/dmidemo/branch/filed.doc"
  echo "dmidemo: the filing sample samples.fildoc played by samples/models/fildoc.keys"
  mkdir -p "$build/dmidemo/fildoc" "$work/filrun/prn"
  echo 'lab;Lab printer;;1' > "$work/filrun/prn/queues"
  (cd "$work" && PATH="$bin:$PATH" VEQ_PRINT=file VEQ_PRINT_DIR="$work/filrun/prn" VEQ_PRINT_QUEUES="$work/filrun/prn/queues" \
    VEQ_PATH="$work/dmibase" VEQ_SYSPATH="$objects" VEQ_SDIR=samples VEQ_SMOD=fildoc TMP="$work" \
    VEQ_RUNDIR="$work/filrun" "$demo" --keys "$root/samples/models/fildoc.keys" --png "$build/dmidemo/fildoc")
  pdf=$(ls "$work"/filrun/prn/lab-*.pdf 2>/dev/null | head -1)
  if [ -n "$pdf" ]; then cp "$pdf" "$build/dmidemo/fildoc/print.pdf"; fi
  echo "dmidemo: $build/dmidemo/fildoc/print.pdf is the order's hard copy through VEQPRT.spool and veqprint,"
  echo "dmidemo: 07-1.png the filing dialogue FILDOC storing the order as ORDER1"
  echo "dmidemo: ($work/filrun/orders-teller-today-ORDER1.doc), 13-7.png the docbase browsed in four lists"
  echo "dmidemo: side by side, 17-2.png the order retrieved into the dialogue"
fi
echo
demo=$build/tools/ssmdemo
if [ -x "$demo" ]; then
  echo "ssmdemo: a page of sections in its list window, headless"
  "$demo" --png "$build/ssmdemo.png"
  echo "ssmdemo: wrote $build/ssmdemo.png"
  if [ -x "$bin/dsctool" ]; then
    echo "ssmdemo --data: the transfer form typed into and received"
    mkdir -p "$work/dse"
    "$bin/dsctool" make "$root/runtime/editor/dse/tests/data/transfer.dsc.txt" "$work/dse" TRANSF >/dev/null
    "$demo" --data "$work/dse" TRANSF --keys '4711<Tab>50010000<Tab>Jane Doe<Tab>1234,50<Tab>EUR<Enter>' \
      --png "$build/ssmdemo_data.png" | sed 's/^/ssmdemo: /'
  fi
  if [ -f "$build/stage/objects/lists/menu.LM" ]; then
    echo "ssmdemo --list: the sample menu samples/lists/menu.LM.txt chosen by type-ahead"
    "$demo" --list "$build/stage/objects/lists" MENU --keys 'ttw<Enter>' --png "$build/ssmdemo_list.png" \
      | sed 's/^/ssmdemo: /'
    echo "ssmdemo: $build/ssmdemo_list.png is the list with the marker on the entry reached"
  fi
fi
txt=$build/tools/txtdemo
if [ -x "$txt" ]; then
  echo
  echo "txtdemo: the sample letter $root/samples/texts/letter.txt in a text section, headless"
  "$txt" --png "$build/txtdemo.png" "$root/samples/texts/letter.txt"
  echo "txtdemo: wrote $build/txtdemo.png"
  echo "txtdemo: a short letter typed key by key ($root/samples/texts/letter_keys.txt)"
  "$txt" --keys "$root/samples/texts/letter_keys.txt" --png "$build/txtdemo_keys.png" >/dev/null
  echo "txtdemo: wrote $build/txtdemo_keys.png"
fi

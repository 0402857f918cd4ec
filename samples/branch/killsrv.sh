#!/bin/sh
# Kills the server process NAME that the session's ambassador (process id
# BRANCH_TAM) started, with SIGKILL, and waits until the ambassador has
# reaped it: the session's next call then meets a server that is gone. The
# killed server's logs in TMP are kept as killed-<log> (a new instance
# writes its log under the same name).
# Usage: BRANCH_TAM=<pid> killsrv.sh NAME
set -eu
pid=$(pgrep -P "$BRANCH_TAM" -x "$1" | head -n 1)
[ -n "$pid" ] || { echo "killsrv: no $1 of the ambassador runs" >&2; exit 1; }
kill -KILL "$pid"
# A generous bound: the machine may be loaded many times over.
for _ in $(seq 600); do
  if ! kill -0 "$pid" 2>/dev/null; then
    for f in "$TMP/$1"*.log; do [ -f "$f" ] && mv "$f" "$TMP/killed-${f##*/}"; done
    exit 0
  fi
  sleep 0.1
done
echo "killsrv: $1 ($pid) did not end" >&2
exit 1

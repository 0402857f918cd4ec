#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests of the SQL server's pgsql back end.
#
#   scripts/pgcluster.sh start <record dir>   make and start a cluster
#   scripts/pgcluster.sh stop <record dir>    stop it and remove its directory
#
# The cluster lives in a fresh directory from mktemp (mode 0700, under /tmp so
# that the socket's path stays short): data in <dir>/data, the server log in
# <dir>/log, the socket in <dir> itself. It listens on no TCP port, and only
# local socket connections are accepted, trusted, for any role; the superuser
# role is "veq". The server refuses to run as root: as root, initdb and pg_ctl
# run as the user "postgres" that the package creates, which owns <dir>.
# The directory is recorded in <record dir>/cluster; the tests read it there
# (PGHOST is that directory, PGUSER is veq).
#
# The process that ran the script (CTest, or the shell) is the cluster's
# user, recorded in <record dir>/users. A start while the recorded cluster
# runs for another user still alive joins it, so that two CTest runs on one
# build folder share it; else it first stops and removes a cluster recorded
# by an earlier run. A stop leaves the cluster running while another user is
# alive. Starts and stops on one record directory take turns (flock on the
# directory). Any failure ends with a message and a non-zero status.
set -euo pipefail

die() {
  echo "pgcluster: $*" >&2
  exit 1
}

cmd=${1:-}
rec=${2:-}
[ -n "$cmd" ] && [ -n "$rec" ] || die "usage: pgcluster.sh start|stop <record dir>"

# Debian keeps initdb and pg_ctl off PATH.
bindir=$(pg_config --bindir 2>/dev/null) ||
  die "pg_config not found: install postgresql and libpq-dev (scripts/deps.sh)"
for p in initdb pg_ctl postgres; do
  [ -x "$bindir/$p" ] || die "$bindir/$p not found: install postgresql (scripts/deps.sh)"
done

owner=$(id -un)
if [ "$(id -u)" = 0 ]; then
  owner=postgres
  id postgres >/dev/null 2>&1 || die "running as root needs the user postgres, which the postgresql package creates"
fi

# Runs a command as the cluster's owner, in the cluster's directory (the
# owner may not reach the caller's working directory). The turn's lock
# (descriptor 9) stays here: a server that kept it would hold every later
# start and stop.
as_owner() {
  if [ "$owner" = "$(id -un)" ]; then
    (cd "$dir" && "$@") 9>&-
  else
    (cd "$dir" && runuser -u "$owner" -- "$@") 9>&-
  fi
}

# True while the process runs (a zombie that waits for its reaper has ended).
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# "pid start-time" of a process, empty when it has ended (the start time
# tells a reused process id apart).
process_id() {
  local rest
  rest=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 0
  [ -n "$rest" ] || return 0
  # shellcheck disable=SC2086
  set -- "$1" $rest
  if [ "$2" != Z ] && [ "$2" != X ]; then echo "$1 ${21}"; fi
  return 0
}

# This run's user: the process that ran the script.
me() { process_id "$PPID"; }

# The recorded users still alive, but `except`.
live_users() {
  local except=$1 pid start
  [ -f "$rec/users" ] || return 0
  while read -r pid start; do
    [ -n "$pid" ] || continue
    if [ "$(process_id "$pid")" = "$pid $start" ] && [ "$pid $start" != "$except" ]; then echo "$pid $start"; fi
  done <"$rec/users"
  return 0
}

# True while the recorded cluster's server runs.
recorded_running() {
  local d pid
  [ -f "$rec/cluster" ] || return 1
  d=$(cat "$rec/cluster")
  [ -f "$d/data/postmaster.pid" ] || return 1
  pid=$(head -n 1 "$d/data/postmaster.pid")
  [ -n "$pid" ] && running "$pid"
}

take_turn() {
  exec 9<"$rec"
  flock 9
}

stop_recorded() {
  [ -f "$rec/cluster" ] || return 0
  dir=$(cat "$rec/cluster")
  # Only a directory this script made is ever removed.
  case "$dir" in
    /tmp/veqpg.*) ;;
    *) die "$rec/cluster names $dir, which is not a cluster of this script" ;;
  esac
  if [ -d "$dir" ]; then
    local pid=""
    [ -f "$dir/data/postmaster.pid" ] && pid=$(head -n 1 "$dir/data/postmaster.pid")
    if [ -n "$pid" ]; then
      as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
      # pg_ctl returns once the postmaster has gone, and the postmaster waits
      # for its children; a process still running in the directory is an error.
      if running "$pid" || pgrep -f -- "$dir/data" >/dev/null; then
        die "the cluster in $dir did not stop"
      fi
    fi
    rm -rf -- "$dir"
    [ ! -e "$dir" ] || die "$dir could not be removed"
  fi
  rm -f -- "$rec/cluster"
}

start() {
  mkdir -p -- "$rec" 2>/dev/null && [ -w "$rec" ] || die "cannot make the record directory $rec"
  take_turn
  local self others
  self=$(me)
  others=$(live_users "$self")
  if [ -n "$others" ] && recorded_running; then
    dir=$(cat "$rec/cluster")
    printf '%s\n%s\n' "$others" "$self" >"$rec/users"
    echo "pgcluster: PostgreSQL running in $dir (PGHOST=$dir PGUSER=veq), shared with a run still using it"
    return 0
  fi
  stop_recorded
  echo "$self" >"$rec/users"
  dir=$(mktemp -d /tmp/veqpg.XXXXXXXX) || die "cannot make a cluster directory under /tmp"
  # Recorded at once, so that a failed start is still cleaned up by stop.
  echo "$dir" >"$rec/cluster"
  chmod 0700 "$dir"
  [ "$owner" = "$(id -un)" ] || chown "$owner:" "$dir"
  if ! out=$(as_owner "$bindir/initdb" -D "$dir/data" -U veq -E UTF8 --locale=C --auth-local=trust \
    --auth-host=reject -N 2>&1); then
    echo "$out" >&2
    die "initdb failed in $dir/data"
  fi
  # Local socket connections only; test settings that trade durability for
  # speed (the cluster is thrown away at the end).
  as_owner sh -c 'echo "local all all trust" >data/pg_hba.conf'
  as_owner sh -c "cat >>data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0700
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 32MB
max_connections = 100
EOF
  if ! as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 start >/dev/null 2>&1; then
    tail -n 20 "$dir/log" >&2 2>/dev/null || true
    die "the cluster in $dir did not start"
  fi
  echo "pgcluster: PostgreSQL running in $dir (PGHOST=$dir PGUSER=veq)"
}

stop() {
  [ -d "$rec" ] || return 0
  take_turn
  local others
  others=$(live_users "$(me)")
  if [ -n "$others" ] && recorded_running; then
    echo "$others" >"$rec/users"
    echo "pgcluster: left running for a run still using it"
    return 0
  fi
  stop_recorded
  rm -f -- "$rec/users"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) die "usage: pgcluster.sh start|stop <record dir>" ;;
esac

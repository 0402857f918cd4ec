#!/bin/sh
# A private CUPS server for the branch session with its queue stopped:
# cupsd in the foreground on the folder DIR (configuration, spool, cache,
# state, logs), listening on the socket DIR/sock only, with one raw queue
# "branch" (the receipt printer) that accepts jobs but is stopped, so a job
# waits in the queue. The system's cupsd and its queues are never touched.
# It prints the server's process id once the socket answers; the caller sets
# CUPS_SERVER=DIR/sock and stops the server by that process id.
# Usage: cupsd.sh DIR
set -eu
d=$1
mkdir -p "$d/bin/backend" "$d/bin/daemon" "$d/bin/filter" "$d/spool/tmp" "$d/cache" "$d/state" "$d/log" "$d/ppd"
chmod 0755 "$d"
chmod 0777 "$d/spool/tmp"
ln -sf /usr/lib/cups/daemon/cups-exec "$d/bin/daemon/cups-exec"
cat > "$d/printers.conf" <<END
<DefaultPrinter branch>
Info Branch receipt printer
DeviceURI file:///dev/null
State Stopped
StateMessage stopped for the session
Accepting Yes
Shared No
</DefaultPrinter>
END
cat > "$d/cupsd.conf" <<END
LogLevel warn
Listen $d/sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
Order allow,deny
Allow all
</Location>
<Policy default>
<Limit All>
Order deny,allow
</Limit>
</Policy>
END
{
  echo "ServerRoot $d"
  echo "ServerBin $d/bin"
  echo "DataDir /usr/share/cups"
  echo "RequestRoot $d/spool"
  echo "TempDir $d/spool/tmp"
  echo "CacheDir $d/cache"
  echo "StateDir $d/state"
  echo "AccessLog $d/log/access_log"
  echo "ErrorLog $d/log/error_log"
  echo "PageLog $d/log/page_log"
  echo "FileDevice Yes"
  [ "$(id -u)" = 0 ] && { echo "User nobody"; echo "Group nogroup"; }
} > "$d/cups-files.conf"
/usr/sbin/cupsd -f -c "$d/cupsd.conf" -s "$d/cups-files.conf" < /dev/null > "$d/log/stdout" 2>&1 &
pid=$!
# Ready when the socket answers (a generous bound: the machine may be loaded).
for _ in $(seq 300); do
  if CUPS_SERVER=$d/sock lpstat -h "$d/sock" -p branch > /dev/null 2>&1; then echo "$pid"; exit 0; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "cupsd.sh: the private cupsd did not start:" >&2
cat "$d/log/stdout" "$d/log/error_log" >&2 2>/dev/null || true
kill "$pid" 2>/dev/null || true
exit 1

// The ambassador's status file and its logging.
//
// Files, all in the private run directory ($VEQ_RUNDIR), opened without
// following links:
//   tam.log     trace lines "<argv0>:=  <text>\n", appended while logging is on
//   logon.tam   marker "TAM/UPS logging in progress\n": servers trace into
//               tam.log while it exists (they find both through TAM_LOGFILE
//               and TAM_LOGON, set for the servers started afterwards)
//   tam.sts     status, written to a new file beside it and renamed over it.
//
// Layout of tam.sts ("\t" a tab, every line ends with "\n"):
//   tam_cap: Server definitions.
//   then per entry "\tname=%s", and
//     a linked entry:       "\t\tlinkage=%s"
//     another node's entry: "\t\tndname=%s", "\t\tclass=%s", "\t\tcomment=%s",
//                           "\t\tinherit env=%s", "\t\tenvironment vars=%s"
//     a local entry:        "\t\tfile_name=%s", "\t\texpath=%s",
//                           "\t\tusage=%s (%d)", "\t\tassign=%s (%d)",
//                           "\t\tduration=%s (%d)", "\t\tdebuggable=%s (%d)",
//                           "\t\tclass=%s", "\t\tscope=%s", "\t\tcomment=%s",
//                           "\t\tworkdir=%s", "\t\tprofile=%s",
//                           "\t\tinherit env=%s", "\t\tenvironment vars=%s",
//                           "\t\targc=%d", "\t\targv=", "\t\t\t%s" per argument
//     and always            "\t\tcap line=%s"
//   tam_ncap: New server definitions.   (the same; a missing executable
//                                        prints "!! NOT DEFINED !!")
//   tam_stat: Server status table.
//   then per server record "\tname=%s", "\t\tpid=%d", "\t\tuid=%d",
//     "\t\tgid=%d", "\t\tvtid=%d", "\t\tstate=%s (%d)", "\t\tusage= %s (%d)",
//     "\t\tassign=%s (%d)", "\t\tduration=%s (%d)", "\t\tport_name=%s",
//     "\t\trc=%d", "\t\tsrv_ix=%d", and per client
//     "\t\tpid=%d\tname=%s\tnode=%s\tuser=%s\tgroup=%s\tdomain=%s".
//   Value names outside their table print "??".
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tam_int.h"

namespace {

const char kLogon[] = "TAM/UPS logging in progress\n";

std::string runFile(const char *name) {
  std::string dir;
  if (veq::kernel::rundir(dir) != veq::kernel::err::ok) return std::string();
  return dir + "/" + name;
}

// Opens path for writing without following a link at its place.
int openNoFollow(const std::string &path, int flags) {
  return ::open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
}

const char *usageName(int v) {
  static const char *const n[] = {"??", "single", "multi", "dll"};
  return v >= 1 && v <= 3 ? n[v] : "??";
}
const char *assignName(int v) {
  static const char *const n[] = {"??", "user", "group", "all", "terminal"};
  return v >= 1 && v <= 4 ? n[v] : "??";
}
const char *durationName(int v) { return v == 1 ? "when user" : v == 2 ? "permanent" : "??"; }
const char *stateName(int v) {
  static const char *const n[] = {"??", "loading", "running", "dying", "dead"};
  return v >= 1 && v <= 4 ? n[v] : "??";
}
const char *yesNo(int v) { return v == 1 ? "yes" : v == 0 ? "no" : "??"; }
const char *scopeName(int v) { return v == 1 ? "global" : v == 0 ? "local" : "??"; }

void putCaps(std::string &out, const std::list<TAM_CAP> &caps, bool fresh) {
  char line[1200];
  auto put = [&](const char *fmt, auto... a) {
    std::snprintf(line, sizeof line, fmt, a...);
    out += line;
  };
  for (const TAM_CAP &e : caps) {
    put("\tname=%s\n", e.name.c_str());
    if (!e.linkage.empty()) {
      put("\t\tlinkage=%s\n", e.linkage.c_str());
    } else if (!e.ndname.empty() && strcasecmp(e.ndname.c_str(), tam_cur.node.c_str()) != 0) {
      put("\t\tndname=%s\n", e.ndname.c_str());
      put("\t\tclass=%s\n", e.cls.c_str());
      put("\t\tcomment=%s\n", e.comment.c_str());
      put("\t\tinherit env=%s\n", yesNo(e.inherit));
      put("\t\tenvironment vars=%s\n", e.envvars.c_str());
    } else {
      put("\t\tfile_name=%s\n", e.file_name.c_str());
      put("\t\texpath=%s\n", e.expath.empty() && fresh ? "!! NOT DEFINED !!" : e.expath.c_str());
      put("\t\tusage=%s (%d)\n", usageName(e.usage), e.usage);
      put("\t\tassign=%s (%d)\n", assignName(e.assign), e.assign);
      put("\t\tduration=%s (%d)\n", durationName(e.duration), e.duration);
      put("\t\tdebuggable=%s (%d)\n", yesNo(e.debuggable), e.debuggable);
      put("\t\tclass=%s\n", e.cls.c_str());
      put("\t\tscope=%s\n", scopeName(e.scope));
      put("\t\tcomment=%s\n", e.comment.c_str());
      put("\t\tworkdir=%s\n", e.workdir.c_str());
      put("\t\tprofile=%s\n", e.profile.c_str());
      put("\t\tinherit env=%s\n", yesNo(e.inherit));
      put("\t\tenvironment vars=%s\n", e.envvars.c_str());
      put("\t\targc=%d\n", static_cast<int>(e.argv.size()));
      out += "\t\targv=\n";
      for (const std::string &a : e.argv) put("\t\t\t%s\n", a.c_str());
    }
    put("\t\tcap line=%s\n", e.capline.c_str());
  }
}

void putServers(std::string &out) {
  char line[1200];
  auto put = [&](const char *fmt, auto... a) {
    std::snprintf(line, sizeof line, fmt, a...);
    out += line;
  };
  for (const TAM_SRV &s : tam_cur.pstat) {
    put("\tname=%s\n", s.name.c_str());
    put("\t\tpid=%d\n", static_cast<int>(s.pid));
    put("\t\tuid=%d\n", static_cast<int>(s.uid));
    put("\t\tgid=%d\n", static_cast<int>(s.gid));
    put("\t\tvtid=%d\n", static_cast<int>(s.vtid));
    put("\t\tstate=%s (%d)\n", stateName(s.state), s.state);
    put("\t\tusage= %s (%d)\n", usageName(s.usage), s.usage);
    put("\t\tassign=%s (%d)\n", assignName(s.assign), s.assign);
    put("\t\tduration=%s (%d)\n", durationName(s.duration), s.duration);
    put("\t\tport_name=%s\n", s.port_name.c_str());
    put("\t\trc=%d\n", static_cast<int>(s.rc));
    put("\t\tsrv_ix=%d\n", static_cast<int>(s.srv_ix));
    for (const TAM_CLIENT &c : s.clients)
      put("\t\tpid=%d\tname=%s\tnode=%s\tuser=%s\tgroup=%s\tdomain=%s\n", static_cast<int>(c.pid),
          c.sn.c_str(), c.node.c_str(), c.user.c_str(), c.group.c_str(), c.domain.c_str());
  }
}

bool writeAll(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int tam_status() {
  std::string text = "tam_cap: Server definitions.\n";
  putCaps(text, tam_cur.cap, false);
  text += "tam_ncap: New server definitions.\n";
  putCaps(text, tam_cur.ncap, true);
  text += "tam_stat: Server status table.\n";
  putServers(text);

  const std::string path = runFile("tam.sts");
  if (path.empty()) return TAM_NOMEM;
  const std::string tmp = path + "." + std::to_string(getpid()) + ".new";
  ::unlink(tmp.c_str());
  const int fd = openNoFollow(tmp, O_CREAT | O_EXCL | O_TRUNC);
  if (fd < 0) {
    tam_wlog("    Status file not written: %s", tmp.c_str());
    return TAM_NOMEM;
  }
  const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    tam_wlog("    Status file not written: %s", path.c_str());
    return TAM_NOMEM;
  }
  return 0;
}

int tam_logon() {
  if (tam_cur.logging) return 0;  // the marker of the first switch stays
  const std::string log = runFile("tam.log"), marker = runFile("logon.tam");
  if (log.empty()) return TAM_NOMEM;
  ::unlink(marker.c_str());
  const int fd = openNoFollow(marker, O_CREAT | O_EXCL | O_TRUNC);
  if (fd < 0) return TAM_NOMEM;
  const bool ok = writeAll(fd, kLogon);
  ::close(fd);
  if (!ok) return TAM_NOMEM;
  tam_cur.logging = true;
  ::setenv("TAM_LOGFILE", log.c_str(), 1);
  ::setenv("TAM_LOGON", marker.c_str(), 1);
  return 0;
}

int tam_logoff() {
  tam_cur.logging = false;
  const std::string marker = runFile("logon.tam");
  if (!marker.empty()) ::unlink(marker.c_str());  // running servers stop tracing
  ::unsetenv("TAM_LOGFILE");
  ::unsetenv("TAM_LOGON");
  return 0;
}

void tam_wlog(const char *fmt, ...) {
  if (!tam_cur.logging) return;
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  const std::string path = runFile("tam.log");
  if (path.empty()) return;
  const int fd = openNoFollow(path, O_CREAT | O_APPEND);
  if (fd < 0) return;
  const std::string line =
      (tam_cur.argv0.empty() ? std::string("veqtam") : tam_cur.argv0) + ":=  " + text + "\n";
  writeAll(fd, line);
  ::close(fd);
}

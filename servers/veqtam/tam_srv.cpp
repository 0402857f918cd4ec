// Server start: the choice of a running instance for a client, new
// instances with their pipe names, the executable, the environment the
// server runtime reads at start, and the start itself with posix_spawn
// (an argument vector and an environment block, never a shell).
//
// The client's environment reaches a server only for a single-usage entry
// with "ie" or "en", and only through the allow-list below: variables the
// ambassador sets for the server (UPS_..., TAM_..., the pipe and run
// directory names) are never taken from a client, nor are the loader's and
// shells' variables (LD_..., PATH, IFS, ...). The working directory is
// changed in the child only, after the ambassador checked it.
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tam_int.h"
#include "veq/dnp.h"
#include "veq/kernel/pipe.h"

namespace {
namespace tam_srv_local {

// How long a load waits for a new server to serve its pipe.
constexpr auto kStartWait = std::chrono::seconds(10);

bool ieq(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool clientLocal() { return !tam_cur.pb->nd[0] || ieq(tam_cur.pb->nd, tam_cur.node); }

bool isExec(const std::string &p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}
bool isDir(const std::string &p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// May a client's variable of this name reach a server?
bool clientVarOk(const std::string &n) {
  if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  static const char *const prefixes[] = {"UPS_", "TAM_", "LD_", "BASH_FUNC_"};
  for (const char *p : prefixes)
    if (n.rfind(p, 0) == 0) return false;
  static const char *const names[] = {"PATH", "IFS", "ENV", "BASH_ENV", "GCONV_PATH", "VEQ_RUNDIR",
                                      "VEQ_PORT", "VEQ_PPORT", "VEQ_DEBUG", "KOZ_ASSIGN", "TMPDIR"};
  for (const char *x : names)
    if (n == x) return false;
  return true;
}

bool listed(const std::string &list, const std::string &name) {
  std::size_t i = 0;
  while (i <= list.size()) {
    const std::size_t e = list.find_first_of(",; ", i);
    if (list.substr(i, e == std::string::npos ? std::string::npos : e - i) == name) return true;
    if (e == std::string::npos) break;
    i = e + 1;
  }
  return false;
}

void setVar(std::vector<std::string> &env, const std::string &name, const std::string &value) {
  const std::string pre = name + "=";
  for (auto &v : env)
    if (v.rfind(pre, 0) == 0) {
      v = pre + value;
      return;
    }
  env.push_back(pre + value);
}

bool hasClient(const TAM_SRV &s, const TAI_PB *pb) {
  for (const auto &c : s.clients)
    if (c.pid == pb->pi && ieq(c.node, pb->nd)) return true;
  return false;
}

void addClient(TAM_SRV &s, const TAI_PB *pb) {
  for (const auto &c : s.clients)
    if (c.pid == pb->pi && c.sn == pb->sn && ieq(c.node, pb->nd)) return;
  TAM_CLIENT c{pb->pi, pb->sn, pb->nd, pb->us, pb->gr, pb->do_};
  // A client of this node is watched by the process on the other end of
  // its request, so that one that ends without a close leaves no entry. A
  // request forwarded from another node comes from that node's ambassador.
  if (tam_cur.peerPid > 0 && clientLocal()) {
    c.watch = tam_cur.peerPid;
    tam_sup_watch(c.watch);
  }
  s.clients.push_back(std::move(c));
}

// A running instance of e that may serve the client, or null.
TAM_SRV *slded(const TAM_CAP &e) {
  const TAI_PB *pb = tam_cur.pb;
  for (auto &s : tam_cur.pstat) {
    if (s.name != e.name || (s.state != TAM_ST_LOADING && s.state != TAM_ST_RUNNING)) continue;
    if (s.usage == TAM_US_MULTI) {
      switch (s.assign) {
        case TAM_AS_GROUP: if (s.gid == pb->gi) return &s; break;
        case TAM_AS_USER: if (s.uid == pb->ui && s.gid == pb->gi) return &s; break;
        case TAM_AS_TERM: if (s.termname == pb->tn) return &s; break;
        default: return &s;
      }
    } else if (hasClient(s, pb)) {
      return &s;
    }
  }
  return nullptr;
}

// Who serves the pipe of port name pn now: 0 nobody; -1 a process whose id
// cannot be had (its queue of clients is full); else its process id.
pid_t pipeOwner(const std::string &pn) {
  char name[DNP_NAMELEN];
  if (dnp_pipename(pn.c_str(), name, 1) != 0) return 0;
  pid_t pid = 0;
  const veq::kernel::err e = veq::kernel::pipe_owner(name, pid);
  if (e == veq::kernel::err::ok) return pid;
  return e == veq::kernel::err::busy ? -1 : 0;
}

TAM_SRV &insst(const TAM_CAP &e) {
  const TAI_PB *pb = tam_cur.pb;
  TAM_SRV s;
  s.usage = e.usage;
  s.assign = e.assign;
  s.duration = e.duration;
  s.name = e.name;
  if (e.usage == TAM_US_MULTI) {
    if (e.assign == TAM_AS_USER || e.assign == TAM_AS_GROUP || e.assign == TAM_AS_TERM) {
      s.uid = pb->ui;
      s.gid = pb->gi;
    }
  } else {
    s.uid = pb->ui;
    s.gid = pb->gi;
    s.vtid = pb->vi;
    s.duration = TAM_DU_WHENUSER;
  }
  s.termname = pb->tn;
  // The smallest number no record uses whose pipe no process serves (a
  // server of an ambassador that was killed may still have one).
  uint16_t ix = 1;
  auto pos = tam_cur.pstat.begin();
  for (;;) {
    for (; pos != tam_cur.pstat.end() && pos->srv_ix == ix; ++pos) ++ix;
    if (ix == UINT16_MAX || pipeOwner(tam_pport(ix)) == 0) break;
    tam_wlog("    ***: Pipe %s is served by another process", tam_pport(ix).c_str());
    ++ix;
  }
  s.srv_ix = ix;
  s.port_name = tam_pport(ix);
  return *tam_cur.pstat.insert(pos, std::move(s));
}

// Waits until the new server of record s serves its pipe, so that the name
// handed out is its own: false when it ended first (its pipe could not be
// enabled) or when another process serves the name (the server is stopped,
// its enable would fail). After kStartWait the name is handed out as it
// stands: no other process serves it.
bool awaitEnable(const TAM_SRV &s, veq::kernel::child &proc) {
  const auto started = std::chrono::steady_clock::now();
  const auto until = started + kStartWait;
  // A server mostly serves its pipe within some milliseconds of its start:
  // it is looked at every half millisecond for the first kQuickLooks, so
  // that the client's answer waits little longer than the server's start;
  // a server that takes longer is looked at less and less often.
  constexpr auto kQuickLooks = std::chrono::milliseconds(100);
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    const pid_t owner = pipeOwner(s.port_name);
    if (owner == proc.pid()) return true;
    if (owner != 0) {
      tam_wlog("    ***: Pipe %s of %s is served by another process", s.port_name.c_str(), s.name.c_str());
      proc.kill(SIGKILL);
      return false;
    }
    pollfd p{proc.pollable_fd(), POLLIN, 0};
    if (p.fd < 0 || poll(&p, 1, 0) > 0) {
      tam_wlog("    ***: %s ended before it served its pipe", s.name.c_str());
      return false;
    }
    if (std::chrono::steady_clock::now() >= until) return true;
    veq::kernel::sleep_for(pause);
    if (std::chrono::steady_clock::now() - started >= kQuickLooks)
      pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

// Starts the process of record s; 0 or 49.
int son(TAM_CAP &e, TAM_SRV &s, bool debug) {
  std::vector<std::pair<std::string, std::string>> clientEnv;
  if (s.usage == TAM_US_SINGLE && (e.inherit || !e.envvars.empty())) clientEnv = tam_items(0xD402);
  veq::kernel::spawn_options o;
  o.env = tam_senv(e, s, veq::kernel::environment_copy(), clientEnv);
  if (debug) setVar(o.env, "VEQ_DEBUG", "yes");
  o.program = e.expath;
  o.argv = e.argv;
  if (debug) {
    const char *dbg = std::getenv("VEQ_DEBUG");
    if (!dbg || dbg[0] != '/' || !isExec(dbg)) {
      tam_perror(tam_cur.argv0.c_str(), "Cannot execute the debugger named by VEQ_DEBUG");
      return TAM_NOTRUN;
    }
    o.program = dbg;
    o.argv.insert(o.argv.begin(), dbg);
    o.argv[1] = e.expath;
  }
  // Working directory: the entry's, else (single) the client's, else "/";
  // checked here, changed in the child only.
  if (!e.workdir.empty()) {
    if (!isDir(e.workdir)) {
      tam_omsg(("VEQTAM: Warning. Working directory " + e.workdir + " of " + e.name + " not found").c_str());
      return TAM_NOTRUN;
    }
    o.cwd = e.workdir;
  } else if (s.usage == TAM_US_SINGLE && tam_cur.pb->cd[0] == '/' && isDir(tam_cur.pb->cd)) {
    o.cwd = tam_cur.pb->cd;
  } else {
    o.cwd = "/";
  }
  veq::kernel::child proc;
  if (veq::kernel::spawn(o, proc) != veq::kernel::err::ok) {
    char text[300];
    std::snprintf(text, sizeof text, "Cannot execute %s", o.program.c_str());
    tam_perror(tam_cur.argv0.c_str(), text);
    return TAM_NOTRUN;
  }
  s.pid = proc.pid();
  s.state = TAM_ST_RUNNING;
  s.debug = debug ? 1 : 0;
  const bool enabled = debug || awaitEnable(s, proc);
  tam_sup_started(s, std::move(proc));
  return enabled ? 0 : TAM_NOTRUN;
}

int sload(TAM_CAP &e, TAM_SRV &s) {
  tam_wlog("    ***: Find executable for %s", e.file_name.c_str());
  if (tam_texec(e).empty()) return TAM_NOTRUN;
  const bool debug = tam_cur.pb->fu == 2 && (tam_cur.pb->op & 1) && e.debuggable;
  if (!debug && e.termkind) {
    if (!clientLocal()) return TAM_NOTRUN;
    s.termkind = e.termkind;
  }
  tam_wlog("    ***: Execute %s", e.expath.c_str());
  return son(e, s, debug);
}

}  // namespace tam_srv_local
}  // namespace

std::string tam_pport(int ix) {
  const char *p = std::getenv("VEQ_PPORT");
  char num[16];
  std::snprintf(num, sizeof num, "TAM%05d", ix);
  return std::string(p && *p ? p : "\\usr\\tmp\\kozport") + "\\" + num;
}

std::string tam_texec(const TAM_CAP &e) {
  auto &entry = const_cast<TAM_CAP &>(e);
  const std::string &fn = e.file_name;
  entry.expath.clear();
  if (fn.empty()) return {};
  if (fn[0] == '/') {
    if (tam_srv_local::isExec(fn)) entry.expath = fn;
  } else if (fn.find('/') == std::string::npos) {
    // A name defined by a capability line: searched along the ambassador's PATH.
    const char *path = std::getenv("PATH");
    std::string list = path ? path : "";
    std::size_t i = 0;
    while (i <= list.size()) {
      const std::size_t c = list.find(':', i);
      const std::string dir = list.substr(i, c == std::string::npos ? std::string::npos : c - i);
      if (!dir.empty() && dir[0] == '/' && tam_srv_local::isExec(dir + "/" + fn)) {
        entry.expath = dir + "/" + fn;
        break;
      }
      if (c == std::string::npos) break;
      i = c + 1;
    }
  }
  return entry.expath;
}

std::vector<std::string> tam_senv(const TAM_CAP &e, const TAM_SRV &s, const std::vector<std::string> &base,
                                  const std::vector<std::pair<std::string, std::string>> &clientEnv) {
  std::vector<std::string> env = base;
  tam_srv_local::setVar(env, "TAM_PID", std::to_string(getpid()));
  const bool single = s.usage != TAM_US_MULTI;
  if (single && (e.inherit || !e.envvars.empty())) {
    for (const auto &kv : clientEnv) {
      if (!tam_srv_local::clientVarOk(kv.first)) continue;
      if (!e.envvars.empty() && !tam_srv_local::listed(e.envvars, kv.first)) continue;
      tam_srv_local::setVar(env, kv.first, kv.second);
    }
  }
  tam_srv_local::setVar(env, "UPS_OCC", single ? "single" : "multi");
  tam_srv_local::setVar(env, "UPS_USAGE", single ? "single" : "multi");
  tam_srv_local::setVar(env, "VEQ_PORT", s.port_name);
  tam_srv_local::setVar(env, "UPS_PORT", s.port_name);
  tam_srv_local::setVar(env, "UPS_NAME", e.name);
  if (!e.profile.empty()) tam_srv_local::setVar(env, "UPS_PROFILE", e.profile);
  if (!single && e.maxinst >= 1) tam_srv_local::setVar(env, "UPS_MAXINST", std::to_string(e.maxinst));
  tam_srv_local::setVar(env, "KOZ_ASSIGN", single ? ""
                            : s.assign == TAM_AS_USER ? "user"
                            : s.assign == TAM_AS_GROUP ? "group"
                                                       : "all");
  tam_srv_local::setVar(env, "UPS_DURATION", s.duration == TAM_DU_PERMANENT ? "permanent" : "whenuser");
  if (single && !s.clients.empty()) {
    tam_srv_local::setVar(env, "UPS_CLNODE", s.clients.front().node);
    tam_srv_local::setVar(env, "UPS_CLPID", std::to_string(s.clients.front().pid));
  }
  return env;
}

int tam_sstart() {
  TAI_PB *pb = tam_cur.pb;
  std::free(pb->pn);
  pb->pn = nullptr;
  TAM_CAP *e = tam_gscap(pb->sn);
  if (!e) {
    // Only servers that a capability file defines are started.
    tam_omsg((std::string("VEQTAM: Warning. Server ") + pb->sn + " is not defined").c_str());
    return TAM_NOTRUN;
  }
  if (pb->fu == 0x0801 && (e->debuggable || e->usage == TAM_US_DLL)) return 0;
  if (e->usage == TAM_US_DLL) {
    pb->op |= TAI_OP_LIBRARY;
    return 0;
  }
  if (!e->ndname.empty()) {
    if (!tam_srv_local::clientLocal()) return TAM_NOTRUN;
    tam_inrtam(e->ndname.c_str());
    return tam_rambo(e->ndname.c_str(), e->inherit != 0, e->envvars.c_str());
  }
  TAM_SRV *s = tam_srv_local::slded(*e);
  if (s) {
    tam_srv_local::addClient(*s, pb);
  } else {
    s = &tam_srv_local::insst(*e);
    tam_srv_local::addClient(*s, pb);
    const int rc = tam_srv_local::sload(*e, *s);
    if (rc) {
      s->state = TAM_ST_DEAD;
      return rc;
    }
  }
  if (s->debug) pb->op |= TAI_OP_DEBUG;
  else if (s->termkind) pb->op |= TAI_OP_CLEAR;
  pb->pn = strdup(s->port_name.c_str());
  return pb->pn ? 0 : TAM_NOMEM;
}

int tam_srun() {
  const TAM_CAP *e = tam_gscap(tam_cur.pb->sn);
  if (!e) return TAM_NOTRUN;
  if (!e->ndname.empty()) return 0;
  for (const auto &s : tam_cur.pstat) {
    if (s.name != e->name || (s.state != TAM_ST_LOADING && s.state != TAM_ST_RUNNING)) continue;
    if (s.usage == TAM_US_MULTI || tam_srv_local::hasClient(s, tam_cur.pb)) return 0;
  }
  return TAM_NOTRUN;
}

int tam_test() {
  TAM_CAP *e = tam_gscap(tam_cur.pb->sn);
  if (!e) return TAM_NOTRUN;
  if (!e->ndname.empty()) {
    if (!tam_srv_local::clientLocal()) return TAM_NOTRUN;
    tam_cur.pb->op = 0;
    return tam_rambo(e->ndname.c_str(), false, "");
  }
  return tam_texec(*e).empty() ? TAM_NOTRUN : 0;
}

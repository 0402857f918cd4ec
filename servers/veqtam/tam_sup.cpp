// Supervision of the servers the ambassador started: watching the children,
// the end of a server, stopping it with signal 15, removing dead records,
// closing and dying clients, recovery and the list of server nodes.
//
// A started server is watched through its pidfd by one watcher thread
// (epoll on every pidfd and an eventfd for changes), so a server that
// crashed or was killed is seen as ended at once. The watcher posts
// TAM_WMCLDEAD before it reaps the child: once the process is gone from the
// process table its notice is already queued ahead of any later request.
// Servers also tell their end through the ambassador's signal queue; both
// notices lead to tam_upsdead, the second finds nothing left to do.
// The processes that asked for loads are watched the same way (by the
// process id their connection's credentials gave), and TAM_WMCLGONE drops
// their entries when they end: a client that dies without a close, or
// never connects to its server, keeps no "when user" server alive.
// Only the main thread touches the server records; the watcher and the
// signal-queue reader only post messages (or, without a window, queue the
// notice for tam_tidy).
// A server stopped with signal 15 that has not ended within its grace time
// (VEQ_TAMKILL seconds, 3 by default) is killed by the watcher, which says
// so in the log: a server that ignores or hangs on signal 15 never keeps
// its instance and its pipe name.
// Epoll keys: 0 the eventfd; pid << 2 | 1 a server; pid << 2 | 2 a client.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tam_int.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/tns.h"

namespace {

using veq::kernel::child;
using veq::kernel::exit_status;
using steady = std::chrono::steady_clock;

// Packs how a process ended into the second parameter of TAM_WMCLDEAD:
// the exit code, or 0x100 | signal for a process ended by a signal; -1 is
// the notice a server sends itself through the signal queue.
intptr_t packStatus(const siginfo_t &si) {
  if (si.si_code == CLD_EXITED) return si.si_status & 0xff;
  return 0x100 | (si.si_status & 0xff);
}

struct Watcher {
  std::mutex mu;
  std::map<pid_t, child> kids;                        // started servers still running
  std::vector<std::pair<pid_t, intptr_t>> pending;    // notices when there is no window
  std::map<pid_t, int> clients;                       // requesting processes: their pidfds
  std::vector<pid_t> gone;                            // client ends when there is no window
  std::map<pid_t, steady::time_point> stopping;       // signal 15 sent: kill at that time
  int ep = -1, ev = -1;
  bool stop = false;
  std::thread thread;
  OSD_SIGNAL *sig = nullptr;
};
Watcher &watcher() {
  static Watcher w;
  return w;
}

// Makes the watcher look at its list again (a stop, a new deadline).
void wakeWatcher() {
  const uint64_t one = 1;
  if (watcher().ev >= 0 && write(watcher().ev, &one, sizeof one) < 0) {
  }
}

bool ieq(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// Hands a notice to the main thread.
void notify(pid_t pid, intptr_t status) {
  if (tam_cur.hwnd) {
    pm_postMsg(static_cast<PM_HWND>(tam_cur.hwnd), TAM_WMCLDEAD, static_cast<PM_MP>(pid),
               static_cast<PM_MP>(status));
    return;
  }
  Watcher &w = watcher();
  std::lock_guard<std::mutex> lk(w.mu);
  w.pending.emplace_back(pid, status);
}

// A watched child ended: notice first, then reap.
void ended(pid_t pid) {
  Watcher &w = watcher();
  child kid;
  {
    std::lock_guard<std::mutex> lk(w.mu);
    auto it = w.kids.find(pid);
    if (it == w.kids.end()) return;
    if (it->second.pollable_fd() >= 0) epoll_ctl(w.ep, EPOLL_CTL_DEL, it->second.pollable_fd(), nullptr);
    kid = std::move(it->second);
    w.kids.erase(it);
    w.stopping.erase(pid);
  }
  siginfo_t si{};
  intptr_t status = 0;
  if (waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOWAIT) == 0) status = packStatus(si);
  notify(pid, status);
  exit_status st;
  kid.wait(st);
}

// A watched client ended (or could not be watched): its pidfd goes, the
// main thread is told.
void clientEnded(pid_t pid) {
  Watcher &w = watcher();
  {
    std::lock_guard<std::mutex> lk(w.mu);
    if (auto it = w.clients.find(pid); it != w.clients.end()) {
      epoll_ctl(w.ep, EPOLL_CTL_DEL, it->second, nullptr);
      close(it->second);
      w.clients.erase(it);
    }
    if (!tam_cur.hwnd) {
      w.gone.push_back(pid);
      return;
    }
  }
  pm_postMsg(static_cast<PM_HWND>(tam_cur.hwnd), TAM_WMCLGONE, static_cast<PM_MP>(pid), 0);
}

// The grace time between signal 15 and the kill of a server that did not end.
steady::duration killGrace() {
  const char *v = std::getenv("VEQ_TAMKILL");
  const long secs = v && *v ? std::strtol(v, nullptr, 10) : 3;
  return std::chrono::seconds(secs > 0 ? secs : 3);
}

// Kills the stopped servers whose grace time has passed; answers the
// milliseconds until the next one's, or -1 when none is waiting.
int killOverdue() {
  Watcher &w = watcher();
  std::vector<pid_t> killed;
  int wait = -1;
  {
    std::lock_guard<std::mutex> lk(w.mu);
    const steady::time_point now = steady::now();
    for (auto it = w.stopping.begin(); it != w.stopping.end();) {
      auto kid = w.kids.find(it->first);
      if (kid == w.kids.end()) {
        it = w.stopping.erase(it);
      } else if (it->second <= now) {
        if (kid->second.kill(SIGKILL) == veq::kernel::err::ok) killed.push_back(it->first);
        it = w.stopping.erase(it);
      } else {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(it->second - now).count();
        if (wait < 0 || ms < wait) wait = static_cast<int>(ms);
        ++it;
      }
    }
  }
  for (pid_t pid : killed)
    tam_wlog("    UPS did not end on signal 15: killed, pid= %d", static_cast<int>(pid));
  return wait;
}

void watchLoop() {
  Watcher &w = watcher();
  epoll_event evs[16];
  for (;;) {
    const int n = epoll_wait(w.ep, evs, 16, killOverdue());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (evs[i].data.u64 == 0) {
        uint64_t v;
        if (read(w.ev, &v, sizeof v) < 0) {
        }
        std::lock_guard<std::mutex> lk(w.mu);
        if (w.stop) return;
        continue;
      }
      const auto pid = static_cast<pid_t>(evs[i].data.u64 >> 2);
      if (evs[i].data.u64 & 2)
        clientEnded(pid);
      else
        ended(pid);
    }
  }
}

// Numbers of the signal queue: termination numbers close the window; any
// other number is the process id of a server that ends.
void onSignal(int32_t number) {
  if ((number >= 1 && number <= 6) || number == 10 || number == 15) {
    if (tam_cur.hwnd) pm_postMsg(static_cast<PM_HWND>(tam_cur.hwnd), WM_CLOSE, 0, 0);
    return;
  }
  if (number > 0) notify(static_cast<pid_t>(number), -1);
}

// Removes client entries that match from every record; records of
// duration "when user" left without a client are stopped.
template <class Match>
void dropClients(Match match) {
  for (TAM_SRV &s : tam_cur.pstat) {
    const std::size_t before = s.clients.size();
    s.clients.remove_if(match);
    if (before != s.clients.size() && s.clients.empty() && s.duration == TAM_DU_WHENUSER) tam_kill(s);
  }
}

bool ownNode(const char *nd) { return !*nd || ieq(tam_cur.node, nd); }

// Forwards the current request to node with the block as it is now; the
// block and the message come back as the request had them.
int forwardKeep(const std::string &node) {
  TAI_PB save = *tam_cur.pb;
  save.pn = nullptr;
  const int rc = tam_rambo(node.c_str(), false, "");
  std::free(tam_cur.pb->pn);
  *tam_cur.pb = save;
  return rc;
}

}  // namespace

int tam_sup_init() {
  Watcher &w = watcher();
  if (w.ep >= 0) return 0;
  w.ep = epoll_create1(EPOLL_CLOEXEC);
  w.ev = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (w.ep < 0 || w.ev < 0) return -1;
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = 0;
  epoll_ctl(w.ep, EPOLL_CTL_ADD, w.ev, &e);
  w.thread = std::thread(watchLoop);
  // Servers write their process id into this queue when they end; SIGTERM
  // and SIGINT of the ambassador arrive here as 15 and 2.
  w.sig = osd_signal_register(onSignal, 0, 0);
  return 0;
}

void tam_sup_end() {
  Watcher &w = watcher();
  for (TAM_SRV &s : tam_cur.pstat) tam_kill(s);
  // Every server this ambassador started ends with it: the ones that do
  // not follow signal 15 within the grace time are killed.
  const auto deadline = steady::now() + killGrace();
  for (;;) {
    std::vector<pid_t> left;
    {
      std::lock_guard<std::mutex> lk(w.mu);
      for (auto &k : w.kids) left.push_back(k.first);
    }
    if (left.empty()) break;
    if (steady::now() >= deadline) {
      std::lock_guard<std::mutex> lk(w.mu);
      for (auto &k : w.kids) k.second.kill(SIGKILL);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (w.sig) w.sig = osd_signal_unregister(w.sig);
  if (w.thread.joinable()) {
    {
      std::lock_guard<std::mutex> lk(w.mu);
      w.stop = true;
    }
    wakeWatcher();
    w.thread.join();
  }
}

void tam_sup_started(TAM_SRV &s, child &&proc) {
  Watcher &w = watcher();
  std::lock_guard<std::mutex> lk(w.mu);
  const pid_t pid = proc.pid();
  const int fd = proc.pollable_fd();
  w.kids[pid] = std::move(proc);
  if (fd >= 0 && w.ep >= 0) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = (static_cast<uint64_t>(pid) << 2) | 1;
    epoll_ctl(w.ep, EPOLL_CTL_ADD, fd, &e);
  }
  (void)s;
}

void tam_sup_watch(pid_t pid) {
  Watcher &w = watcher();
  {
    std::lock_guard<std::mutex> lk(w.mu);
    if (pid <= 0 || w.ep < 0 || w.clients.count(pid)) return;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.u64 = (static_cast<uint64_t>(pid) << 2) | 2;
      if (epoll_ctl(w.ep, EPOLL_CTL_ADD, fd, &e) == 0) {
        w.clients[pid] = fd;
        return;
      }
      close(fd);
    } else if (errno != ESRCH) {
      return;  // cannot be watched: its entries stay until a close
    }
  }
  clientEnded(pid);  // ended already
}

void tam_clgone(pid_t pid) {
  dropClients([&](const TAM_CLIENT &c) { return c.watch == pid; });
}

void tam_upsdead(pid_t pid, intptr_t status) {
  for (TAM_SRV &s : tam_cur.pstat) {
    if (s.pid != pid || s.state == TAM_ST_DEAD) continue;
    s.state = TAM_ST_DEAD;
    if (status >= 0) s.rc = static_cast<int32_t>(status);
    tam_wlog("    UPS ended: pid= %d rc= %d", static_cast<int>(pid), static_cast<int>(s.rc));
    break;
  }
}

void tam_kill(TAM_SRV &s) {
  if (s.state == TAM_ST_DYING || s.state == TAM_ST_DEAD) return;
  tam_wlog("    Terminating UPS: pid= %d", static_cast<int>(s.pid));
  bool sent = false;
  {
    // Through the process handle, so a reused process id is never hit.
    Watcher &w = watcher();
    std::lock_guard<std::mutex> lk(w.mu);
    auto it = w.kids.find(s.pid);
    if (it != w.kids.end()) sent = it->second.kill(SIGTERM) == veq::kernel::err::ok;
    if (sent) w.stopping[s.pid] = steady::now() + killGrace();
  }
  if (sent) wakeWatcher();
  if (!sent && s.pid > 0) osd_signal(s.pid, 15);
  s.state = TAM_ST_DYING;
}

void tam_tidy() {
  std::vector<std::pair<pid_t, intptr_t>> notes;
  std::vector<pid_t> gone;
  {
    Watcher &w = watcher();
    std::lock_guard<std::mutex> lk(w.mu);
    notes.swap(w.pending);
    gone.swap(w.gone);
  }
  for (auto &n : notes) tam_upsdead(n.first, n.second);
  for (pid_t pid : gone) tam_clgone(pid);
  // A server whose end notice came in after the request began (while its
  // reply was sent, say) stays until a request has shown it dead.
  tam_cur.pstat.remove_if([](const TAM_SRV &s) { return s.state == TAM_ST_DEAD && s.seenDead; });
}

void tam_seen() {
  for (TAM_SRV &s : tam_cur.pstat) s.seenDead = s.state == TAM_ST_DEAD;
}

int tam_close() {
  const TAI_PB *pb = tam_cur.pb;
  const TAM_CAP *e = tam_gscap(pb->sn);
  const std::string name = e ? e->name : std::string(pb->sn);
  const int32_t pid = pb->pi;
  const std::string sn = pb->sn, nd = pb->nd;
  for (TAM_SRV &s : tam_cur.pstat) {
    if (!ieq(s.name, name.c_str())) continue;
    const std::size_t before = s.clients.size();
    s.clients.remove_if([&](const TAM_CLIENT &c) {
      return c.pid == pid && ieq(c.node, nd.c_str()) && (ieq(c.sn, sn.c_str()) || ieq(c.sn, name.c_str()));
    });
    if (before != s.clients.size() && s.clients.empty() && s.duration == TAM_DU_WHENUSER) tam_kill(s);
  }
  if (e && !e->ndname.empty() && !ieq(e->ndname, tam_cur.node.c_str()) && ownNode(nd.c_str())) {
    const std::string node = e->ndname;
    for (const TAM_RTAM &r : std::vector<TAM_RTAM>(tam_cur.rtam))
      if (r.pid == pid && ieq(r.node, node.c_str())) forwardKeep(node);
  }
  return 0;
}

int tam_cdying() {
  const TAI_PB *pb = tam_cur.pb;
  const int32_t pid = pb->pi;
  const std::string nd = pb->nd;
  dropClients([&](const TAM_CLIENT &c) { return ieq(c.node, nd.c_str()) && (pid == 0 || c.pid == pid); });
  if (ownNode(nd.c_str())) {
    std::vector<TAM_RTAM> mine;
    std::erase_if(tam_cur.rtam, [&](const TAM_RTAM &r) {
      if (pid != 0 && r.pid != pid) return false;
      mine.push_back(r);
      return true;
    });
    for (const TAM_RTAM &r : mine) forwardKeep(r.node);
  }
  return 0;
}

int tam_recovery() {
  TAI_PB *pb = tam_cur.pb;
  if (!ownNode(pb->nd)) {
    // Another node's ambassador started anew: its clients are gone.
    const std::string nd = pb->nd;
    dropClients([&](const TAM_CLIENT &c) { return ieq(c.node, nd.c_str()); });
    return 0;
  }
  if (!tam_cur.recovery) return 0;
  if (!pb->nd[0]) tai_cpy(pb->nd, tam_cur.node.c_str(), sizeof pb->nd);
  pb->fu = 17;
  for (const std::string &node : std::vector<std::string>(tam_cur.snd)) {
    if (ieq(node, tam_cur.node.c_str())) continue;  // never ourselves: nobody would answer
    const int rc = forwardKeep(node);
    if (rc != 0 && rc != TAM_BADREQ) {
      char line[120];
      std::snprintf(line, sizeof line, "VEQTAM: Warning. Cannot connect with node %s", node.c_str());
      tam_omsg(line);
    }
  }
  return 0;
}

int tam_isnd() {
  tam_cur.snd.clear();
  std::string text;
  if (const char *v = std::getenv("VEQ_NODES"); v && *v) {
    text = v;
  } else {
    char *list = nullptr, *nodes = nullptr;
    if (tns_listnodes(&list, &nodes) == 0 && nodes) text = nodes;
    std::free(list);
    std::free(nodes);
    if (!text.empty() && text.back() == ',') text.pop_back();
  }
  std::string cur;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (c == ',') {
      if (!cur.empty() && tam_cur.snd.size() < 16) tam_cur.snd.push_back(cur);
      cur.clear();
    } else if (c != ' ' && c != '\t') {
      cur += c;
    }
  }
  return 0;
}

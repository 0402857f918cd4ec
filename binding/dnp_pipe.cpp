// Pipe layer: client ends, the listener thread with its instance table, and
// reads and writes of message pieces (names, codes and semaphores in
// veq/dnp.h).
//
// The listener and the reader share the instance table. The listener
// creates an instance, attaches it to the pipe semaphore with its table
// index + 1 as key and waits in its connect; the reader marks instances
// whose key the semaphore reports, reads them and frees them again. A
// record's fields are only changed under the listener's mutex, which is
// never held across a blocking call; an instance is touched by the listener
// only while it is free (0) and by the reader only while it is connected (2).
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "veq/dnp.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/pipe.h"
#include "veq/kernel/sem.h"

namespace {

namespace kn = veq::kernel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int32_t kMaxInstances = 200;
constexpr rlim_t kFileHandles = 256;        // room for 200 instances and the process's own files
constexpr std::size_t kListenerStack = 61440;
constexpr std::size_t kStateRecords = 601;  // state records the semaphore reports at most
constexpr int32_t kServerExch = 10;         // seconds a server waits on one client when not told
constexpr int32_t kItemHeader = 4;          // type and length of the message's item
// Answers a server's client has not taken yet wait for it up to this many
// bytes; a client that lets more pile up is dropped.
constexpr std::size_t kOutMost = 1024 * 1024;
constexpr int32_t kPicksUnqueried = 8;

struct Listener {
  char name[DNP_NAMELEN] = {};
  kn::event_sem startstop;  // posted when the thread has started, and when it has stopped
  pid_t tid = 0;
  std::atomic<uint32_t> current{0};
  std::atomic<int> running{0};
  int32_t maximum = 0;
  std::atomic<int32_t> created{0};
  std::vector<DNP_CONN> table;
  std::vector<std::unique_ptr<kn::pipe_instance>> inst;
  // When an instance's client began a message that is not all here yet
  // (zero: none); the reader only.
  std::vector<Clock::time_point> since;
  // When an instance's client connected or last sent a whole message, and
  // whether it has sent one since it connected (under mu): a client that
  // sends none within the exchange time-out is dropped, and when every
  // instance is busy the idlest one is dropped for a client that waits.
  std::vector<Clock::time_point> active;
  std::vector<uint8_t> spoke;
  // When answers began to wait for an instance's client to read them (zero:
  // none wait; under mu): the client is dropped when they still wait after
  // the exchange time-out.
  std::vector<Clock::time_point> outSince;
  std::atomic<bool> kick{false};  // the listener marked a client to drop
  // Clients served since the reports were last taken in (the reader only):
  // while some client always has a message ready the reader never waits,
  // so it looks for the reports of the others every kPicksUnqueried picks.
  int32_t unqueried = 0;
  std::vector<kn::pipe_state> states;
  // Handles of instances whose client was dropped on a write (gone, or not
  // taking its answers): the reader reports each as a closed client, so
  // that the server forgets that client as after a close.
  std::vector<uint32_t> ended;
  std::mutex mu;  // record fields
  kn::pipe_listener pipe;
  std::unique_ptr<kn::pipe_sem> psem;
  kn::thread thread;
};

struct Process {
  std::mutex mu;  // enable, disable and the listener pointer
  std::shared_ptr<Listener> lst;
  bool sems = false;
  kn::event_sem sys;  // "\SEM32\DNPSYS\pid"
  kn::event_sem max;  // "\SEM32\DNPMAX\pid"
  std::atomic<uint32_t> handles{0};
  // How a read from any client waits: -1 for a whole piece; else for a
  // whole item, or its header when it declares more than this many bytes
  // (0: no such limit). See dnp_whole.
  std::atomic<int32_t> whole{-1};
};

Process &proc() {
  static Process *p = new Process;  // kept for the life of the process, like its semaphores
  return *p;
}

uint32_t newHandle() {
  uint32_t h = ++proc().handles;
  return h ? h : ++proc().handles;
}

std::shared_ptr<Listener> listener() {
  Process &p = proc();
  std::lock_guard<std::mutex> lk(p.mu);
  return p.lst;
}

kn::pipe_end *endOf(DNP_CONN *c) { return static_cast<kn::pipe_end *>(c->end); }

int makeSems(Process &p) {
  if (p.sems) return 0;
  char sys[64], max[64];
  std::snprintf(sys, sizeof sys, "%s%X", "\\SEM32\\DNPSYS\\", static_cast<unsigned>(getpid()));
  std::snprintf(max, sizeof max, "%s%X", "\\SEM32\\DNPMAX\\", static_cast<unsigned>(getpid()));
  if (kn::event_sem::create(sys, false, p.sys) != kn::err::ok) return -41;
  if (kn::event_sem::create(max, false, p.max) != kn::err::ok) {
    p.sys = kn::event_sem();
    return -41;
  }
  p.sems = true;
  return 0;
}

void raiseFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= kFileHandles) return;
  r.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max >= kFileHandles ? kFileHandles : r.rlim_max;
  setrlimit(RLIMIT_NOFILE, &r);
}

// Disconnects a server instance from its client: free again for the next
// client (and the listener told), flags cleared. `report`: the reader has
// not told its caller of this client's end, and will. 0 or -41.
int freeInstance(Listener &L, DNP_CONN *c, bool report) {
  auto *inst = static_cast<kn::pipe_instance *>(c->end);
  const bool ok = inst->disconnect() == kn::err::ok;
  {
    std::lock_guard<std::mutex> lk(L.mu);
    c->data_pending = 0;
    c->close_pending = 0;
    if (ok) c->state = DNP_FREE;
    if (report && c->handle) L.ended.push_back(c->handle);
    L.since[static_cast<std::size_t>(c - L.table.data())] = Clock::time_point{};
    L.outSince[static_cast<std::size_t>(c - L.table.data())] = Clock::time_point{};
  }
  if (!ok) return -41;
  proc().max.post();
  return 0;
}

// A client left instance c: it becomes the current handle and the partner,
// and is freed for the next client.
int release(Listener &L, DNP_CONN *c, DNP_CONN **partner) {
  L.current = c->handle;
  if (partner) *partner = c;
  freeInstance(L, c, false);
  return -42;
}

// A client the process dropped by itself, not reported yet: its handle
// becomes the current one. Reported before any other client is read, so
// the caller forgets it before the instance serves its next client.
bool takeEnded(Listener &L) {
  std::lock_guard<std::mutex> lk(L.mu);
  if (L.ended.empty()) return false;
  L.current = L.ended.front();
  L.ended.erase(L.ended.begin());
  return true;
}

DNP_CONN *firstFlagged(Listener &L, int32_t DNP_CONN::*flag) {
  std::lock_guard<std::mutex> lk(L.mu);
  const int32_t n = L.created;
  for (int32_t i = 0; i < n; ++i)
    if (L.table[i].*flag && L.table[i].handle) return &L.table[i];
  return nullptr;
}

// Marks the client to drop for a client that waits while every instance is
// busy (the reader drops it as one that closed): of the clients with
// nothing in part and no answer waiting to go out, the one that has sent
// no whole message for the longest time, a client that sent none since it
// connected before any other. Nothing while a marked client has not been
// dropped yet. Whether one is marked now or was already.
bool dropIdlest(Listener &L) {
  std::lock_guard<std::mutex> lk(L.mu);
  int32_t pick = -1;
  for (int32_t i = 0; i < L.created; ++i) {
    const DNP_CONN &c = L.table[i];
    if (c.state != DNP_CONNECTED || !c.handle) continue;
    if (c.close_pending) return true;
    if (c.data_pending || L.since[i] != Clock::time_point{} || L.outSince[i] != Clock::time_point{}) continue;
    if (pick < 0 || L.spoke[i] < L.spoke[pick] ||
        (L.spoke[i] == L.spoke[pick] && L.active[i] < L.active[pick]))
      pick = i;
  }
  if (pick < 0) return false;
  L.table[pick].close_pending = 1;
  L.kick = true;
  L.psem->interrupt();
  return true;
}

void listen(Listener &L) {
  L.tid = kn::thread_id();
  L.startstop.post();
  Process &p = proc();
  while (L.running) {
    int32_t idx = -1;
    {
      std::lock_guard<std::mutex> lk(L.mu);
      for (int32_t i = 0; i < L.created; ++i)
        if (L.table[i].state == DNP_FREE && L.table[i].handle) {
          idx = i;
          break;
        }
    }
    if (idx < 0) {
      if (L.created < L.maximum) {
        auto inst = std::make_unique<kn::pipe_instance>();
        if (L.pipe.new_instance(*inst) != kn::err::ok) break;
        std::lock_guard<std::mutex> lk(L.mu);
        idx = L.created;
        L.table[idx] = DNP_CONN{newHandle(), DNP_SERVER, DNP_FREE, 0, 0, inst.get()};
        L.inst[idx] = std::move(inst);
        ++L.created;
      } else {
        // Every instance is busy: a client waiting to be taken makes room
        // by the drop of the idlest client (see dropIdlest), so that an
        // instance always comes free for a new client.
        const kn::err w = L.pipe.wait_client();
        if (!L.running || w == kn::err::closed) break;
        if (w == kn::err::ok) {
          const bool marked = dropIdlest(L);
          p.max.wait(marked ? kn::nanos(1s) : kn::nanos(100ms));
          p.max.reset();
        }
        continue;
      }
    }
    kn::pipe_instance &inst = *L.inst[idx];
    if (L.psem->attach(inst, static_cast<uint16_t>(idx + 1)) != kn::err::ok) break;
    {
      std::lock_guard<std::mutex> lk(L.mu);
      L.table[idx].data_pending = 0;
      L.table[idx].close_pending = 0;
    }
    const bool ok = inst.connect() == kn::err::ok;
    {
      std::lock_guard<std::mutex> lk(L.mu);
      if (ok) {
        L.active[idx] = Clock::now();
        L.spoke[idx] = 0;
        L.table[idx].state = DNP_CONNECTED;
      } else {
        L.table[idx].state = DNP_DEAD;
        L.table[idx].handle = 0;
      }
    }
    if (!ok) {
      inst.close();
      if (L.running) kn::sleep_for(1s);
    }
  }
  L.running = 0;
  for (int32_t i = 0; i < L.created; ++i) {
    DNP_CONN &c = L.table[i];
    if (!c.handle) continue;
    if (c.state == DNP_CONNECTED) L.inst[i]->disconnect();
    L.inst[i]->close();
    std::lock_guard<std::mutex> lk(L.mu);
    c.state = DNP_DEAD;
    c.handle = 0;
  }
  L.startstop.post();
}

// Hands the answers that wait for their clients to the sockets as far as
// they take them now. A client whose socket fails is marked as closed.
// Whether one was.
bool flushAnswers(Listener &L) {
  bool failed = false;
  const int32_t n = L.created;
  for (int32_t i = 0; i < n; ++i) {
    kn::pipe_instance &inst = *L.inst[i];
    if (!inst.queued()) continue;
    const kn::err e = inst.flush();
    std::lock_guard<std::mutex> lk(L.mu);
    if (L.table[i].state != DNP_CONNECTED) continue;
    if (e != kn::err::ok) {
      L.table[i].close_pending = 1;
      failed = true;
    } else if (!inst.queued()) {
      L.outSince[i] = Clock::time_point{};
    }
  }
  return failed;
}

// Waits until some connected instance has data or was closed, and marks it,
// or until `until` (none: no limit). 0, 1 at `until`, or -41 when the
// listener stopped or the pipe states cannot be read.
// Marks the instances whose clients the pipe semaphore reports with data
// or closed, and re-arms the reports. Whether one was marked; -41 when the
// pipe states cannot be read (the listener stops).
int markReported(Listener &L) {
  L.unqueried = 0;
  if (L.psem->query(L.states, false) != kn::err::ok) {
    L.running = 0;
    return -41;
  }
  // A client that read its answers has room for more.
  bool seen = flushAnswers(L);
  std::lock_guard<std::mutex> lk(L.mu);
  for (const kn::pipe_state &s : L.states) {
    if (s.status == kn::pipe_state_end) break;
    if (s.key == 0 || s.key > L.created) continue;
    DNP_CONN &c = L.table[s.key - 1];
    // An instance still inside its connect is marked at the next report.
    if (c.state != DNP_CONNECTED) continue;
    if (s.status == kn::pipe_state_data) {
      c.data_pending = 1;
      seen = true;
    } else if (s.status == kn::pipe_state_closed) {
      c.close_pending = 1;
      seen = true;
    }
  }
  return seen ? 1 : 0;
}

int awaitClient(Listener &L, Clock::time_point until) {
  Process &p = proc();
  for (;;) {
    if (!L.running) return -41;
    // The reader watches the pipes itself (the pipe semaphore still posts
    // DNPSYS for each report), which saves a thread's hop on every request.
    if (until == Clock::time_point{}) {
      L.psem->wait();
    } else {
      const auto now = Clock::now();
      if (now >= until || L.psem->wait(until - now) == kn::err::timeout) return 1;
    }
    p.sys.reset();
    if (!L.running) return -41;
    if (L.kick.exchange(false)) return 0;  // a client to drop (dropIdlest)
    const int seen = markReported(L);
    if (seen < 0) return seen;
    if (seen) return 0;
  }
}

// Whether a server may read the client of instance c now without waiting
// on it: a whole piece is here, or (dnp_whole) the whole item its next
// piece begins (bytes too few for an item header make a broken message,
// read and dropped at once; an item longer than the reader takes is read
// up to its header and refused), or the client closed, or the buffer is
// full. A client with a message in part gets the time it started noted.
bool ready(Listener &L, DNP_CONN &c) {
  kn::pipe_backlog b;
  auto &since = L.since[static_cast<std::size_t>(&c - L.table.data())];
  if (endOf(&c)->backlog(b) != kn::err::ok || b.closed || b.full) return true;
  if (b.whole > 0) {
    const int32_t most = proc().whole;
    if (most < 0 || b.head_len < static_cast<std::size_t>(kItemHeader)) return true;
    const uint32_t len = static_cast<uint32_t>(b.head[2] << 8 | b.head[3]);
    if (len < static_cast<uint32_t>(kItemHeader) || b.whole >= len ||
        (most > 0 && len > static_cast<uint32_t>(most)))
      return true;
  }
  const bool inPart = b.whole > 0 || b.partial;
  if (inPart != (since != Clock::time_point{})) {
    std::lock_guard<std::mutex> lk(L.mu);
    since = inPart ? Clock::now() : Clock::time_point{};
  }
  return false;
}

// The next instance to serve: the first, after the one last read (so that
// no client is served ahead of the others again and again), whose client
// has a whole message here or closed. Instances with nothing reported and
// nothing in part are not looked at. A client that sends no whole message
// within `limit` of its connect, whose message does not complete within
// `limit`, or that does not take its answers within `limit`, is dropped and
// given as *dropped. null: none yet; *next is the
// earliest time at which such a limit runs out.
DNP_CONN *pickClient(Listener &L, std::chrono::seconds limit, DNP_CONN **dropped,
                     Clock::time_point *next) {
  *dropped = nullptr;
  *next = Clock::time_point{};
  const int32_t n = L.created;
  int32_t last = -1;
  for (int32_t i = 0; i < n; ++i)
    if (L.table[i].handle && L.table[i].handle == L.current) last = i;
  const auto now = Clock::now();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t i = (last + k + n) % n;
    DNP_CONN &c = L.table[i];
    bool look, spoke;
    Clock::time_point connected, answers;
    {
      std::lock_guard<std::mutex> lk(L.mu);
      if (c.state != DNP_CONNECTED || !c.handle) continue;
      look = c.data_pending || L.since[i] != Clock::time_point{};
      c.data_pending = 0;
      spoke = L.spoke[i];
      connected = L.active[i];
      answers = L.outSince[i];
    }
    if (look && ready(L, c)) {
      // It may hold its next message already, which its socket no longer
      // reports: it is looked at again next time.
      std::lock_guard<std::mutex> lk(L.mu);
      c.data_pending = 1;
      L.since[i] = Clock::time_point{};
      L.active[i] = now;
      L.spoke[i] = 1;
      return &c;
    }
    // The limit that runs: from the connect until a first whole message,
    // else from the start of a message in part; and from the time answers
    // began to wait for the client.
    Clock::time_point start = spoke ? L.since[i] : connected;
    if (start == Clock::time_point{} || (answers != Clock::time_point{} && answers < start)) start = answers;
    if (start == Clock::time_point{}) continue;
    const auto end = start + limit;
    if (end <= now) {
      *dropped = &c;
      return nullptr;
    }
    if (*next == Clock::time_point{} || end < *next) *next = end;
  }
  return nullptr;
}

// How long one read or write may wait: a server waits the exchange time-out
// on one client (a default when the block has none); a client waits it for
// each of its tries; 0 or less: no limit.
kn::nanos waitLimit(bool server, int32_t exchTimeout, int32_t exchRetries) {
  if (server) return std::chrono::seconds(exchTimeout > 0 ? exchTimeout : kServerExch);
  if (exchTimeout <= 0) return kn::forever;
  return std::chrono::seconds(int64_t{exchTimeout} * (exchRetries > 0 ? exchRetries + 1 : 1));
}

}  // namespace

extern "C" {

int dnp_enable(const char *port, int32_t instances) {
  Process &p = proc();
  std::lock_guard<std::mutex> lk(p.mu);
  if (p.lst) return -59;
  char name[DNP_NAMELEN];
  if (dnp_pipename(port, name, 1) != 0) return -41;
  const int32_t n = instances <= 0 || instances > kMaxInstances ? kMaxInstances : instances;
  raiseFileLimit();
  std::shared_ptr<Listener> L;
  try {
    L = std::make_shared<Listener>();
    L->table.assign(n, DNP_CONN{});
    L->inst.resize(n);
    L->since.assign(n, Clock::time_point{});
    L->active.assign(n, Clock::time_point{});
    L->spoke.assign(n, 0);
    L->outSince.assign(n, Clock::time_point{});
    L->states.reserve(kStateRecords);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  std::memcpy(L->name, name, sizeof name);
  L->maximum = n;
  if (makeSems(p) != 0) return -41;
  // The pipe is made here rather than by the thread, so that a name in use
  // by a live server is an enable failure and not a listener that stops.
  if (kn::pipe_listener::create(name, static_cast<unsigned>(n), L->pipe) != kn::err::ok) return -41;
  L->psem = std::make_unique<kn::pipe_sem>(p.sys);
  L->startstop.reset();
  L->running = 1;
  Listener *raw = L.get();
  if (L->thread.start([raw] { listen(*raw); }, kListenerStack) != kn::err::ok) {
    L->pipe.stop();
    return -41;
  }
  L->startstop.wait();
  p.lst = std::move(L);
  return 0;
}

int dnp_disable(void) {
  Process &p = proc();
  std::shared_ptr<Listener> L;
  {
    std::lock_guard<std::mutex> lk(p.mu);
    L = std::move(p.lst);
  }
  if (!L) return 0;
  if (L->running) {
    L->startstop.reset();
    L->running = 0;
    p.sys.post();
    L->psem->interrupt();  // a reader waiting on the pipes
    p.max.post();
    // Ends the wait of the instance that waits for a client.
    L->pipe.stop();
    L->startstop.wait();
  }
  L->thread.join();
  L->pipe.stop();
  return 0;
}

int dnp_free_mem(void) { return dnp_disable(); }

DNP_CONN *dnp_connect(const char *port) {
  char name[DNP_NAMELEN];
  if (!port || dnp_pipename(port, name, 0) != 0) return nullptr;
  auto end = std::make_unique<kn::pipe_end>();
  // Waits without limit while every instance is busy.
  if (kn::pipe_open(name, *end) != kn::err::ok) return nullptr;
  auto *c = new (std::nothrow) DNP_CONN{newHandle(), DNP_CLIENT, DNP_OPEN, 0, 0, end.get()};
  if (!c) return nullptr;
  end.release();
  return c;
}

int dnp_disconnect(DNP_CONN **conn) {
  if (!conn || !*conn) return -41;
  DNP_CONN *c = *conn;
  if (c->kind == DNP_SERVER) {
    if (!c->handle) return -41;
    std::shared_ptr<Listener> L = listener();
    return L ? freeInstance(*L, c, false) : -41;
  }
  // A client end whose handle was lost is freed too, so that its record
  // does not outlive the connection.
  const int rc = c->handle ? 0 : -41;
  endOf(c)->close();
  delete endOf(c);
  delete c;
  *conn = nullptr;
  return rc;
}

int dnp_write(DNP_CONN *conn, const void *bytes, int32_t count) {
  return dnp_write_tmo(conn, bytes, count, 0, 0);
}

int dnp_write_tmo(DNP_CONN *conn, const void *bytes, int32_t count, int32_t exchTimeout,
                  int32_t exchRetries) {
  return dnp_write_pieces(conn, bytes, &count, 1, exchTimeout, exchRetries);
}

int dnp_write_pieces(DNP_CONN *conn, const void *bytes, const int32_t *sizes, int32_t pieces,
                     int32_t exchTimeout, int32_t exchRetries) {
  if (!conn || !conn->handle || pieces < 0 || (pieces && !sizes)) return -41;
  constexpr int32_t kInline = 64;  // pieces of the largest message: 32
  kn::pipe_piece inl[kInline];
  std::vector<kn::pipe_piece> more;
  kn::pipe_piece *list = inl;
  if (pieces > kInline) {
    more.resize(static_cast<std::size_t>(pieces));
    list = more.data();
  }
  const auto *at = static_cast<const uint8_t *>(bytes);
  for (int32_t i = 0; i < pieces; ++i) {
    if (sizes[i] < 0) return -41;
    list[i] = {at, static_cast<std::size_t>(sizes[i])};
    at += sizes[i];
  }
  kn::pipe_end *end = endOf(conn);
  const bool server = conn->kind == DNP_SERVER;
  std::shared_ptr<Listener> L = server ? listener() : nullptr;
  if (L) {
    // A server never waits on a client that does not read: what its socket
    // does not take waits for it (flushAnswers), within limits.
    const kn::err e = end->write_queued(list, static_cast<std::size_t>(pieces), kOutMost);
    if (e == kn::err::ok) {
      if (end->queued()) {
        std::lock_guard<std::mutex> lk(L->mu);
        auto &since = L->outSince[static_cast<std::size_t>(conn - L->table.data())];
        if (since == Clock::time_point{}) since = Clock::now();
      }
      return 0;
    }
    if (e != kn::err::closed && e != kn::err::busy) return -41;
    freeInstance(*L, conn, true);
    return -42;
  }
  const kn::err e = end->write(list, static_cast<std::size_t>(pieces),
                               waitLimit(server, exchTimeout, exchRetries));
  if (e == kn::err::ok) return 0;
  // A partner gone, or one that does not take what it is sent: the pipe is
  // of no more use (a server frees the instance for the next client).
  if (e != kn::err::closed && e != kn::err::timeout) return -41;
  if (server) return -42;
  end->close();
  conn->handle = 0;
  return -42;
}

int dnp_read(DNP_CONN *conn, DNP_CONN **partner, void *buf, int32_t count, int32_t exchTimeout,
             int32_t exchRetries) {
  if (partner) *partner = conn;
  std::shared_ptr<Listener> L = listener();
  if (L && conn && conn->kind == DNP_SERVER && conn->close_pending) return release(*L, conn, partner);
  const bool anyClient = L && !conn;
  if (anyClient) {
    // Any client: one whose whole message is here, so that no client that
    // sends part of one holds up the others; a client whose message does
    // not complete in time is dropped like one that closed.
    const auto limit = std::chrono::seconds(exchTimeout > 0 ? exchTimeout : kServerExch);
    flushAnswers(*L);
    for (;;) {
      if (takeEnded(*L)) {
        if (partner) *partner = nullptr;
        return -42;
      }
      if (DNP_CONN *c = firstFlagged(*L, &DNP_CONN::close_pending)) return release(*L, c, partner);
      if (L->unqueried >= kPicksUnqueried && L->psem->wait(kn::nanos(0)) == kn::err::ok) {
        proc().sys.reset();
        if (markReported(*L) < 0) return -41;
        continue;
      }
      DNP_CONN *dropped = nullptr;
      Clock::time_point next;
      conn = pickClient(*L, limit, &dropped, &next);
      if (dropped) return release(*L, dropped, partner);
      if (conn) {
        ++L->unqueried;
        break;
      }
      if (int rc = awaitClient(*L, next); rc < 0) return rc;
    }
  }
  if (!conn || !conn->handle || count < 0) return -41;
  const bool server = conn->kind == DNP_SERVER;
  if (L && server) {
    L->current = conn->handle;
    // (An instance picked from any client keeps its flag: see pickClient.)
    std::lock_guard<std::mutex> lk(L->mu);
    if (!anyClient) conn->data_pending = 0;
  }
  if (partner) *partner = conn;
  kn::pipe_end *end = endOf(conn);
  std::size_t got = 0;
  bool more = false;
  const kn::err e = end->read(buf, static_cast<std::size_t>(count), got, &more,
                              waitLimit(server, exchTimeout, exchRetries));
  if (e == kn::err::ok && got > 0) return static_cast<int>(got);
  if (e == kn::err::timeout) {
    // The rest of a message did not come in time: a server drops that
    // client (as if it had closed), a client's exchange fails.
    if (!server) return -41;
    if (L) return release(*L, conn, partner);
    return -42;
  }
  if (e == kn::err::ok || e == kn::err::closed) {
    // The peer left (0 bytes) or the end is no longer connected.
    if (server) {
      if (L) freeInstance(*L, conn, false);
      return e == kn::err::ok ? -70 : -42;
    }
    end->close();
    conn->handle = 0;
    return -42;
  }
  return -41;
}

int dnp_whole(int32_t most) {
  proc().whole = most < 0 ? -1 : most;
  return 0;
}

int dnp_instances(int32_t *maximum, uint32_t *current) {
  std::shared_ptr<Listener> L = listener();
  if (!L) return -1;
  if (maximum) *maximum = L->maximum;
  if (current) *current = L->current;
  return L->created;
}

}  // extern "C"

// DDE (pm_dde...): segments given with DDE messages, the initiate that
// reaches every process of the user, and the respond call.
//
// A segment is a shm_open object "/veq.<uid>.<run directory hash>.dde.<n>"
// (mode 0600), where n is the segment number: this process's slot in the
// handle space << 24 | a counter, so numbers are unique among the user's
// processes as window handles are. The sender maps it to write it and
// drops its mapping when the segment is posted; the receiver maps it when
// it reads it and unlinks it when it frees it.
//
// Initiate datagrams of the signal-queue port (numbers big-endian):
//   "PMDI" 1 0 0 0, client window (32), initiate segment (32): the
//     receiver offers the initiate to its top-level windows (with its own
//     copy of the segment), then answers with
//   "PMDD" 1 0 0 0, client window (32), 0 (32): its answers, posted before
//     it, are queued for the client by then.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pm_internal.h"
#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sigqueue.h"
#include "veq/pm_dde.h"

namespace veq::pm {
namespace {

constexpr size_t kHeader = 12;
constexpr size_t kMaxSegment = 64u << 20;  // no DDE segment is larger

void put16le(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32le(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16le(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32le(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void put32be(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t get32be(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

std::string seg_name(PM_DDESEG seg) {
  static const std::string prefix = [] {
    std::string dir;
    veq::kernel::rundir(dir);
    uint64_t h = 1469598103934665603ull;  // FNV-1a of the run directory
    for (unsigned char c : dir) h = (h ^ c) * 1099511628211ull;
    char b[64];
    std::snprintf(b, sizeof b, "/veq.%u.%08llx.dde.", static_cast<unsigned>(geteuid()),
                  static_cast<unsigned long long>(h & 0xffffffffull));
    return std::string(b);
  }();
  char n[16];
  std::snprintf(n, sizeof n, "%08x", seg);
  return prefix + n;
}

struct mapping {
  uint8_t *p = nullptr;
  size_t size = 0;
};

struct seg_table {
  std::mutex mu;
  std::map<PM_DDESEG, mapping> maps;
  uint32_t counter = 0;
};
seg_table &segs() {
  static seg_table *t = new seg_table;
  return *t;
}

void unmap(std::map<PM_DDESEG, mapping>::iterator it) {
  munmap(it->second.p, it->second.size);
  segs().maps.erase(it);
}

// The mapping of a segment (segs().mu held); null when it cannot be opened.
mapping *map_seg(PM_DDESEG seg) {
  seg_table &t = segs();
  auto it = t.maps.find(seg);
  if (it != t.maps.end()) return &it->second;
  if (!seg) return nullptr;
  int fd = shm_open(seg_name(seg).c_str(), O_RDWR, 0);
  if (fd < 0) return nullptr;
  struct stat st;
  mapping m;
  if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kHeader) &&
      static_cast<size_t>(st.st_size) <= kMaxSegment) {
    void *p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) m = mapping{static_cast<uint8_t *>(p), static_cast<size_t>(st.st_size)};
  }
  close(fd);
  if (!m.p) return nullptr;
  return &t.maps.emplace(seg, m).first->second;
}

// Initiate bookkeeping: per initiating window, the answers of the other
// processes that have arrived.
struct initiate_state {
  std::mutex mu;
  std::condition_variable cv;
  std::map<PM_HWND, int> done;
  uint32_t wait_ms = 2000;
  veq::kernel::clock *clock = nullptr;  // null: the system clock
};
initiate_state &inits() {
  static initiate_state *s = new initiate_state;
  return *s;
}

// The windows an initiate goes to: every top-level window of this process,
// a frame's client window in its place.
std::vector<PM_HWND> initiate_targets(PM_HWND except) {
  std::vector<PM_HWND> tops;
  {
    std::lock_guard lk(core().mu);
    if (window *d = find(PM_HWND_DESKTOP)) tops = d->children;
  }
  std::vector<PM_HWND> out;
  for (PM_HWND h : tops) {
    PM_HWND client = pm_windowFromId(h, FID_CLIENT);
    PM_HWND t = client ? client : h;
    if (t != except && h != except) out.push_back(t);
  }
  return out;
}

// Offers the initiate to this process's windows with a segment of its own.
void offer_local(PM_HWND client, const std::string &app, const std::string &topic) {
  for (PM_HWND t : initiate_targets(client)) {
    PM_DDESEG s = pm_ddeAlloc(app.c_str(), 0, 0, topic.c_str(), static_cast<uint32_t>(topic.size() + 1));
    if (!s) return;
    pm_sendMsg(t, WM_DDE_INITIATE, client, s);
    pm_ddeFree(s);
  }
}

// Reads the names of an initiate segment (application = item, topic =
// data up to its NUL).
bool initiate_names(PM_DDESEG seg, std::string &app, std::string &topic) {
  std::lock_guard lk(segs().mu);
  mapping *m = map_seg(seg);
  PM_DDEINFO info;
  if (!m || !pm_ddeParse(m->p, m->size, &info)) return false;
  app = info.item;
  topic.clear();
  if (info.data) topic.assign(reinterpret_cast<const char *>(info.data), strnlen(reinterpret_cast<const char *>(info.data), info.dataSize));
  // The initiator's segment stays its own: only the mapping goes.
  unmap(segs().maps.find(seg));
  return true;
}

void send_datagram(pid_t pid, const char *magic, uint32_t a, uint32_t b) {
  uint8_t d[16] = {0, 0, 0, 0, 1, 0, 0, 0};
  std::memcpy(d, magic, 4);
  put32be(d + 8, a);
  put32be(d + 12, b);
  veq::kernel::queue_send(pid, std::span<const uint8_t>(d, sizeof d), std::chrono::milliseconds(500));
}

}  // namespace

bool dde_datagram(const uint8_t *b, size_t length) {
  if (!b || length != 16 || b[4] != 1) return false;
  PM_HWND client = get32be(b + 8);
  if (std::memcmp(b, "PMDD", 4) == 0) {
    initiate_state &s = inits();
    std::lock_guard lk(s.mu);
    auto it = s.done.find(client);
    if (it != s.done.end()) ++it->second;
    s.cv.notify_all();
    return true;
  }
  if (std::memcmp(b, "PMDI", 4) != 0) return false;
  PM_DDESEG seg = get32be(b + 12);
  pid_t from = handle_owner(client);
  if (!from || !handle_is_foreign(client)) return true;
  // The windows are served on their own threads; this thread reads the
  // port and must not wait for them.
  std::thread([client, seg, from] {
    std::string app, topic;
    if (initiate_names(seg, app, topic)) offer_local(client, app, topic);
    send_datagram(from, "PMDD", client, 0);
  }).detach();
  return true;
}

}  // namespace veq::pm

using namespace veq::pm;

VEQ_API int pm_ddeParse(const uint8_t *b, size_t size, PM_DDEINFO *out) {
  if (!b || !out || size < kHeader) return 0;
  PM_DDEINFO r{};
  r.cbData = get32le(b);
  r.status = get16le(b + 4);
  r.format = get16le(b + 6);
  size_t item = get16le(b + 8), data = get16le(b + 10);
  if (item < kHeader || item >= size) return 0;
  const char *name = reinterpret_cast<const char *>(b + item);
  if (!memchr(name, '\0', size - item)) return 0;
  r.item = name;
  if (data != 0) {
    if (data < kHeader || data > size) return 0;
    r.data = b + data;
    r.dataSize = static_cast<uint32_t>(std::min<size_t>(size - data, r.cbData));
  }
  *out = r;
  return 1;
}

VEQ_API PM_DDESEG pm_ddeAlloc(const char *item, uint16_t status, uint16_t format, const void *data,
                              uint32_t len) {
  if (!item) item = "";
  size_t n = std::strlen(item);
  if (!data) len = 0;
  size_t size = kHeader + n + 1 + len + 1;
  if (kHeader + n + 1 > 0xFFFF || size > kMaxSegment) return 0;
  uint32_t slot = process_slot();
  if (!slot) return 0;
  seg_table &t = segs();
  std::lock_guard lk(t.mu);
  for (int tries = 0; tries < 1 << 16; ++tries) {
    t.counter = (t.counter + 1) & 0xFFFFFF;
    if (!t.counter) continue;
    PM_DDESEG seg = slot << 24 | t.counter;
    std::string name = seg_name(seg);
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return 0;
    }
    void *p = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
      p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
      shm_unlink(name.c_str());
      return 0;
    }
    auto *b = static_cast<uint8_t *>(p);
    put32le(b, len);
    put16le(b + 4, status);
    put16le(b + 6, format);
    put16le(b + 8, static_cast<uint16_t>(kHeader));
    put16le(b + 10, data ? static_cast<uint16_t>(kHeader + n + 1) : 0);
    std::memcpy(b + kHeader, item, n + 1);
    if (len) std::memcpy(b + kHeader + n + 1, data, len);
    t.maps.emplace(seg, mapping{b, size});
    return seg;
  }
  return 0;
}

VEQ_API int pm_ddeRead(PM_DDESEG seg, PM_DDEINFO *out) {
  std::lock_guard lk(segs().mu);
  mapping *m = map_seg(seg);
  return m && pm_ddeParse(m->p, m->size, out) ? 1 : 0;
}

VEQ_API int pm_ddeSetStatus(PM_DDESEG seg, uint16_t status) {
  std::lock_guard lk(segs().mu);
  mapping *m = map_seg(seg);
  if (!m) return 0;
  put16le(m->p + 4, status);
  return 1;
}

VEQ_API void pm_ddeFree(PM_DDESEG seg) {
  if (!seg) return;
  seg_table &t = segs();
  std::lock_guard lk(t.mu);
  auto it = t.maps.find(seg);
  if (it != t.maps.end()) unmap(it);
  shm_unlink(seg_name(seg).c_str());
}

VEQ_API int pm_ddePost(PM_HWND to, PM_HWND from, uint32_t msg, PM_DDESEG seg) {
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return 0;
  if (!pm_postMsg(to, msg, from, seg)) return 0;
  if (seg && handle_is_foreign(to)) {
    // Given away: the receiver maps it itself.
    std::lock_guard lk(segs().mu);
    auto it = segs().maps.find(seg);
    if (it != segs().maps.end()) unmap(it);
  }
  return 1;
}

VEQ_API int pm_ddeRespond(PM_HWND client, PM_HWND server, const char *app, const char *topic) {
  if (!topic) topic = "";
  PM_DDESEG s = pm_ddeAlloc(app, 0, 0, topic, static_cast<uint32_t>(std::strlen(topic) + 1));
  if (!s) return 0;
  if (pm_ddePost(client, server, WM_DDE_INITIATEACK, s)) return 1;
  pm_ddeFree(s);
  return 0;
}

VEQ_API uint32_t pm_ddeSetInitiateWait(uint32_t ms) {
  initiate_state &s = inits();
  std::lock_guard lk(s.mu);
  return std::exchange(s.wait_ms, ms);
}

VEQ_API void pm_ddeSetClock(veq::kernel::clock *c) {
  initiate_state &s = inits();
  std::lock_guard lk(s.mu);
  s.clock = c;
}

VEQ_API int pm_ddeInitiate(PM_HWND client, const char *app, const char *topic) {
  PM_HAB hab = pm_queryThreadHab();
  if (!hab || !pm_isWindow(hab, client) || handle_is_foreign(client)) return 0;
  std::string a = app ? app : "", t = topic ? topic : "";
  offer_local(client, a, t);

  // The other processes: each answers once it has offered it.
  PM_DDESEG seg = pm_ddeAlloc(a.c_str(), 0, 0, t.c_str(), static_cast<uint32_t>(t.size() + 1));
  initiate_state &s = inits();
  uint32_t wait_ms;
  veq::kernel::clock *clk;
  {
    std::lock_guard lk(s.mu);
    s.done[client] = 0;
    wait_ms = s.wait_ms;
    clk = s.clock ? s.clock : &veq::kernel::system_clock();
  }
  int expected = 0;
  if (seg) {
    for (pid_t pid : other_processes()) {
      uint8_t d[16] = {'P', 'M', 'D', 'I', 1, 0, 0, 0};
      put32be(d + 8, client);
      put32be(d + 12, seg);
      if (veq::kernel::queue_send(pid, std::span<const uint8_t>(d, sizeof d), std::chrono::milliseconds(200)) ==
          veq::kernel::err::ok)
        ++expected;
    }
  }
  veq::kernel::deadline deadline(std::chrono::milliseconds(wait_ms), *clk);
  PM_QMSG m;
  for (;;) {
    while (pm_peekMsg(hab, &m, client, WM_DDE_INITIATEACK, WM_DDE_INITIATEACK, PM_REMOVE))
      pm_dispatchMsg(hab, &m);
    std::unique_lock lk(s.mu);
    if (s.done[client] >= expected || deadline.passed()) break;
    // Short real slices: the answers are counted by the port's thread.
    s.cv.wait_for(lk, std::min<veq::kernel::nanos>(deadline.next_slice(), std::chrono::milliseconds(2)));
  }
  // Answers queued by the last of them.
  while (pm_peekMsg(hab, &m, client, WM_DDE_INITIATEACK, WM_DDE_INITIATEACK, PM_REMOVE))
    pm_dispatchMsg(hab, &m);
  {
    std::lock_guard lk(s.mu);
    s.done.erase(client);
  }
  pm_ddeFree(seg);
  return 1;
}

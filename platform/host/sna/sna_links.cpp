// The link table (a shared segment of all processes that use the node) and
// the node verbs DISPLAY and DEACTIVATE_LOGICAL_LINK (entry APPC).
//
// Each connection enters its link name and process. A deactivation marks
// the link's entries; the library of each holder watches its entries and
// closes the connections (their sessions fail as on a lost link), and the
// deactivation waits until the entries are gone.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sna_int.h"
#include "veq/kernel/shm.h"
#include "veq/sna.h"

namespace veq::sna {

namespace {

constexpr int kEntries = 128;
enum : uint32_t { kFree = 0, kActive = 1, kDropping = 2 };

struct entry {
  uint32_t state;
  int32_t pid;
  char name[12];
};

kernel::shared_segment *seg() {
  static kernel::shared_segment *s = [] {
    auto *p = new kernel::shared_segment;
    if (kernel::shared_segment::open("veqsna", sizeof(entry) * kEntries, *p) != kernel::err::ok) {
      delete p;
      return static_cast<kernel::shared_segment *>(nullptr);
    }
    return p;
  }();
  return s;
}

entry *entries() { return seg()->at<entry>(0); }

// Entries of ended processes are freed.
void sweep_locked() {
  entry *e = entries();
  for (int i = 0; i < kEntries; ++i)
    if (e[i].state != kFree && ::kill(e[i].pid, 0) != 0 && errno == ESRCH) e[i].state = kFree;
}

void put16le(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32le(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32le(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
void setCodes(uint8_t *v, uint16_t prim, uint32_t sec) {
  v[4] = static_cast<uint8_t>(prim >> 8);
  v[5] = static_cast<uint8_t>(prim);
  for (int i = 0; i < 4; ++i) v[6 + i] = static_cast<uint8_t>(sec >> (24 - 8 * i));
}

void display(uint8_t *v) {
  const uint32_t buflen = get32le(v + 14);
  uint8_t *buf = nullptr;
  std::memcpy(&buf, v + 18, sizeof buf);
  for (int i = 0; i < 9; ++i) std::memset(v + 44 + 8 * i, 0, 8);
  if (!buf || buflen < 6) return setCodes(v, 0x0001, 0x00000001);
  std::vector<std::string> names;
  if (seg() && seg()->lock() == kernel::err::ok) {
    sweep_locked();
    entry *e = entries();
    for (int i = 0; i < kEntries; ++i) {
      if (e[i].state != kActive) continue;
      std::string n(e[i].name, strnlen(e[i].name, 12));
      bool seen = false;
      for (auto &x : names) seen = seen || x == n;
      if (!seen) names.push_back(n);
    }
    seg()->unlock();
  }
  if (!v[34 + 5]) return setCodes(v, 0, 0);
  if (names.empty()) return setCodes(v, 0, 0);
  constexpr uint32_t head = 8, each = 16;
  uint32_t fit = 0;
  while (fit < names.size() && head + (fit + 1) * each <= buflen) ++fit;
  std::memset(buf, 0, std::min<uint32_t>(buflen, head + fit * each));
  put32le(buf, head);
  put16le(buf + 4, fit);
  for (uint32_t i = 0; i < fit; ++i) {
    uint8_t *p = buf + head + i * each;
    put32le(p, each);
    std::memcpy(p + 4, names[i].data(), std::min<std::size_t>(names[i].size(), 12));
  }
  std::memcpy(v + 44 + 5 * 8, &buf, sizeof buf);
  if (fit < names.size()) return setCodes(v, 0x0002, 0x000001B4);
  setCodes(v, 0, 0);
}

void deactivate(uint8_t *v) {
  const std::string name(reinterpret_cast<const char *>(v + 18), strnlen(reinterpret_cast<const char *>(v + 18), 12));
  if (!seg() || seg()->lock() != kernel::err::ok) return setCodes(v, 0x0001, 0x0000050F);
  sweep_locked();
  entry *e = entries();
  int active = 0, dropping = 0;
  for (int i = 0; i < kEntries; ++i) {
    if (e[i].state == kFree || std::strncmp(e[i].name, name.c_str(), 12) != 0) continue;
    if (e[i].state == kDropping) ++dropping;
    else ++active;
  }
  if (dropping) {
    seg()->unlock();
    return setCodes(v, 0x0002, 0x0000050D);
  }
  if (!active) {
    seg()->unlock();
    return setCodes(v, 0x0001, 0x0000050F);
  }
  for (int i = 0; i < kEntries; ++i)
    if (e[i].state == kActive && std::strncmp(e[i].name, name.c_str(), 12) == 0) e[i].state = kDropping;
  seg()->unlock();
  // The holders close their connections; wait (5 s at most) until they did.
  for (int tries = 0; tries < 500; ++tries) {
    bool left = false;
    if (seg()->lock() == kernel::err::ok) {
      sweep_locked();
      for (int i = 0; i < kEntries; ++i)
        left = left || (e[i].state == kDropping && std::strncmp(e[i].name, name.c_str(), 12) == 0);
      seg()->unlock();
    }
    if (!left) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  setCodes(v, 0, 0);
}

}  // namespace

int links_enter(const std::string &name) {
  if (!seg() || seg()->lock() != kernel::err::ok) return -1;
  sweep_locked();
  entry *e = entries();
  int slot = -1;
  for (int i = 0; i < kEntries && slot < 0; ++i) {
    if (e[i].state != kFree) continue;
    e[i].state = kActive;
    e[i].pid = ::getpid();
    std::memset(e[i].name, 0, sizeof e[i].name);
    std::memcpy(e[i].name, name.data(), std::min<std::size_t>(name.size(), 12));
    slot = i;
  }
  seg()->unlock();
  return slot;
}

void links_leave(int slot) {
  if (slot < 0 || slot >= kEntries || !seg() || seg()->lock() != kernel::err::ok) return;
  entries()[slot].state = kFree;
  seg()->unlock();
}

bool links_drop_asked(int slot) {
  if (slot < 0 || slot >= kEntries || !seg()) return false;
  if (seg()->lock() != kernel::err::ok) return false;
  const bool d = entries()[slot].state == kDropping;
  seg()->unlock();
  return d;
}

}  // namespace veq::sna

using namespace veq::sna;

SNA_API void APPC(void *record) {
  auto *v = static_cast<uint8_t *>(record);
  if (!v) return;
  const uint16_t verb = static_cast<uint16_t>(v[0] | (v[1] << 8));
  if (verb == SNA_VERB_DISPLAY) return display(v);
  if (verb == SNA_VERB_DEACTIVATE_LL) return deactivate(v);
  if (verb >= 1 && verb <= 24) return appc_conversation_verb(record);
  setCodes(v, 0xF021, 0);
}

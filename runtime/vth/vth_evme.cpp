// The keyboard queue of the window handler and the event services around
// it: key events queued by the window procedures and the runtime, the
// dialogue numbers that input goes to, and the signal number with its
// wake-up of the message loop. Interfaces: veq/vth_evme.h, veq/vth.h.
//
// The queue is a ring of bytes that holds whole entries: a character (one
// byte), a raw key (27, shift state, key code), a key event (28, type,
// value) or the one-byte wake-up 28. When a write does not fit, the oldest
// whole entries are dropped and the alarm sounds, so that a reader never
// starts in the middle of an entry and reads a false key.
#include "veq/vth_evme.h"

#include <cstring>
#include <deque>
#include <new>

#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr int32_t kMinQueue = 256;

// Lengths of the entries in the ring, oldest first; the first one counts
// the bytes of that entry that are still unread.
std::deque<int32_t> &entries() {
  static std::deque<int32_t> e;
  return e;
}

VTH_GLOB *stateWithQueue() {
  if (vth_inal_glob() != 0) return nullptr;
  VTH_GLOB *g = vth_glob();
  if (g->kbq == nullptr) {
    const int32_t size = g->keyBufSize > kMinQueue ? g->keyBufSize : kMinQueue;
    g->kbq = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (g->kbq == nullptr) return nullptr;
    g->kbqSize = size;
    g->kbqRead = g->kbqWrite = g->kbqCount = 0;
    entries().clear();
  }
  return g;
}

void dropOldest(VTH_GLOB *g) {
  const int32_t n = entries().front();
  entries().pop_front();
  g->kbqRead = (g->kbqRead + n) % g->kbqSize;
  g->kbqCount -= n;
}

void resetQueue(VTH_GLOB *g) {
  g->kbqRead = g->kbqWrite = g->kbqCount = 0;
  entries().clear();
}

}  // namespace

extern "C" {

int vth_pmkb(int mode, const void *data, int32_t length, int32_t repeat) {
  VTH_GLOB *g = stateWithQueue();
  if (g == nullptr) return -1;
  if (mode > 0) {
    if (data == nullptr) {
      resetQueue(g);
      return 0;
    }
    if (length <= 0) return 0;
    if (length > g->kbqSize) return -1;  // an entry larger than the ring never fits
    const auto *bytes = static_cast<const uint8_t *>(data);
    bool dropped = false;
    for (int32_t r = 0; r < (repeat > 0 ? repeat : 1); ++r) {
      while (g->kbqSize - g->kbqCount < length) {
        dropOldest(g);
        dropped = true;
      }
      for (int32_t i = 0; i < length; ++i) {
        g->kbq[g->kbqWrite] = bytes[i];
        g->kbqWrite = (g->kbqWrite + 1) % g->kbqSize;
      }
      g->kbqCount += length;
      entries().push_back(length);
    }
    if (dropped) pm_alarm();
    return 0;
  }
  if (g->kbqCount == 0) {
    resetQueue(g);
    return -1;
  }
  const int byte = g->kbq[g->kbqRead];
  if (mode == 0) {
    g->kbqRead = (g->kbqRead + 1) % g->kbqSize;
    --g->kbqCount;
    if (--entries().front() == 0) entries().pop_front();
  }
  return byte;
}

int vth_ihok(PM_HAB, PM_QMSG *msg) {
  // Keys for a window in menu mode reach the key stream through here.
  if (msg == nullptr || msg->msg != WM_CHAR) return 0;
  // The menu in menu mode has the focus: its owners lead to the window.
  VTH_LS *ls = nullptr;
  PM_HWND h = msg->hwnd;
  for (int depth = 0; ls == nullptr && h != 0 && depth < 8; ++depth, h = pm_queryWindow(h, QW_OWNER)) ls = vth_gtls(h);
  if (ls == nullptr || (ls->inputState != VTH_FOCUS_ACTIONBAR && ls->inputState != VTH_FOCUS_PULLDOWN)) return 0;
  return vth_char(ls, msg, nullptr, nullptr, nullptr) == 1 ? 1 : 0;
}

int vth_shok(PM_HAB, PM_QMSG *) { return 0; }

int vth_evme_keyOp(int keyType, int keyValue) {
  const uint8_t rec[3] = {28, static_cast<uint8_t>(keyType), static_cast<uint8_t>(keyValue)};
  if (vth_pmkb(1, rec, 3, 1) != 0) return 0;
  vth_glob()->eventPending = 1;
  return 1;
}

int vth_evme_takeKey(int *keyType, int *keyValue) {
  VTH_GLOB *g = stateWithQueue();
  if (g == nullptr) return 0;
  // Single bytes (characters, wake-ups) are no key events: pass over them.
  while (!entries().empty() && entries().front() != 3) {
    const int32_t n = entries().front();
    for (int32_t i = 0; i < n; ++i) vth_pmkb(0, nullptr, 0, 0);
  }
  if (entries().empty()) {
    g->eventPending = 0;
    return 0;
  }
  vth_pmkb(0, nullptr, 0, 0);
  const int type = vth_pmkb(0, nullptr, 0, 0);
  const int value = vth_pmkb(0, nullptr, 0, 0);
  if (keyType != nullptr) *keyType = type;
  if (keyValue != nullptr) *keyValue = value;
  if (entries().empty()) g->eventPending = 0;
  return 1;
}

int vth_evme_keyCount(void) {
  if (stateWithQueue() == nullptr) return 0;
  return static_cast<int>(entries().size());
}

int vth_evme_pending(void) {
  const VTH_GLOB *g = vth_glob();
  return g != nullptr ? g->eventPending : 0;
}

void vth_evme_freeQueue(void) {
  VTH_GLOB *g = vth_glob();
  entries().clear();
  if (g == nullptr) return;
  delete[] g->kbq;
  g->kbq = nullptr;
  g->kbqSize = g->kbqRead = g->kbqWrite = g->kbqCount = 0;
}

void vth_dial(int mainDialNo, int dialNo) {
  if (vth_inal_glob() != 0) return;
  vth_glob()->mainDialNo = static_cast<int16_t>(mainDialNo);
  vth_glob()->dialNo = static_cast<int16_t>(dialNo);
}

int vth_dial_GetMainDialNo(void) { return vth_glob() != nullptr ? vth_glob()->mainDialNo : 0; }
int vth_dial_GetDialNo(void) { return vth_glob() != nullptr ? vth_glob()->dialNo : 0; }

void vth_ssig(int signo) {
  if (vth_inal_glob() != 0) return;
  VTH_GLOB *g = vth_glob();
  g->signo = static_cast<int16_t>(signo);
  if (signo == 1 && g->current != nullptr && g->current->client != 0)
    pm_postMsg(g->current->client, VTH_WM_WAKE, 0, 0);
}

int vth_ssig_get(void) { return vth_glob() != nullptr ? vth_glob()->signo : 0; }

}  // extern "C"

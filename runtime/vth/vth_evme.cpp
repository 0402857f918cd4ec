// The window handler's event layer in its least form: a process-wide queue
// of key records, the pending-event mark, the dialogue numbers for input and
// the stored signal number. Interface: veq/vth_evme.h.
#include "veq/vth_evme.h"

#include <array>
#include <cstdint>
#include <deque>
#include <new>

namespace {

constexpr uint8_t kKeyRecord = 28;  // first byte of a queued key record

std::deque<std::array<uint8_t, 3>> g_keys;
int g_pending = 0;
int g_mainDialNo = 0;
int g_dialNo = 0;
int g_signo = 0;

}  // namespace

extern "C" {

int vth_evme_keyOp(int keyType, int keyValue) {
  try {
    g_keys.push_back({kKeyRecord, static_cast<uint8_t>(keyType), static_cast<uint8_t>(keyValue)});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  g_pending = 1;
  return 1;
}

int vth_evme_takeKey(int *keyType, int *keyValue) {
  if (g_keys.empty()) return 0;
  const std::array<uint8_t, 3> rec = g_keys.front();
  g_keys.pop_front();
  if (keyType != nullptr) *keyType = rec[1];
  if (keyValue != nullptr) *keyValue = rec[2];
  if (g_keys.empty()) g_pending = 0;
  return 1;
}

int vth_evme_keyCount(void) { return static_cast<int>(g_keys.size()); }

int vth_evkb(void) {
  if (g_keys.empty()) return 0;
  g_pending = 1;
  return 1;
}

int vth_evme_pending(void) { return g_pending; }

void vth_dial(int mainDialNo, int dialNo) {
  g_mainDialNo = mainDialNo;
  g_dialNo = dialNo;
}

int vth_dial_GetMainDialNo(void) { return g_mainDialNo; }
int vth_dial_GetDialNo(void) { return g_dialNo; }

void vth_ssig(int signo) { g_signo = signo; }
int vth_ssig_get(void) { return g_signo; }

}  // extern "C"

// Object pool reads with the missing-object decision, the user key table
// and the signal query of the window handler (veq/vth_pool.h).
#include "veq/vth_pool.h"

#include <string>

#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/bind_tlv.h"
#include "veq/com_pool.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"
#include "veq/pm.h"
#include "veq/tlv.h"
#include "veq/vth.h"

namespace {

constexpr uint16_t kUserKeys = 0xD409;
constexpr int kMissing = 20;
constexpr int kAnswerExit = 3, kAnswerRetry = 4;

int g_depth = 0;  // pool reads in progress
int g_exit = 0;   // the last read ended with "exit"

// Why the object of the request could not be read.
int missingReason(const COM_POOLRQ *req, int letter) {
  int32_t *st = nullptr;
  if (req->dir == nullptr || fih_TestDirectory(&st, req->dir, nullptr) != 0) return EVT_DIRNOTFOUND;
  if (req->name == nullptr || fih_TestObject(&st, letter, req->name, req->dir) != 0) return EVT_OBJNOTFOUND;
  return 0;
}

// Walks the items of a user key table: 0 when every item lies inside the
// table and is an item of data (not a constructor or a deleted item), 90
// for one that is cut short or runs past the end, 27 for another type.
int checkKeyItems(const uint8_t *p, int32_t n) {
  int32_t at = 0;
  while (at < n) {
    if (n - at < 4) return 90;
    const int32_t len = p[at + 2] << 8 | p[at + 3];
    if (len < 4 || len > n - at) return 90;
    const uint8_t type = p[at];
    if ((type & 0x10) != 0 || (type & 0x07) == 5) return 27;
    at += len + (len & 1);
  }
  return 0;
}

struct ObjectBuffer {
  uint8_t *buf = nullptr;
  ~ObjectBuffer() {
    if (buf != nullptr) fih_BufFree(&buf);
  }
};

}  // namespace

extern "C" {

int vth_pool_readObject(int command, COM_POOLRQ *request) {
  ++g_depth;
  g_exit = 0;
  int rc = com_pool(command, request);
  while (rc == kMissing && g_depth == 1 && request != nullptr) {
    const int letter = request->pool != nullptr ? request->pool->kind : request->kind;
    // The subroutine may read objects through the same request: its names
    // are put back afterwards.
    char *dir = request->dir, *name = request->name;
    const std::string dirText = dir != nullptr ? dir : "", nameText = name != nullptr ? name : "";
    const int answer = evt_missingObject(dirText.c_str(), nameText.c_str(), letter & 0xFF,
                                         missingReason(request, letter & 0xFF));
    request->dir = dir;
    request->name = name;
    if (answer == kAnswerExit) {
      if (vth_gpwh() != 0) pm_postMsg(vth_gpwh(), WM_CLOSE, 0, 0);
      g_exit = 1;
      break;
    }
    if (answer != kAnswerRetry) break;
    rc = com_pool(command, request);
  }
  --g_depth;
  return rc;
}

int vth_pool_isExitInMissingObject(void) { return g_exit; }

int16_t vth_gsig(void) { return vth_gsigNow(); }

int vth_ukeySet(const uint8_t *items, int32_t length) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || length < 0) return 51;
  const int rc = checkKeyItems(items, length);
  if (rc != 0) return rc;
  TLV_ADM *table = tlv_open(nullptr, length > 0 ? length : 4, 0, "vthukey", 0, nullptr);
  if (table == nullptr) return 51;
  if (length > 0 && tlv_wall(table, length, items) == 0) {
    tlv_close(table);
    return 51;
  }
  if (g->userKeys != nullptr) tlv_close(g->userKeys);
  g->userKeys = table;
  return 0;
}

int vth_ptget(const char *name, const char *dir) {
  VTH_GLOB *g = vth_glob();
  if (name == nullptr && dir == nullptr) {
    if (g != nullptr && g->userKeys != nullptr) tlv_close(g->userKeys);
    if (g != nullptr) g->userKeys = nullptr;
    return 0;
  }
  if (name == nullptr || dir == nullptr) return 47;
  ObjectBuffer ob;
  if (g == nullptr || fih_BufAlloc(256, &ob.buf) != 0 || ob.buf == nullptr) return 51;
  int32_t *st = nullptr;
  const int rc = fih_Read(&st, 'U', name, dir, &ob.buf);
  if (rc != 0) return rc;
  int16_t cell = 0;
  fih_BufSize(&ob.buf, &cell);
  const int32_t room = static_cast<uint16_t>(cell);
  const uint8_t *obj = ob.buf;
  if (room < 4 || (obj[0] << 8 | obj[1]) != kUserKeys) return 27;
  // The object's length counts its 4-byte header; a shorter one (or one
  // past its buffer) is no table.
  const int32_t length = obj[2] << 8 | obj[3];
  if (length < 4 || length > room) return 27;
  return vth_ukeySet(obj + 4, length - 4);
}

int vth_scpy(const char *) { return -1; }

}  // extern "C"

// Row 8 of the runtime's handler table: the window handler's init, kill,
// open, close, receive and send, the row value 6 and the extension table.
// Interface: veq/vth.h.
#include <cstdlib>
#include <cstring>
#include <new>

#include "veq/bind_pool.h"
#include "veq/bind_tlv.h"
#include "veq/dih.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/pm_ctl.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"
#include "veq/vth_pool.h"
#include "veq/vth_twin.h"
#include "veq/vth_bcr.h"
#include "veq/vth_bm.h"
#include "veq/vth_tdeb.h"
#include "veq/vth_wh.h"

namespace {

constexpr int32_t kMinKeyBuf = 256;
constexpr int32_t kPoolMax = 40960;
constexpr uint16_t kDirItem = 0xC704;   // directory text of a request
constexpr uint16_t kKeyTable = 0xD409;  // user key table (function-key definitions)
constexpr size_t kDirMax = 82;

// A customizing number read straight from the customizing buffer; -1 when
// the item is missing or holds no number.
long customNumber(const char *key) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->customizing == nullptr) return -1;
  char text[32] = {};
  if (tlv_ritem(root->customizing, TLV_BYTES, key, sizeof text - 1, text) <= 0) return -1;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text ? v : -1;
}

// Copies item 0xD409 of the request into a new user key table; the old
// table stays when the item is missing or bad.
int loadInlineKeys(TLV_ADM *request) {
  TLV_ITEMREF *ref = request != nullptr ? tlv_sitem(request, kKeyTable, nullptr) : nullptr;
  if (ref == nullptr) return 90;
  const int32_t len = ref->item[2] << 8 | ref->item[3];
  if (len < 4) return 90;
  return vth_ukeySet(ref->value, len - 4);
}

// The directory of a request: item 0xC704, else the descriptor's own.
int directoryOf(HOI_DD *dd, char *dir, size_t room) {
  char text[256] = {};
  const int32_t n = dd->level != nullptr ? tlv_rnid(dd->level, kDirItem, sizeof text - 1, text) : -1;
  if (n > 0) {
    if (std::strlen(text) > kDirMax) return 90;
    std::strncpy(dir, text, room - 1);
    return 0;
  }
  if (dd->dirPath == nullptr) return 47;
  std::strncpy(dir, dd->dirPath, room - 1);
  return 0;
}

void *const kExt[VTH_EXTSIZE] = {
    nullptr, nullptr, nullptr, reinterpret_cast<void *>(vth_shat),
    reinterpret_cast<void *>(vth_bpat), reinterpret_cast<void *>(vth_bpcu),
    reinterpret_cast<void *>(vth_geat), nullptr, reinterpret_cast<void *>(vth_tdeb),
    reinterpret_cast<void *>(vth_ssig), nullptr,
};

}  // namespace

extern "C" {

TLV_ADM *vth_userKeys(void) { return vth_glob() != nullptr ? vth_glob()->userKeys : nullptr; }

int vth_init(HOI_DD *) {
  if (vth_inal_glob() != 0 || vth_inal_cur() != 0) return 51;
  VTH_GLOB *g = vth_glob();
  const long vt1 = customNumber("vt1");
  const int32_t size = vt1 > kMinKeyBuf ? static_cast<int32_t>(vt1 > 65536 ? 65536 : vt1) : kMinKeyBuf;
  if (g->keyBuf == nullptr) {
    g->keyBuf = new (std::nothrow) uint8_t[static_cast<size_t>(size)]();
    g->scratch = new (std::nothrow) uint8_t[256]();
    if (g->keyBuf == nullptr || g->scratch == nullptr) return 51;
    g->keyBufSize = size;
    g->keyBufLimit = size - 2;
    // The keyboard queue takes the key buffer's size.
    vth_evme_freeQueue();
  }
  const long vt2 = customNumber("vt2");
  g->poolLimit = vt2 <= 0 ? 0 : (vt2 * 1024 > kPoolMax ? kPoolMax : static_cast<int32_t>(vt2 * 1024));
  g->poolEntries = 512;
  // Blocking port operations of the transport run on the worker threads.
  dih_func(-1, reinterpret_cast<void *>(vth_twin_transport), nullptr);
  if (g->hab != 0) {
    pm_setHook(g->hab, HK_INPUT, vth_ihok);
    pm_setHook(g->hab, HK_SENDMSG, vth_shok);
  }
  const long vt10 = customNumber("vt10");
  g->cursorWidth = vt10 > 0 ? static_cast<int32_t>(vt10) : 2;
  const long vt8 = customNumber("vt8"), vt9 = customNumber("vt9");
  if (vt8 > 0 && vt9 > 0) {
    g->cellCx = static_cast<int32_t>(vt8);
    g->cellCy = static_cast<int32_t>(vt9);
  }
  // The handler's own object pool (kind 'C').
  if (g->pool == nullptr) {
    COM_POOLRQ *req = nullptr;
    if (com_pool(11, &req) != 0 || req == nullptr) return 51;
    req->kind = 'C';
    req->max = g->poolLimit;
    req->bufsize = static_cast<uint16_t>(g->poolEntries);
    if (com_pool(0, req) != 0) {
      com_pool(12, req);
      return 51;
    }
    g->pool = req;
  }
  return 0;
}

int vth_kill(HOI_DD *) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) {
    // Without a started handler the interpreter's modes may still have
    // written the user function-key table; it lives in the runtime
    // context's buffers and goes with the runtime.
    vth_ufktClose();
    return 0;
  }
  vth_twin(-1, nullptr, nullptr);
  vth_bcld(0);
  vth_bmld(0);
  vth_whcloseAll();
  while (g->head.next != &g->head) vth_clls(g->head.next);
  if (g->pool != nullptr) {
    com_pool(1, g->pool);
    com_pool(12, g->pool);
    g->pool = nullptr;
  }
  if (g->hab != 0) {
    pm_setHook(g->hab, HK_INPUT, nullptr);
    pm_setHook(g->hab, HK_SENDMSG, nullptr);
  }
  if (g->accel != 0) pm_destroyAccelTable(g->accel);
  if (g->userKeys != nullptr) tlv_close(g->userKeys);
  delete[] g->keyBuf;
  delete[] g->scratch;
  vth_fifo(5, nullptr);
  vth_keysFree();
  vth_pmex();
  vth_inal_freeCur();
  vth_inal_freeGlob();
  return 0;
}

int vth_receiv(HOI_DD *dd) {
  KOZ_PB *pb = dd != nullptr ? dd->pb : nullptr;
  if (pb == nullptr) return 0;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if (sub == 0x20000000u || sub == 0x10000000u) return 41;
  // Key reading of creator windows: the result in rc, returned for
  // 0x80000000, 0 for 0x40000000.
  if (sub == 0x80000000u || sub == 0x40000000u) {
    const int rc = vth_whacc(pb, dd->level);
    hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(rc));
    return sub == 0x80000000u ? rc : 0;
  }
  return 0;
}

int vth_send(HOI_DD *dd) {
  VTH_GLOB *g = vth_glob();
  KOZ_PB *pb = dd != nullptr ? dd->pb : nullptr;
  if (pb == nullptr || (g == nullptr && vth_inal_glob() != 0)) return 51;
  g = vth_glob();
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  char sec[HOI_SEC_SIZE + 1] = {};
  std::memcpy(sec, pb->bytes + HOI_SEC, HOI_SEC_SIZE);
  if (sub == 0x80000000u) return vth_whacc(pb, dd->level);
  if (sub == 0x400000u) {
    char name[256] = {};
    if (dd->level == nullptr || tlv_rnid(dd->level, kDirItem, sizeof name - 1, name) <= 0) return 47;
    vth_icon(name);
    return 0;
  }
  if (sub == 0x40000000u) {
    g->sendFlag = 1;
    return 0;
  }
  if (sub == 0x20000000u) {
    g->sendFlag = 0;
    return 0;
  }
  const bool fromDir = (sub & 0x400u) != 0;
  char dir[kDirMax + 2] = {};
  if (fromDir && (sub & 0x8u) == 0 && (sub & 0x7u) != 0) {
    const int rc = directoryOf(dd, dir, sizeof dir);
    if (rc != 0) return rc;
  }
  if ((sub & 0x1u) != 0) {
    // Bit 3 reloads the defaults; bit 10 reads sec from the request's
    // directory, else from the default place.
    if ((sub & 0x8u) != 0) return vth_ctget(nullptr, nullptr);
    return vth_ctget(sec, fromDir ? dir : nullptr);
  }
  if ((sub & 0x4u) != 0) {
    if ((sub & 0x8u) != 0) {
      if (g->userKeys != nullptr) tlv_close(g->userKeys);
      g->userKeys = nullptr;
    } else if (fromDir) {
      const int rc = vth_ptget(sec, dir);
      if (rc != 0) return rc;
    } else {
      const int rc = loadInlineKeys(dd->level);
      if (rc != 0) return rc;
    }
  }
  if ((sub & 0x2u) != 0) {
    if (!fromDir) {
      TLV_ITEMREF *ref = dd->level != nullptr ? tlv_sitem(dd->level, kKeyTable, nullptr) : nullptr;
      return ref != nullptr ? vth_xfkt(ref->value, (ref->item[2] << 8 | ref->item[3]) - 4, 28) : 0;
    }
    return vth_xfkt(nullptr, 0, 28);
  }
  return 99;
}

void *vth_ext(int index) {
  return index >= 0 && index < VTH_EXTSIZE ? kExt[static_cast<size_t>(index)] : nullptr;
}

}  // extern "C"

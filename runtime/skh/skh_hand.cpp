// The soft-key handler as row 7 of the runtime's handler table (veq/skh.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_fih.h"
#include "veq/bind_misc.h"
#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_pb.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/skh_set.h"
#include "veq/tlv.h"
#include "veq/vth_key.h"
#include "veq/vth_pool.h"
#include "skh_bar.h"

namespace {

constexpr int32_t kDirMost = 82;  // longest directory a send may name

struct State {
  int32_t limit = 0;            // pool limit in bytes, from "sk1"
  uint16_t counter = 0;         // numbers the bars inserted through send
  COM_POOLRQ *pool = nullptr;   // the pool of soft-key sets (object kind 'K')
  TLV_ADM *skey = nullptr;      // runtime buffers opened by init: "skey" and "@"
  TLV_ADM *at = nullptr;
};
State g_state;

std::string field(const KOZ_PB *pb, uint32_t offset, uint32_t size) {
  const auto *p = reinterpret_cast<const char *>(pb->bytes + offset);
  return std::string(p, strnlen(p, size));
}

// The directory of a send: item 0xC704 of the argument buffer, else the
// dialogue's own; 47 none, 90 over 82 bytes.
int sendDirectory(HOI_DD *dd, std::string &dir) {
  if (dd->level != nullptr) {
    std::vector<char> buf(65536);
    const int32_t n = tlv_rnid(dd->level, 0xC704, static_cast<int32_t>(buf.size()), buf.data());
    if (n > 0) {
      const auto len = static_cast<int32_t>(strnlen(buf.data(), static_cast<size_t>(n)));
      if (len > kDirMost) return 90;
      if (len > 0) {
        dir.assign(buf.data(), static_cast<size_t>(len));
        return 0;
      }
    }
  }
  if (dd->dirPath != nullptr && dd->dirPath[0] != '\0') {
    dir = dd->dirPath;
    return 0;
  }
  return 47;
}

int sendFail(KOZ_PB *pb, int rc) {
  hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(rc));
  return rc;
}


}  // namespace

int skh_sread(const char *directory, const char *name, int level, std::vector<uint8_t> &set, int32_t *flags) {
  if (flags != nullptr) *flags = 0;
  if (g_state.pool == nullptr) return 97;
  std::string dir = directory != nullptr ? directory : "";
  std::string object = name != nullptr ? name : "";
  COM_POOLRQ *rq = g_state.pool;
  rq->dir = dir.data();
  rq->name = object.data();
  rq->buf = nullptr;
  const int rc = vth_pool_readObject(3, rq);
  rq->dir = rq->name = nullptr;
  if (rc != 0) {
    if ((rc == 20 || rc == 30) && rq->status != nullptr && flags != nullptr) *flags = rq->status[1];
    return rc;
  }
  uint8_t *obj = rq->buf;
  if (obj == nullptr) return 20;
  int16_t bufSize = 0;
  fih_BufSize(&obj, &bufSize);
  const int32_t size = std::min<int32_t>(tlv_length(obj), static_cast<uint16_t>(bufSize));
  // The bar keeps its own converted copy: the pooled entry is released at
  // once and stays cached within the pool's limit.
  int result = skh_conv(obj, size, set);
  rq->buf = obj;
  com_pool(7, rq);
  if (result == 0) {
    std::vector<SKH_KEY> keys;
    result = skh_skeys(set.data(), static_cast<int32_t>(set.size()), level, keys, nullptr);
  }
  if (result != 0) set.clear();
  return result;
}

extern "C" {

int skh_init(HOI_DD *) {
  if (g_state.pool != nullptr) skh_kill(nullptr);
  g_state = State{};
  g_state.limit = skh_plimit(hoi_custom("sk1"));
  // The whole handler state starts cleared: no bar current or answering,
  // not switched, no error flags kept.
  skh_qset(0, nullptr, nullptr);
  skh_qactiv(nullptr);
  skh_qswitched(0);
  skh_qerrflags(1);
  COM_POOLRQ *req = nullptr;
  if (com_pool(11, &req) != 0 || req == nullptr) return 51;
  req->kind = 'K';
  req->max = g_state.limit;
  req->bufsize = 512;
  if (com_pool(0, req) != 0) {
    com_pool(12, req);
    return 51;
  }
  g_state.pool = req;
  // The runtime buffers of the soft keys: "skey" (texts, fields and
  // subroutine names of the sets) and "@" (toggling labels, indicators).
  if (tlv_gbid("skey", 0, 0) == nullptr) g_state.skey = tlv_openUsr("skey", 0, 2048);
  if (tlv_gbid("@", 0, 0) == nullptr) g_state.at = tlv_openUsr("@", 0, 1024);
  if (HOI_ROOT *root = hoi_cddr(); root != nullptr && root->skey == nullptr) root->skey = tlv_gbid("skey", 0, 0);
  return 0;
}

int skh_kill(HOI_DD *) {
  skh_cld(0);
  HOI_ROOT *root = hoi_cddr();
  if (g_state.skey != nullptr) {
    if (root != nullptr && root->skey == g_state.skey) root->skey = nullptr;
    tlv_close(g_state.skey);
    g_state.skey = nullptr;
  }
  if (g_state.at != nullptr) {
    tlv_close(g_state.at);
    g_state.at = nullptr;
  }
  if (g_state.pool != nullptr) {
    com_pool(1, g_state.pool);
    com_pool(12, g_state.pool);
    g_state.pool = nullptr;
  }
  return 0;
}

int skh_open(HOI_DD *) {
  skh_qset(0, nullptr, nullptr);
  skh_qactiv(nullptr);
  return 0;
}

int skh_close(HOI_DD *) { return 0; }

int skh_send(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  KOZ_PB *pb = dd->pb;
  hoi_pbput32(pb, HOI_EXT_RC, 0);
  uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if (sub == 0x80000000u) {
    skh_qset(0, nullptr, nullptr);
    skh_displ();
    return 0;
  }
  if (sub == 0x40000000u || sub == 0x20000000u) return 0;
  const bool redisplay = (sub & 0x8000u) != 0;
  sub &= ~0x8000u;
  int kind = 1;
  if ((sub & 0x01000000u) != 0) {
    if (field(pb, HOI_CF_ID, HOI_CF_ID_SIZE) == "pb") kind = 4;
    sub &= ~0x01000000u;
  }
  std::string dir;
  if (const int rc = sendDirectory(dd, dir); rc != 0) return sendFail(pb, rc);
  const std::string name = field(pb, HOI_SEC, HOI_SEC_SIZE);
  const int level = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW));
  const int formNo = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
  skh_qerrflags(1);
  if (sub == 3 || sub == 0x403) {
    SKH_BAR *bar = nullptr;
    if (const int rc = skh_qins(level, name.c_str(), dir.c_str(), &bar); rc != 0) {
      if (const int32_t flags = skh_qerrflags(1); flags != 0) hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(flags));
      return sendFail(pb, rc);
    }
    if (++g_state.counter == 0) g_state.counter = 1;  // 0 numbers no bar
    skh_qnumber(bar, g_state.counter);
    hoi_pbput16(pb, HOI_SEC_SEQ_NO, g_state.counter);
    skh_dino(bar, dd->dialNo);
    skh_qtype(bar, kind, nullptr, formNo);
  } else {
    SKH_BAR *bar = skh_qsrch(hoi_pbu16(pb, HOI_SEC_SEQ_NO));
    if (bar == nullptr) return sendFail(pb, 90);
    if (sub == 2 || sub == 0x402) {
      // The same set and level reads nothing and only makes the bar current;
      // a failed load keeps the bar's old set.
      if (const int rc = skh_qrepl(level, name.c_str(), dir.c_str(), bar); rc != 0) {
        if (const int32_t flags = skh_qerrflags(1); flags != 0)
          hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(flags));
        return sendFail(pb, rc);
      }
      skh_dino(bar, dd->dialNo);
    } else if (sub == 0x100 || sub == 0x500) {
      if (const int rc = skh_qdel(bar); rc != 0) return sendFail(pb, rc);
    } else {
      return sendFail(pb, 90);
    }
  }
  if (redisplay) skh_displ();
  if (dd->level != nullptr) tlv_wall(dd->level, 0, nullptr);  // the arguments are used up
  return 0;
}

int skh_qbar(void) { return 0; }
int skh_qfree(void) { return 0; }
int32_t skh_qlimit(void) { return g_state.limit; }

const SKH_OTAB *skh_otab(void) {
  static const SKH_OTAB table{
      {{skh_init, skh_kill, skh_open, skh_close, [](HOI_DD *) { return com_nimpl(); }, skh_send}},
      6,
      skh_kexit,
      skh_qactiv,
      skh_qempty,
      skh_qname,
      skh_qbar,
      skh_qfree,
      skh_chgd};
  return &table;
}

}  // extern "C"

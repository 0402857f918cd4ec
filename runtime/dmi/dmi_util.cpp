// Helpers of the interpreter's modules: checked walks over the items of a
// model object, the system items of "curr", the model range.
#include <cstdio>
#include <cstring>

#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/com_pool.h"
#include "veq/dmi_run.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace dmi {

int beginWork(HOI_DD *dd, DMI_FRAME *frame) {
  setRc(dd, 0);
  hoi_pbput32(dd->pb, HOI_EXT_RC, 0);
  state(dd)->stop = 1;
  const int phase = frame->phase;
  frame->phase = DMI_PH_CONT;
  frame->status = 4;
  return phase;
}

bool requestQueued() { return hoi_ddModQ_size(hoi_ddModQ_cur()) > 0 || hoi_ddModQ_size(hoi_ddModQ_para()) > 0; }

int leaveForRequest(HOI_DD *dd, DMI_FRAME *frame) {
  frame->status = 2;
  hoi_pbput16(dd->pb, HOI_EXIT_NO, 0xFCDB);
  hoi_pbput32(dd->pb, HOI_EXT_RC, 2);
  if (HOI_ROOT *root = hoi_cddr()) root->queued = 1;
  setRc(dd, 4);
  return 4;
}

bool item(uint8_t *p, const uint8_t *limit, Item *out) {
  if (p == nullptr || limit == nullptr || p + 4 > limit) return false;
  const uint32_t len = static_cast<uint32_t>(p[2] << 8 | p[3]);
  if (len < 4 || len > static_cast<uint32_t>(limit - p)) return false;
  Item it;
  it.at = p;
  it.type = static_cast<uint16_t>(p[0] << 8 | p[1]);
  it.len = len;
  it.span = (len + 1) & ~1u;
  it.end = p + len;
  uint8_t *v = p + 4;
  if ((it.type & TLV_T_FID) != 0) {
    const void *nul = std::memchr(v, 0, static_cast<size_t>(it.end - v));
    if (nul == nullptr) return false;
    it.name = reinterpret_cast<const char *>(v);
    const size_t n = static_cast<size_t>(static_cast<const uint8_t *>(nul) - v);
    v += n + 1;
    if (it.constr() && n % 2 == 0) ++v;  // a constructor's value starts even
    if (v > it.end) return false;
  }
  it.value = v;
  *out = it;
  return true;
}

bool find(uint8_t *from, const uint8_t *to, const char *name, Item *out) {
  Item it;
  for (uint8_t *p = from; p != nullptr && p < to; p += it.span) {
    if (!item(p, to, &it)) return false;
    if (it.name != nullptr && std::strcmp(it.name, name) == 0 && (it.type & 0x0700) != 0x0500) {
      *out = it;
      return true;
    }
  }
  return false;
}

DMI_FRAME *newest(DMI_STATE *st) {
  if (st == nullptr || st->frames.next == &st->frames || st->frames.next == nullptr) return nullptr;
  return reinterpret_cast<DMI_FRAME *>(st->frames.next);
}

TLV_ADM *curr() {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->curr != nullptr) return root->curr;
  return tlv_gbid("curr", 0, 0);
}

TLV_ADM *dial(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->dial != nullptr) return root->dial;
  return dd != nullptr ? dd->dial : nullptr;
}

void currText(const char *name, const char *text) {
  if (TLV_ADM *c = curr()) tlv_witem(c, TLV_TEXT, name, static_cast<int32_t>(std::strlen(text) + 1), text);
}

void currNumber(const char *name, long value) {
  char t[24];
  std::snprintf(t, sizeof t, "%+ld", value);
  if (TLV_ADM *c = curr()) tlv_witem(c, TLV_NUMBER, name, static_cast<int32_t>(std::strlen(t) + 1), t);
}

void leaveUp(HOI_DD *dd) {
  hoi_pbput16(dd->pb, HOI_CUR_ROW, static_cast<uint16_t>(hoi_pbu16(dd->pb, HOI_CUR_ROW) - 1));
  dmi_switch(dd, 1, 'V');
  state(dd)->stop = 5;
}

int endKey(HOI_DD *dd, int keyType, int keyVal, bool leaves) {
  if (keyType == 8) {
    if (!leaves) return 3;
    leaveUp(dd);
    return 0;
  }
  return keyType == 12 ? dmi_ikey(dd, keyVal) : 3;
}

void replayKeys() {
  TLV_ADM *c = curr();
  const char *keys = c != nullptr ? hoi_itext(c, "!keybuf") : nullptr;
  if (keys != nullptr && *keys != '\0') vth_keybuf(keys, 0, 0);
}

void takeClick(DMI_STATE *st) {
  int32_t row = 0, col = 0;
  vth_fifo(0, &row);
  vth_fifo(0, &col);
  st->curRow = row;
  st->curCol = col;
}

std::string fieldNames(const char *list) {
  constexpr size_t kMax = 32000;
  std::string names = list != nullptr ? list : "";
  if (names.size() > kMax) {
    const size_t cut = names.rfind(',', kMax);
    names.resize(cut == std::string::npos ? 0 : cut);
  }
  for (char &ch : names)
    if (ch == ',') ch = '\0';
  names.push_back('\0');
  names.push_back('\0');
  return names;
}

std::string dirShown(const std::string &dir) {
  const size_t dot = dir.find('.');
  if (dot != std::string::npos && dir.compare(dot, std::string::npos, ".koz") == 0) return dir.substr(0, dot);
  return dir;
}

uint8_t *modelStart(DMI_STATE *st) { return st->obj != nullptr ? st->obj + st->mStart : nullptr; }
uint8_t *modelEnd(DMI_STATE *st) { return st->obj != nullptr ? st->obj + st->mStart + st->mLen : nullptr; }

const char *objBase() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr && root->objBase != nullptr ? root->objBase : "";
}

const char *stepName(const uint8_t *itemAt) {
  if (itemAt == nullptr || (itemAt[0] & 0x08) == 0) return "";
  return reinterpret_cast<const char *>(itemAt + 4);
}

void publishStep(DMI_STATE *st) {
  if (st->cursor == nullptr || st->obj == nullptr) return;
  Item it;
  if (!item(st->cursor, modelEnd(st), &it)) return;
  currText("!stepid", it.name != nullptr ? it.name : "");
  Item c;
  const bool has = it.constr() && find(it.value, it.end, "c", &c) && (c.type & 0x0700) == 0x0700 &&
                   c.text() != nullptr;
  currText("!stepcmt", has ? c.text() : "");
}

void releaseModel(HOI_DD *dd, DMI_STATE *st) {
  if (st->obj != nullptr && dmi_global != nullptr && dmi_global->pool != nullptr) {
    dmi_global->pool->buf = st->obj;
    com_pool(7, dmi_global->pool);
  }
  st->obj = nullptr;
  st->objSize = 0;
  st->mStart = st->mLen = st->restStart = st->restLen = 0;
  st->mName = nullptr;
  st->cursor = nullptr;
  st->objName.clear();
  st->objDir.clear();
  if (dd != nullptr) {
    std::free(dd->modelDir);
    dd->modelDir = nullptr;
  }
}

void setRc(HOI_DD *dd, int value) {
  if (dd != nullptr && dd->pb != nullptr) hoi_pbput16(dd->pb, HOI_RC, static_cast<uint16_t>(value));
}

int closeForm(HOI_DD *dd, int16_t form) {
  const uint16_t mf = hoi_pbu16(dd->pb, HOI_MAIN_FUN);
  const uint32_t sf = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  const uint16_t keep = hoi_pbu16(dd->pb, HOI_FORM_NO);
  hoi_pbput16(dd->pb, HOI_FORM_NO, static_cast<uint16_t>(form));
  const int rc = hoi_func(0x8003, 0x2000, &dd->pb);
  hoi_pbput16(dd->pb, HOI_MAIN_FUN, mf);
  hoi_pbput32(dd->pb, HOI_SUB_FUN, sf);
  hoi_pbput16(dd->pb, HOI_FORM_NO, keep);
  return rc;
}

int rc(HOI_DD *dd) {
  return dd != nullptr && dd->pb != nullptr ? static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_RC)) : 0;
}

}  // namespace dmi

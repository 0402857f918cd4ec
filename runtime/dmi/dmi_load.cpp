// Reading a model object through the object pool, selecting a model inside
// it, and looking up step attributes with their references resolved.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "veq/bind_fih.h"
#include "veq/bind_gdat.h"
#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/com_pool.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"
#include "veq/vth_pool.h"

namespace {

constexpr uint16_t kModelObject = 0xB45E;
constexpr uint16_t kHeader = 0xD4FF;
constexpr int kMaxRelease = 9;

// The number value of a named text item inside [from, to); -1 when none.
long numberIn(uint8_t *from, const uint8_t *to, const char *name) {
  dmi::Item it;
  if (!dmi::find(from, to, name, &it) || it.constr() || it.text() == nullptr) return -1;
  return std::strtol(it.text(), nullptr, 10);
}

// The step attributes and the "dial" buffer of the current dialogue.
TLV_ADM *currentAttr() {
  HOI_ROOT *root = hoi_cddr();
  DMI_STATE *st = root != nullptr ? dmi::state(root->cur) : nullptr;
  return st != nullptr ? st->attr : nullptr;
}
TLV_ADM *currentDial() { return dmi::dial(hoi_cddr() != nullptr ? hoi_cddr()->cur : nullptr); }

}  // namespace

extern "C" {

int dmi_aread(int preload, HOI_DD *dd, KOZ_PB *pb, const char *name, const char *dir, void *) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || dmi_global == nullptr || dmi_global->pool == nullptr) return DMI_RC_NOMEM;
  const std::string directory = dir != nullptr ? dir : "";
  if (name != nullptr) dmi::currText("!obj", name);
  dmi::currText("!file", directory.c_str());
  dmi::currText("!dir", dmi::dirShown(directory).c_str());
  std::string object = name != nullptr ? name : (preload ? "" : st->objName);
  if (object.size() > 32) object.resize(32);
  std::string poolDir = directory;
  COM_POOLRQ *rq = dmi_global->pool;
  rq->dir = poolDir.data();
  rq->name = object.data();
  rq->buf = nullptr;
  const int rc = vth_pool_readObject(3, rq);
  rq->dir = rq->name = nullptr;
  if (rc != 0) {
    if ((rc == 20 || rc == 30) && rq->status != nullptr) hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(rq->status[1]));
    return rc;
  }
  uint8_t *obj = rq->buf;
  st->noBasDebug = rq->prot != 0 ? 1 : 0;
  int16_t bufSize = 0;
  if (obj != nullptr) fih_BufSize(&obj, &bufSize);
  const uint32_t size = std::min<uint32_t>(obj != nullptr ? tlv_length(obj) : 0, static_cast<uint16_t>(bufSize));
  if (obj != nullptr && size >= 4 && tlv_typeGet(obj) == kModelObject) {
    if (preload) {
      st->preload = obj;
      st->preloadSize = size;
    } else {
      st->obj = obj;
      st->objSize = size;
      st->objName = object;
      st->objDir = directory;
      std::free(dd->modelDir);
      dd->modelDir = strdup(directory.c_str());
    }
    dmi::setRc(dd, 0);
    return 0;
  }
  rq->buf = obj;
  com_pool(7, rq);  // released by its buffer
  if (preload) st->preload = nullptr;
  else st->obj = nullptr;
  hoi_pbput16(pb, HOI_RC, DMI_RC_BADOBJ);
  return DMI_RC_BADOBJ;
}

int dmi_emds(const uint8_t *objc, uint32_t size, int kind, const char *name, uint32_t *start, uint32_t *len, const char **nameOut) {
  auto *obj = const_cast<uint8_t *>(objc);
  dmi::Item o;
  if (obj == nullptr || !dmi::item(obj, obj + size, &o) || !o.constr()) return DMI_RC_BADOBJ;
  uint8_t *taken = nullptr;
  dmi::Item it;
  for (uint8_t *p = o.value; p < o.end; p += it.span) {
    if (!dmi::item(p, o.end, &it)) break;
    if (it.type == kHeader) {
      if (numberIn(it.value, it.end, "fr") > kMaxRelease) return DMI_RC_BADOBJ;
      continue;
    }
    if (it.type != TLV_NAMEDCONS) continue;
    if (taken != nullptr) {
      *len = static_cast<uint32_t>(p - taken);
      return 0;
    }
    dmi::Item d;
    const bool named = name == nullptr || name[0] == '\0' || std::strcmp(it.name, name) == 0;
    if (named && dmi::find(it.value, it.end, "d", &d) && d.type == static_cast<uint16_t>(TLV_NAMEDCONS + kind)) {
      taken = p;
      *start = static_cast<uint32_t>(p - obj);
      if (nameOut != nullptr) *nameOut = it.name;
    }
  }
  if (taken == nullptr) return DMI_RC_BADOBJ;
  *len = static_cast<uint32_t>(o.end - taken);
  return 0;
}

int dmi_eimod(HOI_DD *dd, const char *name, int withRest) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || st->obj == nullptr) return DMI_RC_BADOBJ;
  uint32_t start = 0, len = 0;
  const char *mName = nullptr;
  if (dmi_emds(st->obj, st->objSize, 0, name, &start, &len, &mName) != 0) return DMI_RC_BADOBJ;
  st->mStart = start;
  st->mLen = len;
  st->mName = mName;
  st->cursor = st->obj + start;
  if (withRest) {
    uint32_t rs = 0, rl = 0;
    st->restStart = st->restLen = 0;
    if (dmi_emds(st->obj, st->objSize, 15, nullptr, &rs, &rl, nullptr) == 0) {
      dmi::Item head;
      if (dmi::item(st->obj + rs, st->obj + rs + rl, &head)) {
        st->restStart = rs + head.span;
        st->restLen = rl > head.span ? rl - head.span : 0;
      }
    }
  }
  return 0;
}

const char *dmi_egpar(TLV_ADM *buf, const char *attr, int index) {
  TLV_ADM *own = buf != nullptr ? buf : currentAttr();
  const char *value = dmi_egref(own, attr, nullptr, index);
  if (value == nullptr || buf == nullptr) return value;
  const char *dot = std::strchr(value, '.');
  if (dot == nullptr) return value;
  const char *ext = dot + 1;
  if (std::strcmp(ext, "koz") == 0 || std::strcmp(ext, "ico") == 0 || std::strcmp(ext, "ICO") == 0) return value;
  uint16_t type = 0;
  return com_gdata(1, value, own, own, currentDial(), &type);
}

const char *dmi_egref(TLV_ADM *buf, const char *attr, TLV_ADM **bufOut, int) {
  if (bufOut != nullptr) *bufOut = nullptr;
  TLV_ADM *own = buf != nullptr ? buf : currentAttr();
  const char *value = hoi_itext(own, attr);
  if (value == nullptr) return nullptr;
  if (value[0] == '%') {
    const char *r = com_gfid(value, own, own, currentDial());
    if (r == nullptr || r == value || std::strcmp(r, value) == 0) return nullptr;
    value = r;
  }
  if (bufOut != nullptr) {
    if (const char *dot = std::strchr(value, '.')) {
      const std::string bufName(value, dot);
      if (TLV_ADM *b = tlv_gbid(bufName.c_str(), 0, 0)) {
        *bufOut = b;
        return dot + 1;
      }
    }
  }
  return value;
}

int dmi_ecmp(TLV_ADM *buf, const char *attr, const char *text, int index) {
  const char *value = dmi_egpar(buf, attr, index);
  if (value == nullptr || text == nullptr || value[0] != text[0]) return 1;
  return std::strcmp(value, text);
}

}  // extern "C"

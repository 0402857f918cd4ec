// The stored model set object: generated from the graph, read back into a
// new graph (older format releases brought up to date on the way) and
// checked before it is read (veq/zev.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"
#include "veq/tlv_levl.h"
#include "veq/zev.h"

using namespace zev;

namespace {

constexpr uint16_t kSet = 0xB45E, kHeader = 0xD4FF, kStep = 0xDC00;
const char *const kBasic[] = {"g", "p", "s", "q"};

// Closes a handle when the scope ends (also when a close-down is thrown).
struct Handle {
  TLV_ADM *h = nullptr;
  explicit Handle(TLV_ADM *p) : h(p) {}
  ~Handle() {
    if (h != nullptr) tlv_close(h);
  }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  TLV_ADM *release() {
    TLV_ADM *p = h;
    h = nullptr;
    return p;
  }
};

int32_t valueLength(const TLV_ITEMREF *r) {
  return int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
}

// A release text read as hexadecimal digits (1 to 9 read as themselves);
// -1 when it is no number.
long releaseOf(const std::string &v) {
  if (v.empty() || v.size() > 4) return -1;
  char *end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 16);
  return *end == '\0' ? n : -1;
}

// A decimal counter; -1 when it is no number.
long numberOf(const std::string &v) {
  if (v.empty() || v.size() > 9) return -1;
  char *end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  return *end == '\0' && n >= 0 ? n : -1;
}

[[noreturn]] void failRead() { zev_02_close_down(1); }

void putText(TLV_ADM *h, uint16_t type, const char *name, const std::string &v) {
  if (tlv_witem(h, type, name, int32_t(v.size() + 1), v.c_str()) == nullptr) failRead();
}

// The Basic items of a read step back in the native byte order and in the
// newer stored form (an SDP packet under 65,536 bytes).
void nativeBasic(TLV_ADM *attr) {
  for (const char *name : kBasic) {
    TLV_ITEMREF *r = tlv_sitem(attr, TLV_BYTES, name);
    if (r == nullptr) continue;
    const uint16_t type = tlv_typeGet(r->item);
    const int32_t len = valueLength(r);
    if (len <= 0) failRead();
    com_pcbas(r->value, uint32_t(len));
    if (len >= 4 && sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(r->value)) != 0) continue;
    std::string copy(reinterpret_cast<const char *>(r->value), size_t(len));
    SDP_ADM *h = sdp_open(nullptr, 0x4000);
    if (h == nullptr) failRead();
    int rc = com_bconv(copy.data(), uint32_t(len), h);
    const uint32_t used = sdp_bufused(h);
    if (rc == 0 && (used == 0 || used >= 65536u)) rc = 51;
    if (rc == 0 && tlv_witem(attr, type, name, int32_t(used), sdp_buffer(h)) == nullptr) rc = 51;
    sdp_close(h);
    if (rc != 0) failRead();
  }
}

// Brings the "d" of a step of an older release up to date.
void upgradeDefinition(TLV_ADM *attr, int type, long release) {
  if (type != 0 || release >= 9) return;
  TLV_ITEMREF *d = tlv_sitem(attr, TLV_BYTES, "d");
  if (d == nullptr) failRead();
  TLV_ADM *dl = tlv_low(attr, tlv_typeGet(d->item), "d", nullptr);
  if (dl == nullptr) failRead();
  std::string dd = text(dl, "dd");
  if (tlv_sitem(dl, TLV_BYTES, "dd") == nullptr) {
    tlv_lcl(dl);
    failRead();
  }
  if (dd == "no") dd = "tr";
  else if (dd == "ye") dd = "do";
  bool ok = tlv_witem(dl, TLV_TEXT, "dd", int32_t(dd.size() + 1), dd.c_str()) != nullptr;
  if (ok && release < 4) {
    if (dd == "do") ok = tlv_witem(dl, TLV_TEXT, "ex", 3, "no") != nullptr;
    else if (dd == "tr") ok = tlv_witem(dl, TLV_TEXT, "ex", 6, "fi,pr") != nullptr;
  }
  if (tlv_lcl(dl) < 0 || !ok) failRead();
}

// A comment line behind prev holding text.
DMM_STEP *addComment(DMM_STEP *prev, const std::string &t) {
  DMM_STEP *c = dmm_9b_init_step();
  c->kind = DMM_COMMENT;
  c->level = DMM_COMMENT_LEVEL;
  c->undef = 0;
  c->prev = prev;
  c->next = prev->next;
  prev->next->prev = c;
  prev->next = c;
  putText(c->attr, TLV_TEXT, "c", t);
  return c;
}

}  // namespace

extern "C" {

TLV_ADM *dmm_40_gen_obj(const char *version) {
  if (dmm_first == nullptr || dmm_hdr == nullptr) return nullptr;
  TLV_ADM *obj = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  if (obj == nullptr) return nullptr;
  TLV_ADM *set = tlv_loa(obj, kSet, nullptr, nullptr);
  bool ok = set != nullptr;
  if (ok) {
    Handle h(tlv_open(nullptr, 128, 0, nullptr, 0, nullptr));
    const std::string da = today();
    ok = h.h != nullptr && tlv_cprepl(dmm_hdr, h.h) == 0 &&
         tlv_witem(h.h, TLV_NUMBER, "da", int32_t(da.size() + 1), da.c_str()) != nullptr &&
         (version == nullptr || tlv_witem(h.h, TLV_NUMBER, "vn", 0, version) != nullptr) && tlv_opt(h.h) >= 0 &&
         tlv_cpbidb(h.h, kHeader, nullptr, set) != nullptr;
  }
  DMM_CHAIN *c = dmm_first;
  do {
    for (DMM_STEP *s = &c->head; ok;) {
      TLV_ITEMREF *d = s->attr != nullptr ? tlv_sitem(s->attr, TLV_BYTES, "d") : nullptr;
      if (d == nullptr) {
        ok = false;
        break;
      }
      TLV_ADM *dl = tlv_low(s->attr, tlv_typeGet(d->item), "d", nullptr);
      if (dl == nullptr) {
        ok = false;
        break;
      }
      tlv_dempty(dl);
      if (tlv_lcl(dl) < 0) {
        ok = false;
        break;
      }
      // The step's items are gathered in a buffer of their own and
      // appended as one constructor.
      Handle lv(tlv_open(nullptr, 256, 0, nullptr, 0, nullptr));
      ok = lv.h != nullptr && tlv_cprepl(s->attr, lv.h) == 0;
      for (const char *name : kBasic) {
        TLV_ITEMREF *r = ok ? tlv_sitem(lv.h, TLV_BYTES, name) : nullptr;
        if (r != nullptr && valueLength(r) > 0) com_pcbas(r->value, uint32_t(valueLength(r)));
      }
      DMM_STEP *n = s->next;
      while (ok && n != &c->head && n->kind == DMM_COMMENT) {
        const std::string t = text(n->attr, "c");
        ok = tlv_wapp(lv.h, TLV_TEXT, "cc", int32_t(t.size() + 1), t.c_str()) != nullptr;
        n = n->next;
      }
      const int32_t used = ok ? tlv_opt(lv.h) : -1;
      if (used < 0 || tlv_wapp(set, uint16_t(kStep + (s == &c->head ? 0 : s->level)), s->name, used,
                               used > 0 ? tlv_admBufStart(lv.h) : nullptr) == nullptr) {
        ok = false;
      }
      s = n;
      if (s == &c->head) break;
    }
    c = c->next;
  } while (ok && c != dmm_first);
  if (set != nullptr && tlv_lcl(set) < 0) ok = false;
  if (!ok) {
    tlv_close(obj);
    return nullptr;
  }
  return obj;
}

void dmm_50_unpack(void) {
  if (zev_loaded == nullptr || dmm_hdr == nullptr) failRead();
  Handle set(tlv_lor(zev_loaded, kSet, nullptr, nullptr));
  if (set.h == nullptr) failRead();
  TLV_ITEMREF *it = tlv_sstart(set.h);
  if (it == nullptr) failRead();
  long release = 0;
  long counter = 0;
  bool oldHeader = false;
  if (tlv_typeGet(it->item) == kHeader) {
    if (tlv_typeConstructor(it->item) == 0) failRead();
    Handle h(tlv_iopen(nullptr, it->item, nullptr, 0, nullptr));
    if (h.h == nullptr) failRead();
    const std::string fr = text(h.h, "fr"), vn = text(h.h, "vn"), u = text(h.h, "u");
    release = releaseOf(fr);
    const long version = numberOf(vn);
    counter = tlv_sitem(h.h, TLV_BYTES, "u") != nullptr ? numberOf(u) : 0;
    if (release < 1 || release > 9 || version < 0 || counter < 0) failRead();
    putText(dmm_hdr, TLV_NUMBER, "fr", fr);
    hdrPut("vn", version + 1);
    hdrPut("u", counter);
    it = tlv_snext(set.h);
    if (it == nullptr) failRead();
  } else {
    oldHeader = true;
  }
  long numbered = 0;
  DMM_CHAIN *chain = nullptr;
  DMM_STEP *last = nullptr;
  for (; it != nullptr; it = tlv_snext(set.h)) {
    const int level = int(tlv_typeGet(it->item)) - kStep;
    if (level < 0 || level > DMM_MAX_LEVEL || tlv_typeConstructor(it->item) == 0 || tlv_typeFid(it->item) == 0) {
      failRead();
    }
    const char *name = tlv_dataFid(it->item);
    const size_t nameLen = name != nullptr ? strnlen(name, DMM_NAME) : 0;
    if (nameLen >= DMM_NAME) failRead();
    Handle sub(tlv_iopen(nullptr, it->item, nullptr, 0, nullptr));
    if (sub.h == nullptr) failRead();
    TLV_ITEMREF *d = tlv_sitem(sub.h, TLV_BYTES, "d");
    const int type = d != nullptr && tlv_typeConstructor(d->item) != 0 ? int(tlv_typeGet(d->item)) - kStep : -1;
    if (type < 0 || type >= DMM_TYPES) failRead();
    DMM_STEP *s = nullptr;
    if (level == 0) {
      DMM_CHAIN *c = dmm_99_init_model();
      if (chain == nullptr) {
        dmm_first = c;
      } else {
        c->prev = chain;
        c->next = chain->next;
        chain->next->prev = c;
        chain->next = c;
      }
      chain = c;
      s = &c->head;
      c->kind = uint16_t(type);
      tlv_close(s->attr);
      s->attr = nullptr;
    } else {
      if (chain == nullptr) failRead();  // a step before the first head
      s = dmm_9b_init_step();
      tlv_close(s->attr);
      s->attr = nullptr;
      s->prev = last;
      s->next = last->next;
      last->next->prev = s;
      last->next = s;
    }
    s->level = uint16_t(level);
    if (nameLen > 0) std::memcpy(s->name, name, nameLen);
    s->kind = dmm_types[type].kind;
    s->attr = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    if (s->attr == nullptr || tlv_mvbidb(sub.h, s->attr) != 0) failRead();
    if (oldHeader) {
      // An object of the oldest form: "fr" and "vn" in the first step's "d".
      oldHeader = false;
      TLV_ADM *dl = tlv_low(s->attr, uint16_t(kStep + type), "d", nullptr);
      if (dl == nullptr) failRead();
      const std::string fr = text(dl, "fr"), vn = text(dl, "vn");
      release = releaseOf(fr);
      const long version = numberOf(vn);
      tlv_ditem(dl, TLV_BYTES, "fr");
      tlv_ditem(dl, TLV_BYTES, "vn");
      if (tlv_lcl(dl) < 0 || release < 1 || release > 9 || version < 0) failRead();
      putText(dmm_hdr, TLV_NUMBER, "fr", fr);
      hdrPut("vn", version + 1);
      hdrPut("u", 0);
    }
    nativeBasic(s->attr);
    upgradeDefinition(s->attr, type, release);
    s->undef = 0;
    if (release == 1) {
      ++numbered;
      char buf[24];
      std::snprintf(buf, sizeof buf, "%ld", numbered);
      if (tlv_witem(s->attr, TLV_NUMBER, "u", 0, buf) == nullptr) failRead();
    }
    last = s;
    for (TLV_ITEMREF *cc = tlv_sitem(s->attr, TLV_BYTES, "cc"); cc != nullptr;
         cc = tlv_sitem(s->attr, TLV_BYTES, "cc")) {
      const int32_t len = valueLength(cc);
      const char *v = reinterpret_cast<const char *>(cc->value);
      const std::string t = len > 0 ? std::string(v, strnlen(v, size_t(len))) : std::string();
      const uint16_t ccType = tlv_typeGet(cc->item);
      if (tlv_ditem(s->attr, ccType, "cc") != 0) failRead();
      last = addComment(last, t);
    }
    if (tlv_opt(s->attr) < 0) failRead();
  }
  if (chain == nullptr) failRead();
  if (numbered > 0) hdrPut("u", numbered);
  tlv_close(set.release());
  dmm_curr = dmm_first;
  dmm_curr->current = &dmm_curr->head;
  TLV_ADM *loaded = zev_loaded;
  zev_loaded = nullptr;
  if (tlv_close(loaded) != 0) failRead();
}

int dmm_51_valid_obj_format(const uint8_t *top, int *valid) {
  if (valid == nullptr) return 1;
  *valid = 0;
  if (top == nullptr) return 1;
  const uint16_t len = uint16_t(top[2] << 8 | top[3]);
  if (len < 8 || tlv_typeConstructor(reinterpret_cast<const TLV_ITEM *>(top)) == 0) return 1;
  // A private copy: the handle may rearrange what it opens.
  std::string copy(reinterpret_cast<const char *>(top), len);
  Handle h(tlv_iopen(nullptr, reinterpret_cast<TLV_ITEM *>(copy.data()), nullptr, 0, nullptr));
  if (h.h == nullptr) return 1;
  TLV_ITEMREF *first = tlv_sstart(h.h);
  if (first == nullptr || tlv_typeConstructor(first->item) == 0) return 1;
  Handle f(tlv_iopen(nullptr, first->item, nullptr, 0, nullptr));
  if (f.h == nullptr) return 1;
  std::string fr;
  bool has = false;
  if (tlv_typeGet(first->item) == kHeader) {
    has = tlv_sitem(f.h, TLV_BYTES, "fr") != nullptr;
    fr = text(f.h, "fr");
  } else {
    TLV_ITEMREF *d = tlv_sitem(f.h, TLV_BYTES, "d");
    if (d == nullptr || tlv_typeConstructor(d->item) == 0) return 1;
    Handle dh(tlv_iopen(nullptr, d->item, nullptr, 0, nullptr));
    if (dh.h == nullptr) return 1;
    has = tlv_sitem(dh.h, TLV_BYTES, "fr") != nullptr;
    fr = text(dh.h, "fr");
  }
  const long n = releaseOf(fr);
  *valid = has && n >= 0 && n <= 9 ? 1 : 0;
  return 0;
}

}  // extern "C"

// The runtime double of the creator tests (cre_double.h).
#include "cre_double.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_serv.h"
#include "veq/tlv_levl.h"

namespace cre {

namespace {

Double *g_current = nullptr;

uint16_t u16(const KOZ_PB *pb, uint32_t off) { return hoi_pbu16(pb, off); }

std::string field(const KOZ_PB *pb, uint32_t off, size_t room) {
  return std::string(reinterpret_cast<const char *>(pb->bytes + off), strnlen(reinterpret_cast<const char *>(pb->bytes + off), room));
}

// The named items of list 0xD401 of the block.
std::map<std::string, std::string> itemsOf(KOZ_PB *pb, std::map<std::string, std::string> *blobs = nullptr) {
  std::map<std::string, std::string> out;
  KOZ_PB *p = pb;
  TLV_ADM *level = hoi_bopen(&p);
  if (level == nullptr) return out;
  TLV_ADM *fs = tlv_lor(level, 0xD401, nullptr, nullptr);
  if (fs == nullptr) return out;
  for (TLV_ITEMREF *r = tlv_sstart(fs); r != nullptr; r = tlv_snext(fs)) {
    const char *name = tlv_dataFid(r->item);
    const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
    if (name == nullptr || len < 0) continue;
    if (blobs != nullptr && tlv_typeGet(r->item) == TLV_BYTES) {
      (*blobs)[name] = std::string(reinterpret_cast<const char *>(r->value), size_t(len));
      continue;
    }
    out[name] = std::string(reinterpret_cast<const char *>(r->value), strnlen(reinterpret_cast<const char *>(r->value), size_t(len)));
  }
  tlv_close(fs);
  return out;
}

// A text item of the block, or "".
std::string textItem(KOZ_PB *pb, uint16_t type) {
  void *data = nullptr;
  int len = 0;
  KOZ_PB *p = pb;
  if (hoi_sr(20, 0, &p, &data, int(type), &len) != 0 || data == nullptr || len <= 0) return {};
  return std::string(static_cast<const char *>(data), size_t(len));
}

// Writes the buffer's items as list 0xD401 into the block.
int putItems(KOZ_PB *pb, const std::map<std::string, std::string> &items,
             const std::map<std::string, std::string> &blobs = {}) {
  TLV_ADM *t = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (t == nullptr) return 51;
  TLV_ADM *lv = tlv_loa(t, 0xD401, nullptr, nullptr);
  int rc = lv == nullptr ? 51 : 0;
  for (const auto &[name, value] : items) {
    if (rc == 0 && tlv_witem(lv, TLV_TEXT, name.c_str(), int32_t(value.size() + 1), value.c_str()) == nullptr) rc = 51;
  }
  for (const auto &[name, value] : blobs) {
    if (rc == 0 && tlv_witem(lv, TLV_BYTES, name.c_str(), int32_t(value.size()), value.data()) == nullptr) rc = 51;
  }
  if (lv != nullptr && tlv_lcl(lv) < 0) rc = 51;
  if (rc == 0) {
    TLV_ITEMREF *ref = tlv_sitem(t, 0xD401, nullptr);
    KOZ_PB *p = pb;
    rc = ref == nullptr ? 51 : hoi_sr(3, 0xC0, &p, ref->item, 0xD401, 0);
  }
  tlv_close(t);
  return rc;
}

intptr_t procInst(int code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
                  intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10) {
  Double *d = g_current;
  switch (code) {
    case 1:
      if (d == nullptr) return 97;
      return d->dispatch(uint16_t(a1 & 0xFFFF), uint32_t(a2), reinterpret_cast<KOZ_PB **>(a3));
    case 2:
      return hoi_sr(int(a1 & 0xFFFF), int(a2), reinterpret_cast<KOZ_PB **>(a3), a4, a5, a6, a7, a8, a9, a10);
    case 3: return reinterpret_cast<intptr_t>(hoi_bopen(reinterpret_cast<KOZ_PB **>(a1)));
    case 4: return 0;
    case 5: return reinterpret_cast<intptr_t>(std::malloc(size_t(a1)));
    case 6: return reinterpret_cast<intptr_t>(std::realloc(reinterpret_cast<void *>(a1), size_t(a2)));
    case 7: std::free(reinterpret_cast<void *>(a1)); return 0;
    case 8: {
      const char *name = reinterpret_cast<const char *>(a1);
      if (d != nullptr && name != nullptr) {
        auto it = d->env.find(name);
        if (it != d->env.end()) return reinterpret_cast<intptr_t>(it->second.c_str());
      }
      return reinterpret_cast<intptr_t>(name != nullptr ? std::getenv(name) : nullptr);
    }
    case 9:
      if (d != nullptr && a1 != 0 && a2 != 0) d->env[reinterpret_cast<const char *>(a1)] = reinterpret_cast<const char *>(a2);
      return 0;
    default: return 99;
  }
}

}  // namespace

Double::Double() {
  comOpenDll();
  g_current = this;
  window = [this](KOZ_PB *pb, bool receive) { return defaultWindow(pb, receive); };
}

Double::~Double() {
  if (g_current == this) g_current = nullptr;
}

HOI_PROCINST Double::callback() { return procInst; }
Double *Double::current() { return g_current; }

std::vector<Request> Double::of(uint16_t mainFun, uint32_t subFun) const {
  std::vector<Request> out;
  for (const Request &r : requests) {
    if (r.mainFun == mainFun && (subFun == ~0u || r.subFun == subFun)) out.push_back(r);
  }
  return out;
}

std::vector<Request> Double::windowRequests(int code) const {
  std::vector<Request> out;
  for (const Request &r : requests) {
    if ((r.mainFun == 0x4005 || r.mainFun == 0x4004) && r.subFun == 0x80000000u && r.rcIn == code) out.push_back(r);
  }
  return out;
}

int Double::nextKey(KOZ_PB *pb, bool windowKey) {
  Key k;
  if (!keys.empty()) {
    k = keys.front();
    keys.pop_front();
  } else {
    ++defaultKeys;
  }
  int rc = k.rc;
  if (windowKey && k.type == 0) {
    rc = k.value;  // a character comes as its code
    pb->bytes[HOI_KEY_TYPE] = 0;
    pb->bytes[HOI_KEY_VAL] = 0;
  } else {
    pb->bytes[HOI_KEY_TYPE] = uint8_t(k.type);
    pb->bytes[HOI_KEY_VAL] = uint8_t(k.value);
  }
  hoi_pbput32(pb, HOI_EXT_RC, uint32_t(k.extRc));
  hoi_pbput16(pb, HOI_CUR_ROW, uint16_t(k.row));
  hoi_pbput16(pb, HOI_CUR_COL, uint16_t(k.col));
  hoi_pbput16(pb, HOI_EXIT_NO, uint16_t(k.exitNo));
  return rc;
}

int Double::defaultWindow(KOZ_PB *pb, bool receive) {
  const int code = int16_t(hoi_pbu16(pb, HOI_RC));
  if (receive) {
    const int rc = nextKey(pb, true);
    hoi_pbput16(pb, HOI_RC, uint16_t(rc));
    return rc;
  }
  if (code == 11 || code == 21) {
    hoi_pbput32(pb, HOI_EXT_RC, uint32_t(nextId_++));
    return code;  // open leaves rc as it was
  }
  hoi_pbput16(pb, HOI_RC, 0);
  return 0;
}

intptr_t Double::dispatch(uint16_t mainFun, uint32_t subFun, KOZ_PB **pbp) {
  if (pbp == nullptr || *pbp == nullptr) return 90;
  KOZ_PB *pb = *pbp;
  hoi_pbput16(pb, HOI_MAIN_FUN, mainFun);
  hoi_pbput32(pb, HOI_SUB_FUN, subFun);
  Request r;
  r.mainFun = mainFun;
  r.subFun = subFun;
  r.rcIn = int16_t(u16(pb, HOI_RC));
  r.sec = field(pb, HOI_SEC, HOI_SEC_SIZE);
  r.cfId = field(pb, HOI_CF_ID, HOI_CF_ID_SIZE);
  r.row = int16_t(u16(pb, HOI_CUR_ROW));
  r.col = int16_t(u16(pb, HOI_CUR_COL));
  r.len = int16_t(u16(pb, HOI_SEC_LEN));
  r.width = int16_t(u16(pb, HOI_SEC_WIDTH));
  r.mlen = int16_t(u16(pb, HOI_SEC_MLEN));
  r.exitNo = int16_t(u16(pb, HOI_EXIT_NO));
  r.id = int32_t(hoi_pbu32(pb, HOI_ZDL_TASK_ID));
  r.seq = u16(pb, HOI_SEC_SEQ_NO);
  std::memcpy(&r.attr, pb->bytes + HOI_ZDL_TASK_ID + 4, 4);
  for (uint16_t t : {uint16_t(0xC715), uint16_t(0xC407), uint16_t(0xC706), uint16_t(0xC714), uint16_t(0xC704)}) {
    if (r.text.empty()) r.text = textItem(pb, t);
  }
  if (mainFun == 0x805 || mainFun == 0x4805 || mainFun == 5) r.items = itemsOf(pb, &r.blobs);
  // Reading the items went through the service routine, which leaves its
  // own function, flags and result in the block: the request's come back.
  hoi_pbput16(pb, HOI_MAIN_FUN, mainFun);
  hoi_pbput32(pb, HOI_SUB_FUN, subFun);
  hoi_pbput16(pb, HOI_RC, uint16_t(r.rcIn));
  int rc = 0;
  auto f = fail.find(mainFun);
  const int hooked = hook ? hook(mainFun, subFun, pb) : -1;
  if (hooked >= 0) {
    rc = hooked;
  } else if (f != fail.end()) {
    rc = f->second;
  } else if ((mainFun == 0x4005 || mainFun == 0x4004) && subFun == 0x80000000u) {
    // The window handler stores its own answer in the block.
    rc = window(pb, mainFun == 0x4004);
    r.rc = rc;
    requests.push_back(r);
    return rc;
  } else {
    // A dialogue model runs: what it leaves in the buffers.
    if (mainFun == 0x400A && model) model(*this);
    switch (mainFun) {
      case 0x805:
      case 0x4805: {
        const std::string name = mainFun == 0x805 ? "dial" : r.cfId;
        auto &buf = buffers[name];
        for (const auto &[k, v] : r.items) buf[k] = v;
        for (const auto &[k, v] : r.blobs) blobs[name][k] = v;
        // Sub-function 0x100: the buffer is emptied first.
        if ((subFun & 0x100) != 0 && r.items.empty() && r.blobs.empty()) {
          buf.clear();
          blobs[name].clear();
        }
        break;
      }
      case 0x804:
      case 0x4804: {
        const std::string bufName = mainFun == 0x804 ? "dial" : r.cfId;
        auto it = buffers.find(bufName);
        if (it == buffers.end() && blobs.count(bufName) != 0) it = buffers.emplace(bufName, std::map<std::string, std::string>{}).first;
        const std::map<std::string, std::string> noBlobs;
        const auto &bl = blobs.count(bufName) != 0 ? blobs[bufName] : noBlobs;
        const std::string names = textItem(pb, 0xC402);
        if ((subFun & 1) != 0 && names.empty()) {
          rc = 90;  // a read by name needs the field list, as the runtime's buffer handler says
        } else if (it == buffers.end()) {
          rc = 11;
        } else {
          KOZ_PB *p = pb;
          hoi_sr(9, 0x10, &p);
          rc = putItems(pb, it->second, bl);
          // As the runtime's buffer read: 12 when a listed name is missing.
          for (size_t at = 0; rc == 0 && at < names.size();) {
            const size_t end = std::min(names.find('\0', at), names.size());
            const std::string one = names.substr(at, end - at);
            if (end > at && it->second.count(one) == 0 && bl.count(one) == 0) rc = 12;
            at = end + 1;
          }
        }
        break;
      }
      case 4:
        if ((subFun == 0x4000 || subFun == 0x4001) && !custom_.empty()) {
          KOZ_PB *p = pb;
          hoi_sr(9, 0x10, &p);
          rc = putItems(pb, customs[custom_]);
          custom_.clear();
        } else if (subFun == 0x1001 || subFun == 0x4001) {
          // The section's fields are read (0x4001: copied into the block
          // without input).
          KOZ_PB *p = pb;
          hoi_sr(9, 0x10, &p);
          rc = putItems(pb, buffers["section"]);
        } else if (subFun != 0x4001 && subFun != 2 && subFun != 0x4800) {
          // A waiting receive: the user's input, then the key that ends it
          // (0x4001 fills the section and 0x4800 takes it in without waiting).
          for (const auto &[k, v] : sectionInput) buffers["section"][k] = v;
          rc = nextKey(pb, false);
          if (rc == 4) {
            // A field exit: the fields (with "!FID") travel with the answer.
            KOZ_PB *p = pb;
            hoi_sr(9, 0x10, &p);
            putItems(pb, buffers["section"]);
          }
        }
        break;
      case 5:
        // 0x4001 erases every field of the section.
        if (subFun == 0x4001) buffers["section"].clear();
        if (subFun == 0x1000) {
          for (const auto &[k, v] : r.items) buffers["section"][k] = v;
        }
        break;
      case 0x1004:
        // A message waits: without a scripted key it is answered "no".
        if (keys.empty()) keys.push_back(Key{8, 7});
        rc = nextKey(pb, false);
        break;
      case 0x404:
        // Input on a ruler section.
        rc = nextKey(pb, false);
        break;
      case 0x204:
        rc = nextKey(pb, false);
        if (!choices.empty()) {
          std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
          std::memcpy(pb->bytes + HOI_CF_ID, choices.front().data(), std::min<size_t>(choices.front().size(), HOI_CF_ID_SIZE - 1));
          choices.pop_front();
        }
        break;
      case 0x4007:
        if (subFun == 0x40000001u) {
          if (customs.count(r.sec) == 0) rc = 20;  // no such object in the creator file
          else custom_ = r.sec;
        }
        pb->bytes[HOI_SEC_PLACE] = 0;
        if ((subFun & 0x800) == 0 && subFun != 0x2803) {
          hoi_pbput16(pb, HOI_SEC_SEQ_NO, ++seq_);
          r.seq = seq_;
        }
        break;
      case 0x3805:
        if (subFun == 3) hoi_pbput16(pb, HOI_SEC_SEQ_NO, ++seq_);
        break;
      default: break;
    }
  }
  hoi_pbput16(pb, HOI_RC, uint16_t(rc));
  r.rc = rc;
  requests.push_back(r);
  return rc;
}

}  // namespace cre

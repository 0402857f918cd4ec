// veq_pack, veq_return, veq_reply_msg, kozu_ubclose: results and the reply
// of the current request.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ups_int.h"
#include "veq/bind.h"
#include "veq/tlv_levl.h"

namespace veq::ups {
namespace {

constexpr uint16_t kStat = 0xD402;
constexpr uint16_t kRetd = 0xD403;
constexpr uint16_t kNamed = 0xD404;
constexpr std::size_t kNameMax = 59;

bool write(TLV_ADM *h, bool replace, uint16_t type, const char *name, int32_t len, const void *value) {
  return (replace ? tlv_witem(h, type, name, len, value) : tlv_wapp(h, type, name, len, value)) != nullptr;
}

// Items of a TLV image (0xB456) written one by one; 0, 51, or 90 for no image.
int writeImage(TLV_ADM *target, bool replace, const void *data) {
  const auto *img = static_cast<const uint8_t *>(data);
  if (!img || img[0] != 0xB4 || img[1] != 0x56) return 90;
  TLV_ADM *src = tlviopen(comGetDllHandle(), nullptr, const_cast<uint8_t *>(img), nullptr, 0, nullptr);
  if (!src) {
    // An image of only its header holds nothing.
    return (img[2] << 8 | img[3]) == 4 ? 0 : 90;
  }
  int rc = 0;
  for (TLV_ITEMREF *ref = tlv_sstart(src); ref; ref = tlv_snext(src)) {
    if (!(replace ? tlv_cpcur(src, target) : tlv_cpacur(src, target))) {
      rc = 51;
      break;
    }
  }
  tlv_close(src);
  return rc;
}

}  // namespace

void kozu_ubclose() {
  if (!cur) return;
  if (cur->resSub) tlv_lcl(cur->resSub);
  if (cur->resLevel) tlv_lcl(cur->resLevel);
  cur->resSub = nullptr;
  cur->resLevel = nullptr;
  cur->resTag = 0;
  cur->resName.clear();
}

}  // namespace veq::ups

using namespace veq::ups;

extern "C" {

int veq_pack(int flags, int type, const void *data, const char *item, const char *bufname) {
  if (!cur || !cur->cb) return 90;
  if (cur->replied) return 97;
  uint16_t tag = kRetd;
  std::string name;
  if (flags & UPS_P_STAT) {
    tag = kStat;
  } else if ((flags & UPS_P_NAMED) && bufname) {
    if (std::strcmp(bufname, "retd") == 0) {
      flags &= ~UPS_P_NAMED;
    } else if (std::strcmp(bufname, "stat") == 0) {
      tag = kStat;
      flags = (flags & ~UPS_P_NAMED) | UPS_P_STAT;
    } else {
      tag = kNamed;
      name.assign(bufname, strnlen(bufname, kNameMax));
    }
  }
  if (tag != kNamed) flags &= ~UPS_P_NAMED;
  if (cur->resTag && (cur->resTag != tag || (tag == kNamed && cur->resName != name))) kozu_ubclose();
  if (!cur->resTag) {
    COM_DLL *ctx = comGetDllHandle();
    cur->resLevel = tlvlow(ctx, cur->cb->bid, tag, nullptr, nullptr);
    if (!cur->resLevel) return 51;
    if (tag == kNamed) {
      cur->resSub = tlvlow(ctx, cur->resLevel, TLV_NAMEDCONS, name.c_str(), nullptr);
      if (!cur->resSub) {
        kozu_ubclose();
        return 51;
      }
    }
    cur->resTag = tag;
    cur->resName = name;
  }
  TLV_ADM *target = cur->resSub ? cur->resSub : cur->resLevel;
  if (flags & UPS_P_CLEAR) tlv_dall(target);
  const bool replace = flags & UPS_P_REPLACE;
  switch (type) {
    case UPS_T_ENV: {
      for (char *const *v = static_cast<char *const *>(data); v && *v; ++v) {
        const char *eq = std::strchr(*v, '=');
        if (!eq) continue;
        const std::string key(*v, static_cast<std::size_t>(eq - *v));
        if (!write(target, replace, TLV_TEXT, key.c_str(), 0, eq + 1)) return 51;
      }
      return 0;
    }
    case UPS_T_TLV:
      return writeImage(target, replace, data);
    case UPS_T_TEXT:
      if (!item || !*item) return 90;
      return write(target, replace, TLV_TEXT, item, 0, data ? data : "") ? 0 : 51;
    default:
      return 90;
  }
}

int veq_return(int result) {
  if (!cur || !cur->cb || cur->replied) return 0;
  kozu_ubclose();
  // -32768 has no 16-bit absolute value: it goes out as 32767.
  const int sr = std::abs(static_cast<int>(static_cast<int16_t>(result)));
  cur->pb.sr = static_cast<int16_t>(sr > 32767 ? 32767 : sr);
  kozu_pcppb(&cur->pb, cur->cb->bid);
  wlogf("  Response to %d from [%d]. !retc=%d", client.pid, server.id, cur->pb.sr);
  const int rc = dih_reply(cur->cb);
  cur->replied = true;
  return rc;
}

TLV_ADM *veq_reply_msg(void) {
  if (!cur || !cur->cb || cur->replied) return nullptr;
  kozu_ubclose();
  return cur->cb->bid;
}

}  // extern "C"

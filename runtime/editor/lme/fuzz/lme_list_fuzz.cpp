// List texts and entry items from random bytes: the first bytes choose the
// sub-functions and whether the typed text is kept; the rest is sent as list
// text or as the items of a constructor 0xD410 into a list section outside
// any form, then typed into (type-ahead, backspace), selected and handed
// back. The codes are the operations' own; nothing may read or write past a
// buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/lme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static KOZ_PB *pb = [] {
    comOpenDll();
    KOZ_PB *p = nullptr;
    hoi_pball(&p, 0);
    lme_init();
    return p;
  }();
  static TLV_ADM *db = tlv_open(nullptr, 65000, 0, nullptr, 0, nullptr);
  if (pb == nullptr || db == nullptr || size < 6 || size > 60000) return 0;
  if ((data[0] & 1) != 0) setenv("VEQ_BETTERLIST", "1", 1);
  else unsetenv("VEQ_BETTERLIST");
  static const uint32_t kSends[] = {1, 4, 0x08000001u, 0x08000004u, 0x10000004u, 0x20000001u, 0x40000004u, 0x70000004u};
  const uint32_t send = kSends[data[1] % 8];
  const uint32_t recv = data[2] & 0x0F;
  const size_t split = 6 + (size - 6) * data[3] / 256;
  SSM_SD sd{};
  hoi_pbput32(pb, HOI_SUB_FUN, 0x80000000u);
  if (lme_newsec(pb, nullptr, &sd, nullptr) != 0) return 0;
  tlv_wall(db, 0, nullptr);
  const std::string body(reinterpret_cast<const char *>(data + 6), split - 6);
  if ((send & 0x08000000u) != 0) {
    tlv_wnid(db, 0xC726, static_cast<int32_t>(std::strlen(body.c_str()) + 1), body.c_str());
  } else {
    std::string item("\xD4\x10", 2);
    const size_t len = 4 + body.size();
    item += static_cast<char>(len >> 8);
    item += static_cast<char>(len);
    item += body;
    if (item.size() % 2 != 0) item += '\0';
    tlv_wall(db, static_cast<int32_t>(item.size()), item.data());
  }
  hoi_pbput32(pb, HOI_SUB_FUN, send);
  lme_send(pb, db, &sd, nullptr);
  int16_t lay[LME_LAY_SIZE];
  lme_cmpsiz(lay);
  lme_dnwind(lay);
  hoi_pbput32(pb, HOI_SUB_FUN, recv);
  lme_cur->sect = &sd;
  lme_cur->pb = pb;
  lme_cur->data = db;
  lme_rinit();
  for (size_t i = split; i < size; ++i) {
    const uint8_t k = data[i];
    if (k == 8) lme_bsp();
    else if (k == 1) lme_select(1);
    else if (k == 2) lme_slall();
    else if (k >= 32) lme_nchar(k);
  }
  lme_select(data[4] % 3 == 0 ? 2 : 1);
  hoi_pbput32(pb, HOI_SUB_FUN, recv | (data[5] & 1 ? 0x08000000u : 0));
  lme_remem();
  lme_delete(&sd);
  return 0;
}

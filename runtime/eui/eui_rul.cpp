// Text-variable definitions and the ruler attribute view of the ruler and
// text-variable commands (veq/eui.h).
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/tlv_levl.h"

extern "C" {

int eui_tvdef(HOI_DD *dd, KOZ_PB *caller, int letter, char *outName, int change) {
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  const std::string title = hoi_custom(change ? "eu45" : "eu44");
  int rc = eui_dlg(title.c_str(), "TVDEF", &pb, &mode);
  auto finish = [&](int result) {
    if (caller != nullptr) hoi_pbput32(caller, HOI_RC, static_cast<uint32_t>(result));
    return result;
  };
  if (rc != 0) return finish(rc);
  hoi_func(5, 0x2004008, &pb);
  std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  std::memcpy(pb->bytes + HOI_CF_ID, "tvname", 6);
  int readMode = 2;
  for (;;) {
    rc = eui_receiv(pb, readMode, nullptr);
    if (caller != nullptr) {
      caller->bytes[HOI_KEY_TYPE] = pb->bytes[HOI_KEY_TYPE];
      caller->bytes[HOI_KEY_VAL] = pb->bytes[HOI_KEY_VAL];
    }
    if (rc == 0) break;
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
    if (kt == 8 && kv == 9) {
      readMode = 1;
      continue;
    }
    eui_cld(dd, &pb, letter, mode);
    return finish(kt == 3 && kv == 24 ? 0 : rc);
  }
  char name[33] = {}, pic[256] = {};
  KOZ_PB *p = pb;
  const int got = hoi_sr(8, 0, &p, "tvname\0pic\0", nullptr, name, 2, 32, pic, 2, 255, nullptr);
  int result = 0;
  if (got == 95 || got == 11) {
    result = 51;  // no list handed out
  } else if (name[0] != '\0') {
    if (outName != nullptr) std::strcpy(outName, name);
    HOI_ROOT *root = hoi_cddr();
    if (pic[0] != '\0' && root != nullptr && root->form != nullptr) {
      for (int i = 0; i < 8 && tlv_ditem(root->form, TLV_NAMEDCONS, name) == 0; ++i) {
      }
      if (TLV_ADM *var = tlv_loa(root->form, TLV_NAMEDCONS, name, nullptr)) {
        tlv_witem(var, 0xCC00, "pic", static_cast<int32_t>(std::strlen(pic) + 1), pic);
        tlv_lcl(var);
      }
    }
  }
  eui_cld(dd, &pb, letter, mode);
  return finish(result);
}

}  // extern "C"

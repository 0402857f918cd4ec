// Set-up of a runtime for evaluating expressions (bas_env.h).
#include "bas_env.h"

#include <initializer_list>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bas_ip.h"
#include "veq/bind_rtb.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/stk_veq.h"

bool BasEnv::open(const char *ba1, const char *ba2) {
  if (comOpenDll() == nullptr) return false;
  if (hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) {
    close();
    return false;
  }
  customizing = tlv_openUsr("customizing", 0, 512);
  curr = tlv_openUsr("curr", 0, 1024);
  dial = tlv_openUsr("dial", 0, 1024);
  sect = tlv_openUsr("sect", 0, 1024);
  local = tlv_openUsr("local", 0, 1024);
  if (customizing == nullptr || curr == nullptr || dial == nullptr || sect == nullptr || local == nullptr ||
      stk_veq_pushBufferSet(nullptr, dial, sect, local, sect) != 1) {
    close();
    return false;
  }
  hoi_cddr()->customizing = customizing;
  if (ba1 != nullptr) tlv_witem(customizing, TLV_TEXT, "ba1", 0, ba1);
  if (ba2 != nullptr) tlv_witem(customizing, TLV_TEXT, "ba2", 0, ba2);
  hoi_rtbridge(&bridge);
  comSetRtBridge(&bridge);
  if (bas_init() != 0 || bs_all() == nullptr) {
    close();
    return false;
  }
  state.dial = dial;
  state.sect = sect;
  state.step = local;
  return true;
}

void BasEnv::close() {
  bas_kill();
  comSetRtBridge(nullptr);
  if (HOI_ROOT *root = hoi_cddr()) root->customizing = nullptr;
  while (stk_veq_pop(nullptr) != 0) {
  }
  for (TLV_ADM **h : {&customizing, &curr, &dial, &sect, &local}) {
    if (*h != nullptr) tlv_close(*h);
    *h = nullptr;
  }
  hoi_ddend();
  if (pb != nullptr) hoi_pbfree(&pb);
  comCloseDll();
}

void BasEnv::custom(const char *key, const char *value) {
  if (value != nullptr)
    tlv_witem(customizing, TLV_TEXT, key, 0, value);
  else
    tlv_ditem(customizing, TLV_BYTES, key);
  bas_xpinit();
  bs_all();
}

void BasEnv::block(BasicParamBlock &pb, uint8_t *keyType, uint8_t *keyValue, const uint8_t *code,
                   size_t len) const {
  pb = BasicParamBlock{};
  pb.dial = dial;
  pb.sect = sect;
  pb.step = local;
  *keyType = *keyValue = 0;
  pb.keyType = keyType;
  pb.keyValue = keyValue;
  pb.codeStart = code;
  pb.codeEnd = code != nullptr ? code + len : nullptr;
}

int BasEnv::eval(const uint8_t *code, size_t len) {
  state.kind = BAS_KIND_EVAL;
  state.cursor = code;
  state.end = code + len;
  return bas_expr(&state);
}

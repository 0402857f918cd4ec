// Readers of a dialogue descriptor and of the root record for the binding
// library's runtime bridge, and the filling of the whole bridge.
// Interface: veq/hoi_ddrtb.h.
#include "veq/hoi_ddrtb.h"
#include "veq/slh.h"
#include "veq/ssm.h"

#include "veq/bas_ip.h"
#include "veq/hoi_dd.h"
#include "veq/stk_veq.h"

namespace {

HOI_DD *ddrtbAsDd(void *dd) { return static_cast<HOI_DD *>(dd); }

KOZ_PB *blockOf(void *dd) { return dd != nullptr ? ddrtbAsDd(dd)->pb : nullptr; }

TLV_ADM *dataLevel(void *dd) { return dd != nullptr ? ddrtbAsDd(dd)->level : nullptr; }

const char *dirPath(void *dd) { return dd != nullptr ? ddrtbAsDd(dd)->dirPath : nullptr; }

const char *sec(void *dd) {
  KOZ_PB *pb = blockOf(dd);
  return pb != nullptr ? reinterpret_cast<const char *>(pb->bytes + HOI_SEC) : nullptr;
}

uint16_t secType(void *dd) {
  KOZ_PB *pb = blockOf(dd);
  return pb != nullptr ? hoi_pbu16(pb, HOI_SEC_TYPE) : 0;
}

uint32_t subFun(void *dd) {
  KOZ_PB *pb = blockOf(dd);
  return pb != nullptr ? hoi_pbu32(pb, HOI_SUB_FUN) : 0;
}

void setExtRc(void *dd, int32_t rc) {
  if (KOZ_PB *pb = blockOf(dd)) hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(rc));
}

HOI_DD *current() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->cur : nullptr;
}

// The exception stack is the current dialogue's.
void **exceptStackCell() {
  HOI_DD *dd = current();
  return dd != nullptr ? &dd->excStack : nullptr;
}

const char *programFile() { return hoi_ddge_programDir(current()); }

}  // namespace

extern "C" {

void hoi_ddrtb(COM_RTBRIDGE *bridge) {
  if (bridge == nullptr) return;
  bridge->ddDataLevel = dataLevel;
  bridge->ddDirPath = dirPath;
  bridge->pbSec = sec;
  bridge->pbSecType = secType;
  bridge->pbSubFun = subFun;
  bridge->pbSetExtRc = setExtRc;
  bridge->exceptStackCell = exceptStackCell;
  bridge->rootProgramFile = programFile;
  bridge->secAttrs = ssm_secattrs;
  // The status line's indicators: the Basic debugger's switch ("_basdeb",
  // indicator 8) is read through it by the interpreter, also when it calls
  // a program, and by the binding library.
  bridge->slhSwitch = slh_switch;
}

void hoi_rtbridge(COM_RTBRIDGE *bridge) {
  if (bridge == nullptr) return;
  hoi_ddrtb(bridge);
  stk_veq_bridge(bridge);
  bas_bridge(bridge);
}

}  // extern "C"

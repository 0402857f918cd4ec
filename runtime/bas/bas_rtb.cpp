// The interpreter's slots of the binding library's runtime bridge, through
// which com_gsub and com_gosub run a subroutine (veq/bas_ip.h).
//
// The bridge hands key places as int, the call block as bytes: each bridged
// call is a record holding the block and both, and the key the run set is
// copied back after the run.
#include <new>

#include "veq/bas_ip.h"
#include "veq/bind_rtb.h"

namespace {

struct Call {
  BasicParamBlock *pb;
  int *keyType, *keyValue;
  uint8_t type, value;
};

void *newSubr(const char *name) {
  auto *call = new (std::nothrow) Call{};
  if (call == nullptr) return nullptr;
  call->pb = bas_ip_newSubr(name);
  if (call->pb == nullptr) {
    delete call;
    return nullptr;
  }
  return call;
}

void fillPb(void *handle, const char *programFile, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step, int *keyType,
            int *keyValue, int debug, void *userData) {
  auto *call = static_cast<Call *>(handle);
  call->keyType = keyType;
  call->keyValue = keyValue;
  call->type = keyType != nullptr ? static_cast<uint8_t>(*keyType) : 0;
  call->value = keyValue != nullptr ? static_cast<uint8_t>(*keyValue) : 0;
  bas_ip_fillPb(call->pb, programFile, dial, sect, step, &call->type, &call->value, static_cast<int16_t>(debug),
                userData);
}

int ip(void *handle) {
  auto *call = static_cast<Call *>(handle);
  const int state = bas_ip(call->pb);
  if (call->keyType != nullptr) *call->keyType = call->type;
  if (call->keyValue != nullptr) *call->keyValue = call->value;
  return state;
}

int state(void *handle) { return static_cast<Call *>(handle)->pb->state; }

void deleteSubr(void *handle) {
  auto *call = static_cast<Call *>(handle);
  if (call == nullptr) return;
  bas_ip_deleteSubr(call->pb);
  delete call;
}

}  // namespace

extern "C" {

void bas_bridge(COM_RTBRIDGE *bridge) {
  if (bridge == nullptr) return;
  bridge->basNewSubr = newSubr;
  bridge->basFillPb = fillPb;
  bridge->basIp = ip;
  bridge->basState = state;
  bridge->basDeleteSubr = deleteSubr;
  bridge->basDisableDebug = bas_ip_disableDebug;
  bridge->basEnableDebug = bas_ip_enableDebug;
}

}  // extern "C"

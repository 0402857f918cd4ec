// Section services the runtime host calls around closing dialogues, least
// form (see veq/ssm.h): no dialogue has sections yet.
#include "veq/ssm.h"

namespace {
constexpr int kNothingAttached = 22;
}  // namespace

extern "C" {

int ssm_reatt(HOI_DD *) { return kNothingAttached; }

int ssm_acurr(HOI_DD *) { return 0; }

int ssm_stnd(HOI_DD *dd) {
  if (dd == nullptr || dd->mode != HOI_DD_MODEL) return 90;
  return 99;  // the interpreter installs no standard hook yet
}

}  // extern "C"

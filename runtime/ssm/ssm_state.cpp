// The section state the interpreter asks for (veq/ssm.h).
#include "veq/dmi.h"
#include "veq/ssm.h"

extern "C" {

int ssm_state(void) {
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *dd = root != nullptr ? root->cur : nullptr;
  if (dd == nullptr || dd->mode != HOI_DD_MODEL) return 0;
  DMI_IFF csta = dmi_iftab(2);
  return csta != nullptr ? csta(dd) & 0xFF : 0;
}

}  // extern "C"

// Soft-key subroutines, in their least form (veq/skh.h).
#include "veq/bind_rtb.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"

extern "C" {

int skh_gosub(const char *reference, int, int *keyType, int *keyValue, void *) {
  if (reference == nullptr || reference[0] == '\0') return 0;
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *dial = root != nullptr ? root->dial : nullptr;
  TLV_ADM *curr = root != nullptr ? root->curr : nullptr;
  int kt = 0, kv = 0;
  const int rc = com_gsub(hoi_ddge_programDir(root != nullptr ? root->cur : nullptr), reference, dial, curr, curr,
                          &kt, &kv, 0, nullptr);
  if (keyType != nullptr) *keyType = kt;
  if (keyValue != nullptr) *keyValue = kv;
  // The subroutine may have changed the bars: without an answering bar
  // they are shown anew.
  if (skh_qansw() == nullptr) skh_displ();
  return rc;
}

}  // extern "C"

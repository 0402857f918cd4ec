// An object from outside: the check, the grid build from its stream and the
// make step on the grid it gave must end with a result, never overrun.
#include <cstddef>
#include <cstdint>

#include "veq/dscobj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dsc::Object obj(data, data + size);
  dsc::Ses ses;
  if (dsc::dsr_13_make_sect_edit_struct(obj, ses)) return 0;
  dsc::Xrf xrf;
  dsc::dsc_xrf_from_object(obj.data(), xrf);
  dsc::Prototypes proto;
  if (dsc::dsm_c0_make_obj(obj, ses, xrf, proto)) return 0;
  dsc::Ses again;
  (void)dsc::dsr_13_make_sect_edit_struct(obj, again);
  return 0;
}

// An object from outside that passes the check: collecting its fields'
// code into the cross-reference table (older byte-code lines and remarks
// compiled anew), removing it from the object and merging it back must end
// with a result or a close-down, never overrun.
#include <cstddef>
#include <cstdint>

#include "veq/rez.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dsc::Object obj(data, data + size);
  if (dsc::dsc_check(obj)) return 0;
  rez::State &s = rez::st();
  s = rez::State{};
  obj.resize(obj.size() + 72);
  s.sss = std::move(obj);
  s.section.version = s.sss[dsc::H_VERSION] >> 3;
  try {
    rez::rez_03_build_tables(true);
    dsc::Object filed;
    (void)dsc::rez_02_merge_basic(s.sss, s.xrf, filed);
  } catch (const rez::CloseDown &) {
  }
  s = rez::State{};
  return 0;
}

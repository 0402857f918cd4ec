// Any bytes as what the AP and TE driver libraries hand back: the first 8
// as a failed request's status block (decoded for both libraries), the rest
// as an OCR line split into its cheque fields.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pn_drv.h"

namespace pn = veq::prnsrv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pn::DrvStatus st;
  std::memcpy(st.b, data, size < sizeof st.b ? size : sizeof st.b);
  for (pn::DrvFamily fam : {pn::DrvFamily::ap, pn::DrvFamily::te}) {
    const pn::DrvDecoded d = pn::DRV_Decode(st, fam, "T");
    if (d.rc != 2 && (d.rc < 21 || d.rc > 23)) __builtin_trap();
    if (d.text.compare(0, 3, "T: ") != 0) __builtin_trap();
  }
  const std::string line(reinterpret_cast<const char *>(data), size);
  std::vector<std::pair<std::string, std::string>> items;
  const int rc = pn::DRV_SplitCheque(line, items);
  if (rc != 0 && rc != 604) __builtin_trap();
  if (items.size() > 6 || (rc != 0 && !items.empty())) __builtin_trap();
  for (const auto &[name, value] : items)
    if (value.size() > 127) __builtin_trap();
  return 0;
}

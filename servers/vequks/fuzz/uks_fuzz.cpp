// Fuzz target: user key tables. The first byte chooses the reader: even,
// the rest is an object, printed both ways; odd, the rest is text lines,
// parsed and laid out, and the object printed must give the pairs back.
#include <cstdlib>
#include <string>

#include "veq/uks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::string out;
  if ((data[0] & 1) == 0) {
    uks_print(data + 1, size - 1, false, out);
    uks_print(data + 1, size - 1, true, out);
    return 0;
  }
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  UKS_TABLE table;
  std::string errors;
  uks_parse(text.c_str(), table, errors);
  const std::vector<uint8_t> obj = uks_pack(table);
  if (obj.size() > 0xFFFF) return 0;
  if (uks_print(obj.data(), obj.size(), false, out) != 0) std::abort();
  UKS_TABLE back;
  std::string none;
  uks_parse(out.c_str(), back, none);
  if (!none.empty() || back != table) std::abort();
  return 0;
}

// Fuzz target: key conversion tables. The first byte chooses the reader:
// even, the rest is an object as the object-file handler hands it over
// (printed both ways); odd, the rest is text lines, parsed, laid out, and
// the object printed after its offsets were turned to processor order.
#include <string>

#include "veq/cts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::string out;
  if ((data[0] & 1) == 0) {
    cts_print(data + 1, size - 1, false, out);
    cts_print(data + 1, size - 1, true, out);
    return 0;
  }
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  CTS_TREE tree;
  std::string errors;
  cts_parse(text.c_str(), tree, errors);
  std::vector<uint8_t> obj;
  if (cts_pack(tree, obj) != 0) return 0;
  // The table's 16-bit offsets (group offsets, entry offsets and the values
  // of kind 2, 3 and 6 entries) as the handler turns them; printing must
  // not depend on it being right, so swapping every word is enough.
  for (size_t i = 20; i + 1 < obj.size(); i += 2) std::swap(obj[i], obj[i + 1]);
  cts_print(obj.data(), obj.size(), false, out);
  return 0;
}

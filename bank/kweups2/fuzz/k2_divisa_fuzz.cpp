// Fuzz target: divisa of any bytes; one line of 70 characters for every
// whole record of 29.
#include <cassert>

#include "k2_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  const std::string records(reinterpret_cast<const char *>(data), size);
  std::size_t rest = 0;
  const std::string list = kw2::currency_list(records, rest);
  assert(rest == records.size() % 29);
  assert(list.size() == records.size() / 29 * 70);
  upffuzz::call({"divisa", records.substr(0, records.find('\0'))});
  return 0;
}

// Fuzz target: the reader of CX80CONF.INI fed any file: lines of any
// length, NUL bytes, keys without values; nothing may be read or written
// outside the reader's fields, and a key code of seven or more characters
// is refused.
#include <cstddef>
#include <cstdint>

#include "cl_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  cashlink::cl_conf c;
  const int rc = cashlink::cl_conf_parse(reinterpret_cast<const char *>(data), size, c);
  if ((rc == 52) != (c.key.size() >= 7) || c.currency.size() > 3 || c.totals.size() > 255) __builtin_trap();
  return 0;
}

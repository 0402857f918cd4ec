// Fuzz target: a /proc stat line of any bytes (cut, without ')', names
// with blanks and parentheses, numbers out of range) through the reader.
#include <cstdint>
#include <string_view>

#include "veq/prvw2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  prvw2::prv_stat st;
  const std::string_view line(reinterpret_cast<const char *>(data), size);
  if (prvw2::prv_parse_stat(line, st)) {
    // What was taken lies inside the line.
    if (st.comm.size() > size) __builtin_trap();
    (void)prvw2::prv_state_code(st.state);
  }
  return 0;
}

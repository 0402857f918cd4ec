// The key conversion matcher over random tables and input bytes: the first
// two input bytes give the table's length, then the table, then the key
// bytes. Every key of the input is matched until it runs out; the matcher
// must stay inside the table and end on any table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "veq/vth_key.h"

namespace {

struct Input {
  const uint8_t *p;
  size_t n, pos;
  static int next(void *user) {
    auto *in = static_cast<Input *>(user);
    return in->pos < in->n ? in->p[in->pos++] : -2;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  size_t len = static_cast<size_t>(data[0] | data[1] << 8);
  if (len > size - 2) len = size - 2;
  // The table in a buffer of its own size, so that any read past it is seen.
  std::vector<uint8_t> table(data + 2, data + 2 + len);
  Input in{data + 2 + len, size - 2 - len, 0};
  for (int keys = 0; keys < 1000 && in.pos < in.n; ++keys) {
    VTH_CTMATCH m{};
    vth_ctmatch(table.empty() ? nullptr : table.data(), static_cast<int32_t>(table.size()), Input::next, &in, &m);
    if (m.consumed == 0) break;
    if ((m.status == VTH_CT_STRING || m.status == VTH_CT_HOTKEY) &&
        (m.text < table.data() || m.text + m.textLength >= table.data() + table.size()))
      __builtin_trap();
  }
  // The same bytes as a whole object for the item lookup.
  int32_t n = 0;
  if (const uint8_t *t = vth_ctItem(data, static_cast<int32_t>(size), &n); t != nullptr)
    if (t < data || t + n > data + size) __builtin_trap();
  return 0;
}

// Fuzz target: the graph-mode ASCII-SDP reader over arbitrary text. The
// packet it leaves must be sound (every level closed), and written out
// again and read back it must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/ged.h"
#include "veq/sdp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  gedSgml in(text.c_str());
  SDP_ADM *p = in.Packet();
  if (!p || !sdp_bufused(p)) return 0;
  const SDP_ITEM *first = sdp_buffer(p);
  if (sdp_length(first) > sdp_bufused(p)) __builtin_trap();
  gedSgml out(first);
  if (!out.Text()) return 0;  // a type above 7 ends the writing
  gedSgml back(out.Text());
  if (!back.Packet() || sdp_bufused(back.Packet()) != sdp_length(first) ||
      std::memcmp(sdp_buffer(back.Packet()), first, sdp_length(first)) != 0)
    __builtin_trap();
  return 0;
}

// Fuzz target: the link layer fed a peer's bytes. The input is a series of
// serial reads (a length byte, then that many bytes, at most 255); when it
// runs out every read times out. One exchange runs over it from the line
// bid to its end: units are classified and received, replies assembled in
// BufferSend; nothing may read or write outside the unit buffer or
// BufferSend, and the exchange always ends. The classifier also gets the
// whole input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cl_int.h"

namespace {

const uint8_t *in;
std::size_t left;

int16_t peer_receive(int16_t, void *buf, uint16_t *count, uint32_t) {
  *count = 0;
  if (left == 0) return 1;
  std::size_t n = in[0];
  ++in;
  --left;
  if (n > left) n = left;
  if (n == 0) return 1;
  std::memcpy(buf, in, n);
  in += n;
  left -= n;
  *count = static_cast<uint16_t>(n);
  return 0;
}

int32_t peer_send(int16_t, const void *, uint16_t, uint32_t) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  static veq::kernel::manual_clock pause;  // the collision pause returns at once
  cashlink::cl_classify(data, size);
  cashlink::cl_link_state &s = cashlink::cl_link();
  s = cashlink::cl_link_state();
  s.serial.receive = peer_receive;
  s.serial.send = peer_send;
  s.clk = &pause;
  in = data;
  left = size;
  std::memset(BufferSend, 0, sizeof BufferSend);
  std::strcpy(BufferSend, "G,3,L");
  s.expected = 'G';
  SendCommand(80);
  return 0;
}

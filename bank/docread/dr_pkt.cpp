// Packets to and from the reader: framing with the LRC, the reader of one
// reply (STX searched for, at most 256 bytes, ETX, LRC, then ACK), the line
// check after every read and write, and the codes.
#include "dr_int.h"

namespace docread {

namespace k = veq::kernel;

dr_line::~dr_line() = default;

uint16_t dr_public(int code) {
  switch (code) {
    case 0: return 0;
    case 711: return 2;
    case 710: return 11;
    case 730: return 12;
    case 708: case 709: case 735: return 13;
    case 732: return 21;
    case 731: case 733: case 734: case 736: return 22;
    default: break;
  }
  if (code == 701 || (code >= 712 && code <= 721) || code == 723 || (code >= 740 && code <= 746) ||
      (code >= 750 && code <= 757))
    return 23;
  return 1;
}

int dr_status(uint8_t letter, uint8_t digit) {
  if (letter == 'S') {
    switch (digit) {
      case '0': return 0;
      case '1': return 732;
      case '2': return 733;
      case '3': return 734;
      case '4': return 735;
      case '5': return 736;
      default: return 731;
    }
  }
  return digit == '0' ? 730 : 731;
}

std::vector<uint8_t> dr_packet(const std::string &data) {
  std::vector<uint8_t> p;
  p.reserve(data.size() + 3);
  p.push_back(STX);
  for (char c : data) p.push_back(static_cast<uint8_t>(c));
  p.push_back(ETX);
  uint8_t lrc = 0;
  for (uint8_t b : p) lrc ^= b;
  p.push_back(lrc);
  return p;
}

int dr_line_check(dr_line &line) {
  k::serial_counts c;
  if (!line.errors(c)) return 744;
  if (c.buf_overrun) return 715;
  if (c.overrun) return 716;
  if (c.parity) return 717;
  if (c.frame) return 718;
  uint32_t l = 0;
  if (!line.lines(l)) return 745;
  if (!(l & k::line_dsr)) return 701;
  return 0;
}

int dr_read_packet(dr_line &line, k::nanos timeout, std::vector<uint8_t> &buf) {
  buf.clear();
  uint8_t b = 0;
  // Bytes before STX are dropped.
  for (;;) {
    const int r = line.read1(b, timeout);
    if (r < 0) return 714;
    if (const int e = dr_line_check(line)) return e;
    if (r == 0) return 719;
    if (b == STX) break;
  }
  buf.push_back(b);
  for (;;) {
    const int r = line.read1(b, timeout);
    if (r < 0) return 714;
    if (const int e = dr_line_check(line)) return e;
    if (r == 0) return 720;
    // No room for the LRC after this byte: the reply is too long.
    if (buf.size() + 1 >= reply_max) return 720;
    buf.push_back(b);
    if (b == ETX) break;
  }
  const int r = line.read1(b, timeout);
  if (r < 0) return 714;
  if (const int e = dr_line_check(line)) return e;
  if (r == 0) return 721;
  buf.push_back(b);
  const uint8_t ack = ACK;
  if (!line.write(&ack, 1)) return 713;
  return dr_line_check(line);
}

}  // namespace docread

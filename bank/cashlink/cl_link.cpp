// The link layer: a half-duplex block protocol with line bidding and
// alternating acknowledgements.
//
// Outgoing data frame (the only data the driver sends), built in 256 bytes:
//   0 STX | 1 '1' | 2..n command text | n+1 ETX | n+2 BCC
// BCC is the sum of bytes 1 through the ETX, modulo 128. Control units are
// ENQ (line bid), EOT (end, also giving up), NAK (repeat) and DLE followed
// by the acknowledgement character '0' or '1'. Replies come as one frame
// ending in ETX or as blocks ending in ETB, the last in ETX; byte 1 of a
// block is its block character, from byte 2 the comma-separated fields. The
// reply is assembled in BufferSend: the first block whole (from its STX),
// later blocks from their byte 2, each without its ETB or ETX and BCC.
#include <algorithm>
#include <cstring>

#include "cl_int.h"

namespace k = veq::kernel;

extern "C" {
char BufferSend[1024];
uint8_t CX80Error = 255;
}

namespace cashlink {

namespace {

constexpr std::size_t frame_max = 256;
constexpr std::size_t text_max = frame_max - 4;

bool is_control(uint8_t c) {
  return c == STX || c == ETX || c == EOT || c == ENQ || c == ACK || c == DLE || c == NAK ||
         c == ETB;
}

void send_control(uint8_t c, char ack = 0) {
  cl_link_state &s = cl_link();
  char u[3] = {static_cast<char>(c), ack, 0};
  TraceHexa("Send :\n", u);
  s.serial.send(s.port, u, ack ? 2 : 1, 1);
}

void send_ack(char ack) { send_control(DLE, ack); }

// The frame of the text in BufferSend; false when the text does not fit.
bool build_frame(uint8_t (&f)[frame_max + 1], std::size_t &n) {
  const std::size_t len = strnlen(BufferSend, sizeof BufferSend);
  if (len > text_max) return false;
  f[0] = STX;
  f[1] = '1';
  std::memcpy(f + 2, BufferSend, len);
  f[2 + len] = ETX;
  unsigned sum = 0;
  for (std::size_t i = 1; i <= 2 + len; ++i) sum += f[i];
  f[3 + len] = static_cast<uint8_t>(sum & 0x7f);
  f[4 + len] = 0;
  n = len + 4;
  return true;
}

void send_frame(const uint8_t *f, std::size_t n, uint32_t timeout) {
  cl_link_state &s = cl_link();
  TraceHexa("Send :\n", reinterpret_cast<const char *>(f));
  s.serial.send(s.port, f, static_cast<uint16_t>(n), timeout);
}

// Reply assembly in BufferSend; false when the reply would pass its end.
struct reply {
  std::size_t len = 0;
  bool blocks = false;  // a block was appended
  bool append(const cl_unit &u) {
    const std::size_t from = blocks ? 2 : 0;
    if (u.n < from + 2) return false;
    const std::size_t take = u.n - from;  // copied: the text with ETB/ETX and BCC
    if (len + take > sizeof BufferSend) return false;
    std::memset(BufferSend + len, 0, sizeof BufferSend - len);
    std::memcpy(BufferSend + len, u.b + from, take);
    len += take - 2;
    blocks = true;
    return true;
  }
};

bool receive_reply(uint32_t timeout) {
  cl_link_state &s = cl_link();
  CX80Error = 255;
  reply r;
  bool multi = false;
  int silent = 0, bad = 0, enqs = 0;
  for (bool first = true;; first = false) {
    cl_unit u;
    const cl_got g = cl_receive_unit(first ? timeout : 3, u);
    if (g == cl_got::timeout || g == cl_got::failed) {
      if (silent < 2) {
        ++silent;
        send_control(NAK);
        continue;
      }
      send_control(EOT);
      return false;
    }
    const int kind = g == cl_got::garbled ? cl_incomplete : u.kind;
    switch (kind) {
      case ENQ:
        s.ack = '0';
        send_ack(s.ack);
        if (++enqs == 2) {
          send_control(EOT);
          return false;
        }
        break;
      case ETB:
        if (!r.append(u)) {
          send_control(EOT);
          return false;
        }
        multi = true;
        s.ack = s.ack == '0' ? '1' : '0';
        send_ack(s.ack);
        break;
      case ETX: {
        // The header of the assembled reply, or of this only block (without
        // its ETX and BCC).
        const char letter = multi ? cl_parse_header(reinterpret_cast<const uint8_t *>(BufferSend), r.len)
                                  : cl_parse_header(u.b, u.n >= 2 ? u.n - 2 : 0);
        if (letter != s.expected || !r.append(u)) {
          send_control(EOT);
          return false;
        }
        // The ETX and BCC copied with the last block go too.
        std::memset(BufferSend + r.len, 0, sizeof BufferSend - r.len);
        s.ack = static_cast<char>(u.b[1]);
        send_ack(s.ack);
        break;
      }
      case NAK:
        if (++bad >= 3) {
          send_control(EOT);
          return false;
        }
        send_ack(s.ack);
        break;
      case EOT:
        return true;
      case DLE:
        return false;
      default:  // incomplete or garbled
        if (++bad >= 3) {
          send_control(EOT);
          return false;
        }
        send_control(NAK);
        break;
    }
  }
}

k::clock &clk() { return cl_link().clk ? *cl_link().clk : k::system_clock(); }

}  // namespace

cl_link_state &cl_link() {
  static cl_link_state s;
  return s;
}

int cl_classify(const uint8_t *b, std::size_t n) {
  bool in = false, etx = false, etb = false, dle = false;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t c = b[i];
    if (in && etb && is_control(c)) return ETB;
    if (c == STX) {
      if (etx) return ETX;
      in = true;
      continue;
    }
    if (!in && (c == ENQ || c == EOT || c == NAK)) return c;
    if (in && etx) return ETX;  // the BCC
    if (in && etb) return ETB;
    if (!in && dle) return DLE;  // the acknowledgement character
    if (!in && c == DLE) dle = true;
    if (in && c == ETX) etx = true;
    if (in && c == ETB) etb = true;
  }
  return cl_incomplete;
}

cl_got cl_receive_unit(uint32_t timeout, cl_unit &u) {
  cl_link_state &s = cl_link();
  cl_got g = cl_got::unit;
  for (;;) {
    uint8_t chunk[frame_max] = {};
    uint16_t got = 0;
    const int16_t rc = s.serial.receive(s.port, chunk, &got, timeout);
    if (rc == 1) {
      g = cl_got::timeout;
      std::string title = "Receive : <Sale por timeout> TIMEOUT=" + std::to_string(timeout) + " \n";
      TraceHexa(title.c_str(), reinterpret_cast<const char *>(u.b));
      break;
    }
    if (rc != 0) {
      g = cl_got::failed;
      TraceHexa("Receive <Sale por DEFAULT>:\n", reinterpret_cast<const char *>(u.b));
      break;
    }
    std::size_t take = std::min<std::size_t>(got, cl_read_keep);
    if (chunk[0] == ENQ || chunk[0] == EOT) take = std::min<std::size_t>(take, 1);
    else if (chunk[0] == DLE) take = std::min<std::size_t>(take, 2);
    if (u.n + take >= cl_unit_max) {  // never completes within its buffer
      g = cl_got::garbled;
      std::memset(u.b, 0, sizeof u.b);
      u.n = 0;
      break;
    }
    std::memcpy(u.b + u.n, chunk, take);
    u.n += take;
    u.kind = cl_classify(u.b, u.n);
    if (u.kind != cl_incomplete) break;
  }
  TraceHexa(g == cl_got::unit ? "Receive :\n" : "Receive <Sale sin datos>:\n",
            reinterpret_cast<const char *>(u.b));
  return g;
}

}  // namespace cashlink

using namespace cashlink;

extern "C" int16_t SendCommand(int32_t timeout) {
  cl_link_state &s = cl_link();
  if (!s.serial.send || !s.serial.receive) return 1;
  uint8_t frame[frame_max + 1];
  std::size_t frame_len = 0;
  if (!build_frame(frame, frame_len)) return 1;
  const uint32_t reply_timeout = timeout < 0 ? 0 : static_cast<uint32_t>(timeout);
  bool sent = false, heard = false;
  int repeats = 0, naks = 0, bids = 0;
  send_control(ENQ);
  for (;;) {
    cl_unit u;
    const cl_got g = cl_receive_unit(5, u);
    if (g == cl_got::timeout || g == cl_got::failed) {
      if (sent || !heard || repeats >= 2) {
        send_control(EOT);
        return 1;
      }
      ++repeats;
      send_control(ENQ);
      continue;
    }
    heard = true;
    const int kind = g == cl_got::garbled ? cl_incomplete : u.kind;
    cl_unit skip;
    switch (kind) {
      case ETX:  // the device sends a frame of its own
        send_ack(s.ack);
        cl_receive_unit(1, skip);
        send_control(ENQ);
        break;
      case ENQ:  // both sides bid for the line
        if (++bids >= 3) {
          send_control(EOT);
          return 1;
        }
        k::sleep_for(std::chrono::seconds(5), clk());
        cl_receive_unit(1, skip);
        send_ack(s.ack == '0' ? '1' : '0');
        skip = cl_unit();
        cl_receive_unit(10, skip);
        send_ack(s.ack);
        send_control(ENQ);
        break;
      case NAK:
        if (++naks >= 3) {
          send_control(EOT);
          return 1;
        }
        if (sent) send_frame(frame, frame_len, 1);
        else send_control(ENQ);
        break;
      case DLE:
        if (!sent) {
          sent = true;
          send_frame(frame, frame_len, 2);
          break;
        }
        send_control(EOT);
        return receive_reply(reply_timeout) ? 0 : 1;
      default:  // EOT and anything else
        break;
    }
  }
}

// The link protocol between the node stand-in and the host of a link: one
// TCP connection per LU session. Each frame: a 4-byte big-endian length of
// what follows, a flow byte (1 lu_norm, 2 lu_exp, 4 sscp_norm, 8 sscp_exp),
// the 6-byte transmission header (sequence number in bytes 4 and 5, big
// endian), the 3-byte request header and the request unit. The first frame
// of a connection has flow 0 and the LU name (8 bytes, blank padded) as its
// unit; the host answers with ACTLU (0x0D) on the SSCP normal flow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veq::sna {

inline constexpr std::size_t frame_head = 10;           // flow, TH, RH
inline constexpr std::size_t frame_max = 65535 + frame_head;

struct frame {
  uint8_t flow = 0;
  uint8_t th[6] = {};
  uint8_t rh[3] = {};
  std::string ru;
};

enum class parse_result { ok, more, bad };

// Parses one frame from the start of `data`; `used` gets its size. bad: a
// length under the head or over frame_max, or an unknown flow.
parse_result parse_frame(const uint8_t *data, std::size_t size, frame &out, std::size_t &used);
std::string encode_frame(const frame &f);

// The LUA message type of a unit: 0x02 for a response, 0x01 LU data, 0x11
// SSCP data, else the request code of a request with FI set. 0 when a
// request with FI set has no request code.
uint8_t message_type(const frame &f);

// Reads one whole frame from a socket; false on end, error or a bad frame.
bool read_frame(int fd, frame &out);
bool write_frame(int fd, const frame &f);

}  // namespace veq::sna

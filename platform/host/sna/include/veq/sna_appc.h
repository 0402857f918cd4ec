// The APPC frames between the node stand-in and a partner node: one TCP
// connection per conversation. Each frame: a 4-byte big-endian length of
// what follows, a kind byte and the kind's fields (numbers big-endian,
// names EBCDIC padded with X'40' to their width):
//   1 attach         TP name 64, mode name 8, sync level 1 (0 none,
//                    1 confirm), conversation type 1 (0 basic, 1 mapped),
//                    security 1 (0 none, 1 same, 2 program), user id 10,
//                    password 10, the sender's LU name 17, PIP length 2
//                    and the PIP bytes
//   2 attach answer  primary 2, secondary 4 (as the session libraries
//                    compare them: the published X'0001' is 0x0100);
//                    0/0 accepts the conversation
//   3 data           flag 1 (0 the record is complete, 1 more follows),
//                    the bytes
//   4 turn           (the sender passes the right to send)
//   5 confirm        (the sender asks for confirmation)
//   6 confirmed
//   7 deallocate     type 1 (0 normal, 1 after confirmation, 2 abend)
//   8 send error     type 1 (0 program, 1 service)
//   9 request to send
// A length of 0 or over appc_frame_max, an unknown kind or fields that do
// not fill the frame exactly make the frame bad: the conversation fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veq::sna {

inline constexpr std::size_t appc_frame_max = 2 + 65535;
inline constexpr std::size_t appc_tp_width = 64, appc_mode_width = 8, appc_user_width = 10, appc_pw_width = 10,
                             appc_lu_width = 17;
inline constexpr std::size_t appc_attach_fixed =
    appc_tp_width + appc_mode_width + 3 + appc_user_width + appc_pw_width + appc_lu_width + 2;

enum class appc_kind : uint8_t {
  attach = 1,
  answer = 2,
  data = 3,
  turn = 4,
  confirm = 5,
  confirmed = 6,
  deallocate = 7,
  send_error = 8,
  request_to_send = 9,
};

struct appc_frame {
  appc_kind kind = appc_kind::data;
  // attach (names as sent: EBCDIC, padded)
  std::string tp_name, mode_name, user_id, password, lu_name, pip;
  uint8_t sync_level = 0, conv_type = 1, security = 0;
  // answer
  uint16_t primary = 0;
  uint32_t secondary = 0;
  // data, deallocate, send error
  uint8_t flag = 0;  // data: 1 incomplete; deallocate and send error: the type
  std::string bytes;
};

enum class appc_parse { ok, more, bad };

// Parses one frame from the start of `data`; `used` gets its size.
appc_parse parse_appc(const uint8_t *data, std::size_t size, appc_frame &out, std::size_t &used);
// The frame's bytes; names are cut or padded with X'40' to their widths, a
// data record or PIP over the frame's room is cut.
std::string encode_appc(const appc_frame &f);

// One whole frame from a socket; false on end, error or a bad frame.
bool read_appc(int fd, appc_frame &out);
bool write_appc(int fd, const appc_frame &f);

}  // namespace veq::sna

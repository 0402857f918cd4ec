// The call shape of the teller-printer driver libraries (APPINIT/DRVAPP and
// TEPINIT/DRVTP32) and the line protocol between their stand-ins and
// tpsim, the printer simulator.
//
// Call shape (in the caller's memory):
//   int16_t INIT(const char *line)          serial line text, e.g.
//                                           "COM1:9600,O,8,1,200 "
//   int16_t DRV(uint16_t fn, void *p1, void *p2, void *p3, void *status)
//   fn 1 read, 2 write:  p2 a transfer block, p3 a work word
//   fn 3 request:        p2 a work area, p3 a request block
//   fn 8 open, 9 close:  p2, p3 work words
//   status: the 8-byte status block, filled at every call.
//
// Frames on the serial line, every multi-byte field little-endian:
//   request  0x02, function (1 byte), payload length (2), payload
//            function 0 (the INIT call): the line text
//            function 1: the maximum count (2)
//            function 2: the characters to write
//            function 3: the request block (its length by request code,
//                        TP_RequestLength)
//            functions 8, 9: no payload
//   answer   0x06, return code (2), system error (2), error code (2),
//            error group (1), reason (1), count (2), data length (2), data
//            (TP_ANSWER_HEAD bytes before the data). The count is what the
//            library reports in the transfer block; the data is what it
//            copies into the caller's buffer (never more than the maximum).
#pragma once

#include <cstddef>
#include <cstdint>

namespace veq::tpdrv {

inline constexpr unsigned char TP_STX = 0x02;
inline constexpr unsigned char TP_ACK = 0x06;
inline constexpr std::size_t TP_REQUEST_HEAD = 4;
inline constexpr std::size_t TP_ANSWER_HEAD = 13;
inline constexpr std::size_t TP_STATUS_SIZE = 8;

// Byte offsets of the status block.
enum : std::size_t { TP_ST_RC = 0, TP_ST_DOSERR = 2, TP_ST_ERRCODE = 4, TP_ST_GROUP = 6, TP_ST_REASON = 7 };

// The transfer block of functions 1 and 2.
struct TpTransfer {
  uint16_t length;   // read: the maximum; write: the count to write
  uint16_t *count;   // set by the library
  char *data;
};

inline uint16_t TP_Get16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void TP_Put16(unsigned char *p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// The length of a request block (device or class, request code, data), 0
// for a request the library does not know. `te`: the TEP32 family.
inline std::size_t TP_RequestLength(const unsigned char *b, bool te) {
  if (b[0] == 0x63) {
    switch (b[1]) {
      case 0x01:
      case 0x10:
      case 0x13: return 2;
      case 0x02: return 3;
    }
    return 0;
  }
  switch (b[1]) {
    case 5: return te ? 7 : 8;     // print set
    case 6: return te ? 10 : 15;   // rendition set
    case 7: return 12;             // layout set
    case 8: return te ? 10 : 13;   // document set
    case 9:                        // eject
    case 13: return 2;             // cut
    case 11: return te ? 11 : 12;  // OCR set
    case 14:
    case 15: return 4;             // line, absolute or relative
    case 26: return te ? 0 : 21;   // modes and position features
    case 27: return te ? 10 : 0;   // MSF set (TE)
    case 31: return te ? 0 : 3;    // text attribute
    case 32: return te ? 0 : 12;   // MSF set (AP)
  }
  return 0;
}

}  // namespace veq::tpdrv

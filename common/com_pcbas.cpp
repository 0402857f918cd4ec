// Byte order of VEQ-Basic code (com_pcbas, com_bali); the line layout is
// stated in veq/pcconv.h. Every swap is its own inverse, and no swap changes
// a byte that decides what is swapped (length bytes, opcodes, flag bytes),
// so converting twice gives the code back.
#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace {

void swap32(uint8_t *p) {
  uint8_t a = p[0], b = p[1];
  p[0] = p[3];
  p[1] = p[2];
  p[2] = b;
  p[3] = a;
}

// Plain code: a sequence of lines, each starting with its length byte; a
// length of 4 or less ends the code.
void convertLines(uint8_t *c, uint32_t length) {
  for (uint32_t pos = 0; pos < length;) {
    uint32_t len = c[pos];
    if (len <= 4) break;
    if (len > length - pos) len = length - pos;
    com_bali(c + pos, len);
    pos += (uint32_t(c[pos]) + 1) & ~1u;
  }
}

// Converts every code item (all of its lines) of the current level and the
// levels below.
int walkProgram(SDP_ADM *h) {
  for (SDP_ITEM *p = sdp_first(h); p; p = sdp_next(h, SDP_ANY)) {
    if (sdp_constr(p)) {
      if (!sdp_nrdlev(h)) return 51;
      int rc = walkProgram(h);
      sdp_erdlev(h);
      if (rc) return rc;
    } else if (sdp_type(p) == 2 && sdp_nid(p) == 100) {
      convertLines(static_cast<uint8_t *>(sdp_data(p)), sdp_dlength(p));
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int com_bali(void *line, uint32_t length) {
  auto *l = static_cast<uint8_t *>(line);
  if (!l || length < 4) return 0;
  uint8_t t = l[2];
  l[2] = l[3];
  l[3] = t;
  for (uint32_t pos = 4; pos < length && length - pos > 4;) {
    uint8_t *s = l + pos;
    uint32_t slen = s[1];
    if (slen <= 4) break;
    // Only what lies inside both the statement and the line is touched.
    uint32_t room = slen < length - pos ? slen : length - pos;
    switch (s[0]) {
      case 0x10:
      case 0x20:
        if ((s[3] & 0x80) && room >= 8) swap32(s + 4);
        break;
      case 0x16:
      case 0x18:
        if ((s[2] & 0x80) && room >= 7) swap32(s + 3);
        break;
      default:
        break;
    }
    pos += slen;
  }
  return 0;
}

int com_pcbas(void *code, uint32_t length) {
  auto *c = static_cast<uint8_t *>(code);
  if (!c) return 0;
  if (length >= 4 && sdp_gbasic(c)) {
    SDP_ADM *h = sdp_oprdl(nullptr, c, length);
    if (!h) return 51;
    int rc = walkProgram(h);
    sdp_close(h);
    return rc;
  }
  convertLines(c, length);
  return 0;
}

}  // extern "C"

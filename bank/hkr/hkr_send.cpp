// The send service: one segment of a host message, decoded from its escaped
// text, converted when asked, with its chain position and time-out passed
// to the session library before SC_SEND.
#include <strings.h>

#include <cstring>
#include <string>

#include "hkr_int.h"

namespace hkr {

std::size_t send_buffer_size(std::size_t length) {
  if (length < 512) return 512;
  return length / 512 * 512 + 512;
}

std::size_t send_decode(unsigned char *data, std::size_t length,
                        void (*bad)(std::size_t remaining, std::size_t position)) {
  std::size_t in = 0;
  while (in < length && data[in] != 0x1F) ++in;
  std::size_t out = in;
  while (in < length) {
    const unsigned char c = data[in];
    if (c == 0x1F && in + 1 < length && (data[in + 1] == 0x1F || data[in + 1] == 0xFF)) {
      data[out++] = data[in + 1] == 0x1F ? 0x1F : 0x00;
      in += 2;
      continue;
    }
    if (c == 0x1F && bad) bad(length - in, out);
    data[out++] = c;
    ++in;
  }
  return out;
}

int16_t send_answer(uint16_t primary, uint32_t secondary) {
  switch (primary) {
    case 0: return ok;
    case SC_ERR_TIMEOUT: return er_timeout;
    case SC_ERR_SEND_RCV_EXP:
    case SC_ERR_SEND_RCV_NORM: return er_state;
    case SC_ERR_NEGVTAM:
    case SC_ERR_NEGIMS: return er_fail;
    case SC_ERR_SESSION_CLOSE:
    case SC_LUA_SESSION_FAILURE: return er_nosession;
    case SC_LUA_STATE_CHECK:
      if (secondary == 0x81000000u) return er_nosession;
      if (secondary == 0x00000a20u || secondary == 0x00000908u || secondary == 0x00000420u) return er_state;
      return er_fail;
    case SC_LUA_UNSUCCESSFUL: return secondary == 0x00000a20u ? er_state : er_fail;
    default: return er_fail;
  }
}

namespace {
void bad_coding(std::size_t remaining, std::size_t position) {
  err_report("SEND: Data not coded correctly (%d,%d)!\n", static_cast<int>(remaining), static_cast<int>(position));
}
}  // namespace

int16_t svc_send(int, char **, int, char **) {
  server &s = S();
  const char *self = "hkr_write";
  HKR_TP(3, "WRITE", "> %s(sd=%d)", self, static_cast<int>(s.sd));
  if (s.sd == 0) return er_nosession;
  if (!s.configured) return er_noconf;
  const char *buf = upf_get_buffer(2);
  long len = 0;
  if (!buf || !item_number(buf, "snd_segm_len", len) || len < 0) return er_param;
  std::string segm;
  if (upf_unpack_item(buf, "snd_segm", segm) != 0) return er_param;
  // Only the item's bytes are sent: a longer length counts as the text's.
  std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(len), segm.size());
  HKR_TP(4, "WRITE", "%s: length=%d", self, static_cast<int>(length));
  const std::size_t need = send_buffer_size(length);
  if (s.sndbuf.size() < length || s.sndbuf.empty()) {
    try {
      s.sndbuf.assign(need, 0);
    } catch (const std::bad_alloc &) {
      err_report("SEND: OUT OF MEMORY!\n");
      return er_fail;
    }
  }
  HKR_TP(4, "WRITE", "%s: buffer=%d", self, static_cast<int>(s.sndbuf.size()));
  std::memcpy(s.sndbuf.data(), segm.data(), length);
  long first = 1, last = 1, bzero = 1, convert = 0;
  std::string v;
  if (upf_unpack_item(buf, "snd_first_segm", v) == 0 && !item_number(buf, "snd_first_segm", first)) first = 0;
  if (upf_unpack_item(buf, "snd_last_segm", v) == 0 && !item_number(buf, "snd_last_segm", last)) last = 0;
  if (upf_unpack_item(buf, "snd_bzero", v) == 0 && !item_number(buf, "snd_bzero", bzero)) bzero = 1;
  if (upf_unpack_item(buf, "snd_convert", v) == 0 && !item_number(buf, "snd_convert", convert)) convert = 0;
  if (bzero != 0) length = send_decode(s.sndbuf.data(), length, bad_coding);
  uint32_t sec = 0;
  if (convert == 1) {
    const uint16_t prc = s.sc.asc2eb(s.sndbuf.data(), s.sndbuf.data(), static_cast<int32_t>(length), &sec);
    if (prc != 0) {
      comm_error(prc, sec, "SEND: Conversion ASCII to EBCDIC failed!\n");
      pack_failed(prc, sec);
      HKR_TP(3, "WRITE", "< %s(ER101_FAIL)", self);
      return er_fail;
    }
  }
  if (upf_unpack_item(buf, "snd_timeout", v) == 0 && !v.empty()) {
    long t = 0;
    if (!item_number(buf, "snd_timeout", t)) return er_param;
    int32_t ms = t < 0 ? -1 : static_cast<int32_t>(t > 86400 ? 86400000 : t * 1000);
    void *list[2] = {&ms, nullptr};
    s.sc.set(s.sd, SC_SET_TIMEOUT, list);
  }
  uint16_t chain = first == 1 ? (last == 1 ? SC_CHAIN_ONLY : SC_CHAIN_FIRST) : (last == 1 ? SC_CHAIN_LAST : SC_CHAIN_MIDDLE);
  if (chain != SC_CHAIN_ONLY) {
    void *list[2] = {&chain, nullptr};
    s.sc.set(s.sd, SC_SET_CHAIN, list);
  }
  int32_t type = SC_MSG_DATA;
  if (upf_unpack_item(buf, "snd_mess_type", v) == 0) {
    if (strcasecmp(v.c_str(), "RSP+") == 0) type = SC_MSG_RSP_POS;
    else if (strcasecmp(v.c_str(), "RSP-") == 0) type = SC_MSG_RSP_NEG;
  }
  const uint16_t prc = s.sc.send(s.sd, type, s.sndbuf.data(), static_cast<int32_t>(length), &sec);
  if (prc != 0) {
    if (prc == SC_ERR_SEND_RCV_NORM || prc == SC_ERR_TIMEOUT)
      HKR_TP(1, "WRITE", "WARNING - SC_SEND() FAILED, prc=%.4x,src=%.8lx", prc, static_cast<unsigned long>(sec));
    else
      comm_error(prc, sec, "SC_SEND() FAILED\n");
    pack_failed(prc, sec);
  }
  const int16_t a = send_answer(prc, sec);
  HKR_TP(3, "WRITE", "< %s(%d)", self, a);
  return a;
}

}  // namespace hkr

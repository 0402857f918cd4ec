// The RUI exchange layer: one verb issued and waited for, the requests the
// library sends, the classification and answering of every unit received,
// bids and purges.
#include <cstring>

#include "sl_int.h"
#include "veq/trace32.h"

namespace sclua {

namespace {

using veq::kernel::err;
using veq::kernel::nanos;

void (*g_timeout_hook)(lua_verb_record *) = nullptr;

int64_t now_ms() { return std::chrono::duration_cast<std::chrono::milliseconds>(clk().now()).count(); }

void clear(lua_verb_record &v, uint16_t opcode, veq::kernel::event_sem *post) {
  v = lua_verb_record{};
  v.verb = LUA_VERB_RUI;
  v.verb_length = opcode == LUA_OPCODE_RUI_BID ? 0x4C : 0x40;
  v.opcode = opcode;
  v.post_handle = post;
}

uint32_t first4(const void *p, std::size_t n) {
  const auto *b = static_cast<const uint8_t *>(p);
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | (i < n ? b[i] : 0);
  return v;
}

// Waits on a record's post handle; 0, 0x6300 or 0x6200.
uint16_t wait_post(record &r, lua_verb_record &v, int32_t ms, uint32_t *os_rc) {
  const nanos t = ms < 0 ? veq::kernel::forever : nanos(std::chrono::milliseconds(ms));
  const err e = v.post_handle->wait(t, clk());
  if (e == err::ok) return 0;
  sc_i_tr_verb(r, "Erreur Rui", v, true);
  if (e == err::timeout) return SC_ERR_TIMEOUT;
  if (os_rc) *os_rc = static_cast<uint32_t>(e);
  return SC_ERR_OS2;
}

}  // namespace

uint16_t sci_com(record &r, lua_verb_record &v, int32_t *budget, uint32_t *os_rc) {
  const int64_t t0 = now_ms();
  const bool rewait = v.opcode == LUA_OPCODE_RUI_BID && r.bid_in_progress;
  if (!rewait) {
    v.post_handle->reset();
    if (g_verbose >= 5) sc_i_tr_verb(r, "Appel Rui", v, false);
    RUI(&v);
    if (g_verbose >= 5) sc_i_tr_verb(r, "Retour Rui", v, false);
  }
  if (rewait || v.prim_rc == LUA_IN_PROGRESS) {
    const int32_t ms = *budget == 0 ? 5000 : *budget;
    const uint16_t w = wait_post(r, v, ms, os_rc);
    if (w) return w;
    if (g_verbose >= 5) sc_i_tr_verb(r, "Post Rui", v, false);
  }
  if (v.prim_rc != LUA_OK) sc_i_tr_verb(r, "Erreur Rui", v, true);
  if (v.prim_rc == LUA_SESSION_FAILURE || (v.prim_rc == LUA_STATE_CHECK && v.sec_rc == LUA_NO_RUI_SESSION)) {
    r.sid = 0;
    r.open = false;
  }
  if (*budget > 0) {
    const int64_t left = *budget - (now_ms() - t0);
    *budget = static_cast<int32_t>(left < 0 ? 0 : left);
  }
  return 0;
}

uint16_t sci_send(record &r, uint8_t type, const void *data, int32_t len, int32_t *budget, uint32_t *sec) {
  lua_verb_record &v = r.write_verb;
  clear(v, LUA_OPCODE_RUI_WRITE, &r.write_sem);
  v.sid = r.sid;
  uint8_t code = type;
  switch (type) {
    case 0x01: {
      const int t = r.chain == CH_FIRST ? T_FIRST : r.chain == CH_MIDDLE ? T_MIDDLE : r.chain == CH_LAST ? T_LAST
                    : r.chain == CH_ONLY ? T_ONLY : T_FREE;
      v.flag1 = LUA_FLAG_LU_NORM;
      std::memcpy(v.rh, r.rh[t], 3);
      r.chain = CH_ONLY;
      if (len) {
        v.data_ptr = const_cast<void *>(data);
        v.data_length = static_cast<uint16_t>(len);
      }
      break;
    }
    case 0x05: case 0x83: case 0xC1: case 0xC2:
      v.flag1 = (type == 0x05 || type == 0x83) ? LUA_FLAG_LU_NORM : LUA_FLAG_LU_EXP;
      v.rh[0] = 0x4B;
      v.rh[1] = 0x80;
      v.data_ptr = &code;
      v.data_length = 1;
      break;
    case 0x11: case 0xF1: case 0xF2:
      v.flag1 = LUA_FLAG_SSCP_NORM;
      v.rh[0] = type == 0x11 ? 0x03 : 0x0B;
      v.rh[1] = 0x80;
      v.data_ptr = const_cast<void *>(data);
      v.data_length = static_cast<uint16_t>(len);
      break;
    default:
      return SC_ERR_SEND_MESSNOTSUP;
  }
  uint32_t os = 0;
  const uint16_t w = sci_com(r, v, budget, &os);
  if (w) {
    *sec = os;
    return w;
  }
  *sec = v.sec_rc;
  if (v.prim_rc) return v.prim_rc;
  const bool definite = (v.rh[1] & 0xA0) && !(v.rh[1] & 0x10);
  if (!definite) return 0;
  const uint16_t b = sci_bid(r, budget, sec);
  if (b) return b;
  if (r.bid_verb.prim_rc) return r.bid_verb.prim_rc;
  if (r.bid_verb.message_type != 0x02) {
    sc_i_tr_verb(r, "Erreur Rui", r.bid_verb, true);
    if (r.bid_verb.data_length) *sec = first4(r.bid_verb.peek_data, r.bid_verb.data_length);
    return (r.bid_verb.flag2 & 0x0A) ? SC_ERR_SEND_RCV_EXP : SC_ERR_SEND_RCV_NORM;
  }
  uint8_t buf[512];
  int32_t n = sizeof buf;
  int32_t zero = 0;
  const uint16_t rc = sci_rec(r, r.read_verb, r.bid_verb.flag2 & 0x0F, buf, &n, &zero, sec, nullptr);
  return rc == SC_ERR_RSP_POS ? 0 : rc;
}

uint16_t sci_response(record &r, bool negative, const lua_verb_record &req, const void *data, int32_t len,
                      int32_t *budget, uint32_t *sec) {
  if (!negative && (req.rh[1] & 0x10)) return 0;
  lua_verb_record &v = r.write_verb;
  // The request may be the read record itself: keep what is needed first.
  const uint8_t th4 = req.th[4], th5 = req.th[5], flow = req.flag2 & 0x0F, rh0 = req.rh[0], rh1 = req.rh[1];
  std::string own;
  if (!data || !len) {
    own.assign(static_cast<const char *>(req.data_ptr ? req.data_ptr : ""), req.data_ptr ? req.data_length : 0);
  }
  clear(v, LUA_OPCODE_RUI_WRITE, &r.write_sem);
  v.sid = r.sid;
  v.th[4] = th4;
  v.th[5] = th5;
  v.flag1 = flow;
  v.rh[0] = static_cast<uint8_t>(0x80 | (rh0 & 0x68) | 0x03);
  v.rh[1] = static_cast<uint8_t>((rh1 & 0xA0) | (negative ? 0x10 : 0));
  if (data && len) {
    v.data_ptr = const_cast<void *>(data);
    v.data_length = static_cast<uint16_t>(len);
  } else if (!own.empty()) {
    v.data_ptr = own.data();
    v.data_length = static_cast<uint16_t>(own.size());
  }
  if (!negative && v.data_length) v.rh[0] |= 0x04;
  int32_t b = *budget < 0 || *budget >= 20000 ? *budget : 20000;
  uint32_t os = 0;
  const uint16_t w = sci_com(r, v, &b, &os);
  if (w) {
    *sec = os;
    return w;
  }
  *sec = v.sec_rc;
  return v.prim_rc;
}

uint16_t sci_bid(record &r, int32_t *budget, uint32_t *sec) {
  lua_verb_record &v = r.bid_verb;
  if (r.bid_in_progress && v.post_handle && v.post_handle->posted()) {
    r.bid_in_progress = false;
    *sec = v.sec_rc;
    return v.prim_rc;
  }
  if (!r.bid_in_progress) {
    clear(v, LUA_OPCODE_RUI_BID, &r.bid_sem);
    v.sid = r.sid;
  }
  uint32_t os = 0;
  const uint16_t w = sci_com(r, v, budget, &os);
  if (w) {
    r.bid_in_progress = true;
    *sec = os;
    return w;
  }
  r.bid_in_progress = false;
  *sec = v.sec_rc;
  return v.prim_rc;
}

uint16_t sci_purge(record &r, lua_verb_record &read, uint32_t *sec) {
  veq::kernel::event_sem sem;
  lua_verb_record v;
  clear(v, LUA_OPCODE_RUI_PURGE, &sem);
  v.sid = r.sid;
  v.data_ptr = &read;
  int32_t b = 20000;
  uint32_t os = 0;
  const uint16_t w = sci_com(r, v, &b, &os);
  if (w) {
    *sec = os;
    return w;
  }
  if (v.prim_rc && v.sec_rc != LUA_NO_READ_TO_PURGE) {
    *sec = v.sec_rc;
    return v.prim_rc;
  }
  if (!read.post_handle->posted()) {
    const err e = read.post_handle->wait(std::chrono::milliseconds(5000), clk());
    if (e == err::timeout) return SC_ERR_TIMEOUT;
    if (e != err::ok) return SC_ERR_OS2;
  }
  return 0;
}

uint16_t sci_rec(record &r, lua_verb_record &v, uint8_t flows, void *buf, int32_t *len, int32_t *budget, uint32_t *sec,
                 uint8_t *rh_out) {
  const int32_t size = *len;
  *len = 0;
  clear(v, LUA_OPCODE_RUI_READ, &r.read_sem);
  v.sid = r.sid;
  v.data_ptr = buf;
  v.max_length = static_cast<uint16_t>(size < 0 ? 0 : size > 0xFFFF ? 0xFFFF : size);
  v.flag1 = static_cast<uint8_t>(flows | (*budget == 0 ? LUA_FLAG_NOWAIT : 0));
  uint32_t os = 0;
  const uint16_t w = sci_com(r, v, budget, &os);
  if (w == SC_ERR_OS2) {
    *sec = os;
    return w;
  }
  if (w == SC_ERR_TIMEOUT) {
    if (g_timeout_hook) g_timeout_hook(&v);
    const uint16_t p = sci_purge(r, v, sec);
    if (p) return p;
    if (!(v.prim_rc == LUA_OK && v.data_length)) return SC_ERR_TIMEOUT;
  }
  if (r.bid_in_progress && r.bid_sem.posted()) r.bid_in_progress = false;
  if (v.prim_rc) {
    if (v.prim_rc == LUA_UNSUCCESSFUL && v.sec_rc == LUA_NO_DATA) return SC_ERR_NODATA;
    *sec = v.sec_rc;
    return v.prim_rc;
  }
  if (rh_out) std::memcpy(rh_out, v.rh, 3);
  if (g_verbose > 3) sc_i_tr_lua(r, v);
  *sec = static_cast<uint32_t>(v.message_type) << 24;
  const bool eri = (v.rh[1] & 0x10) != 0;
  int32_t b = *budget;
  uint32_t rsec = 0;
  auto answer = [&](bool neg, const void *d, int32_t n) { return sci_response(r, neg, v, d, n, &b, &rsec); };
  uint16_t rc;
  switch (v.message_type) {
    case 0x01:
      if (v.rh[0] & 0x04) {  // exception request
        const uint32_t sense = first4(buf, v.data_length);
        rc = answer(true, nullptr, 0);
        if (rc) { *sec = rsec; return rc; }
        *sec = sense;
        return SC_ERR_EXR;
      }
      if (r.use_fastpath && eri && (v.rh[0] & 0x01)) r.fastpath_active = true;
      *len = v.data_length;
      if (eri) return 0;
      if (r.rsp_mode == 1) {
        rc = answer(false, nullptr, 0);
        if (rc) { *sec = rsec; return rc; }
      } else {
        r.rsp_pending = true;
      }
      return 0;
    case 0x02:
      if (v.rh[1] & 0x10) {
        const uint32_t sense = first4(buf, v.data_length);
        *sec = sense;
        const uint16_t s2 = static_cast<uint16_t>(sense >> 16);
        return (s2 == 0x0800 || s2 == 0x0819 || s2 == 0x0826) ? SC_ERR_NEGIMS : SC_ERR_NEGVTAM;
      }
      return SC_ERR_RSP_POS;
    case 0x11:
      *len = v.data_length;
      if (!eri) {
        rc = answer(false, nullptr, 0);
        if (rc) { *sec = rsec; return rc; }
      }
      *sec = first4(buf, v.data_length);
      return SC_ERR_SSCPDATA;
    case 0x31: {
      const uint8_t code = 0x31;
      *len = v.data_length;
      rc = answer(false, &code, 1);
      if (rc) { *sec = rsec; return rc; }
      return SC_ERR_MESSTYPE;
    }
    case 0x32:
      answer(false, nullptr, 0);
      r.open = false;
      return SC_ERR_SESSION_CLOSE;
    case 0x80: case 0x81: case 0x82: case 0x84: case 0xC9:
      answer(false, nullptr, 0);
      *len = v.data_length;
      return SC_ERR_MESSTYPE;
    case 0x83:
      if (!eri) {
        rc = answer(false, nullptr, 0);
        if (rc) { *sec = rsec; return rc; }
      }
      return SC_ERR_CANCEL;
    case 0xA0: {
      const uint8_t code = 0xA0;
      rc = answer(false, &code, 1);
      if (rc) { *sec = rsec; return rc; }
      return SC_ERR_READY;
    }
    case 0xA1:
      answer(false, nullptr, 0);
      return SC_ERR_NOTREADY;
    case 0xA2: {
      if (v.data_length >= 2) static_cast<uint8_t *>(buf)[1] = 0x50;
      rc = answer(false, buf, v.data_length);
      if (rc) { *sec = rsec; return rc; }
      return SC_ERR_MESSTYPE;
    }
    case 0xC0:
      answer(false, nullptr, 0);
      return SC_ERR_ENDREQUESTED;
    case 0xC8:
      rc = answer(false, nullptr, 0);
      if (rc) { *sec = rsec; return rc; }
      return SC_ERR_MESSTYPE;
    default:
      return SC_ERR_MESSNOTSUP;
  }
}

}  // namespace sclua

SL_API void sclua32_set_timeout_hook(void (*fn)(lua_verb_record *)) { sclua::g_timeout_hook = fn; }

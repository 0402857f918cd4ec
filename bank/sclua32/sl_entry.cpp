// SCLUA32's entry points: the session table, the start and end sequences,
// the options and commands, conversion and the code texts.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "sl_int.h"
#include "veq/trace32.h"

namespace sclua {

namespace {

using veq::kernel::err;

veq::kernel::clock *g_clock = nullptr;
int g_own_level = 0;
int *g_level = [] {
  int *cell = nullptr;
  TRC_levelAddr(&cell);
  return cell ? cell : &g_own_level;
}();

std::mutex g_table_guard;  // the table lock's own creation
veq::kernel::mutex_sem &table_lock() {
  static veq::kernel::mutex_sem m;
  return m;
}
record *g_slots[kSessions + 1] = {};

constexpr int kLockMs = 120000;

uint16_t lock_session(record &r, uint32_t *sec) {
  const err e = r.lock.request(std::chrono::milliseconds(kLockMs), clk());
  if (e == err::ok) return 0;
  if (e == err::timeout) {
    sc_i_tr_errcom(r, "SCI_LOCK", SC_ERR_RESVER, 0);
    return SC_ERR_RESVER;
  }
  if (sec) *sec = static_cast<uint32_t>(e);
  sc_i_tr_errcom(r, "SCI_LOCK", SC_ERR_OS2, static_cast<uint32_t>(e));
  return SC_ERR_OS2;
}

uint16_t unlock_session(record &r, uint32_t *sec) {
  const err e = r.lock.release();
  if (e == err::ok) return 0;
  if (sec) *sec = static_cast<uint32_t>(e);
  sc_i_tr_errcom(r, "SCI_UNLOCK", SC_ERR_OS2, static_cast<uint32_t>(e));
  return SC_ERR_OS2;
}

record *session_of(uint32_t sd) {
  if (sd == 0 || sd > kSessions) return nullptr;
  return g_slots[sd];
}

void free_slot(uint32_t *sd) {
  std::lock_guard<std::mutex> g(g_table_guard);
  if (*sd >= 1 && *sd <= kSessions) {
    delete g_slots[*sd];
    g_slots[*sd] = nullptr;
  }
  *sd = 0;
}

uint16_t sci_close(record &r, int32_t ms, bool forced, uint32_t *sec);

// Converts with the node's CONVERT.
uint16_t convert(const void *src, void *dst, int32_t len, uint8_t dir, uint32_t *sec) {
  convert_record c{};
  c.opcode = SVC_CONVERT;
  c.direction = dir;
  c.char_set = 2;
  c.length = static_cast<uint16_t>(len < 0 ? 0 : len);
  c.source = src;
  c.target = dst;
  ACSSVC(&c);
  if (c.prim_rc && sec) *sec = c.sec_rc;
  return c.prim_rc;
}

uint16_t sci_open(record &r, const char *lu, const char *app, int32_t timeout, uint32_t *sid_out, uint32_t *sec) {
  std::snprintf(r.luname, sizeof r.luname, "%s", lu);
  int32_t budget = timeout;
  if (!r.sid) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      lua_verb_record &v = r.start_verb;
      v = lua_verb_record{};
      v.verb = LUA_VERB_RUI;
      v.verb_length = 0x40;
      v.opcode = LUA_OPCODE_RUI_INIT;
      std::memset(v.luname, ' ', 8);
      std::memcpy(v.luname, lu, std::strlen(lu));
      v.post_handle = &r.start_sem;
      uint32_t os = 0;
      const uint16_t w = sci_com(r, v, &budget, &os);
      const bool retry = v.prim_rc == LUA_SESSION_FAILURE || (v.prim_rc == LUA_STATE_CHECK && v.sec_rc == LUA_NO_RUI_SESSION);
      if (attempt == 0 && retry) continue;
      if (w) {
        if (w == SC_ERR_TIMEOUT) {
          uint32_t s2 = 0;
          sci_close(r, 120000, true, &s2);
          return SC_ERR_TIMEOUT;
        }
        *sec = os;
        return SC_ERR_OS2;
      }
      if (v.prim_rc) {
        *sec = v.sec_rc;
        return v.prim_rc;
      }
      r.sid = v.sid;
      break;
    }
    const std::size_t n = std::strlen(app);
    const uint16_t c = convert(app, r.hostapp, static_cast<int32_t>(n), 0, sec);
    if (c) {
      uint32_t s2 = 0;
      sci_close(r, 120000, true, &s2);
      return c;
    }
    r.hostapp_len = static_cast<uint32_t>(n);
  }
  if (sid_out) *sid_out = r.sid;
  if (r.lu_type == 0) {
    uint8_t ru[64] = {0x01, 0x06, 0x81, 0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xF3};
    ru[13] = static_cast<uint8_t>(r.hostapp_len);
    std::memcpy(ru + 14, r.hostapp, r.hostapp_len);
    const uint32_t n = r.hostapp_len + 17;
    ru[14 + r.hostapp_len] = ru[15 + r.hostapp_len] = ru[16 + r.hostapp_len] = 0;
    const uint16_t rc = sci_send(r, 0xF1, ru, static_cast<int32_t>(n), &budget, sec);
    if (rc && rc != SC_ERR_SEND_RCV_EXP) {
      uint32_t s2 = 0;
      sci_close(r, 120000, true, &s2);
      return rc;
    }
  }
  const uint8_t flows = static_cast<uint8_t>(LUA_FLAG_LU_EXP | (r.lu_type == 0 ? 0 : LUA_FLAG_SSCP_NORM));
  bool app_sent = false;
  uint16_t rc = 0;
  while (!r.open) {
    uint8_t buf[512];
    int32_t n = sizeof buf;
    rc = sci_rec(r, r.read_verb, flows, buf, &n, &budget, sec, nullptr);
    if (rc == 0 || rc == SC_ERR_SSCPDATA) {
      if (r.lu_type == 2 && !app_sent) {
        app_sent = true;
        const uint16_t s = sci_send(r, 0x11, r.hostapp, static_cast<int32_t>(r.hostapp_len), &budget, sec);
        if (s && s != SC_ERR_SEND_RCV_EXP) {
          rc = s;
          break;
        }
      }
      continue;
    }
    if (rc == SC_ERR_RSP_POS) continue;
    if (rc == SC_ERR_READY) {
      r.open = true;
      r.rsp_pending = false;
      break;
    }
    if (rc == SC_ERR_MESSTYPE) {
      const uint8_t mt = static_cast<uint8_t>(*sec >> 24);
      if (mt == 0xA2 || mt == 0x31) continue;
    }
    break;
  }
  if (!r.open) {
    sc_i_tr_verb(r, "Erreur Rui", r.read_verb, true);
    uint32_t s2 = 0;
    sci_close(r, 120000, true, &s2);
    return rc;
  }
  // SDT ended the start: the session is open.
  *sec = 0;
  return 0;
}

uint16_t sci_close(record &r, int32_t ms, bool forced, uint32_t *sec) {
  int32_t budget = ms;
  if (r.open && r.sid) {
    uint16_t rc;
    uint32_t s = 0;
    if (r.close_proc == 1) {
      uint8_t ru[40] = {0x01, 0x06, 0x83, static_cast<uint8_t>(forced ? 0x54 : 0x74), 0xF3,
                        static_cast<uint8_t>(r.hostapp_len)};
      std::memcpy(ru + 6, r.hostapp, r.hostapp_len);
      rc = sci_send(r, 0xF2, ru, static_cast<int32_t>(r.hostapp_len + 6), &budget, &s);
    } else {
      rc = sci_send(r, 0xC2, nullptr, 0, &budget, &s);
    }
    if (rc == 0 || rc == SC_ERR_SEND_RCV_EXP || rc == SC_ERR_SEND_RCV_NORM) {
      while (r.open) {
        uint8_t buf[512];
        int32_t n = sizeof buf;
        rc = sci_rec(r, r.read_verb, LUA_FLAG_LU_EXP, buf, &n, &budget, &s, nullptr);
        if (rc == 0 || rc == SC_ERR_NOTREADY) continue;
        if (rc == SC_ERR_SESSION_CLOSE) {
          r.open = false;
          rc = 0;
        }
        break;
      }
    }
    if (rc) *sec = s;
  }
  veq::kernel::event_sem sem;
  lua_verb_record v{};
  v.verb = LUA_VERB_RUI;
  v.verb_length = 0x40;
  v.opcode = LUA_OPCODE_RUI_TERM;
  v.post_handle = &sem;
  if (r.sid) {
    v.sid = r.sid;
  } else {
    std::memset(v.luname, ' ', 8);
    std::memcpy(v.luname, r.luname, std::strlen(r.luname));
  }
  int32_t b = 120000;
  uint32_t os = 0;
  const uint16_t w = sci_com(r, v, &b, &os);
  r.sid = 0;
  r.open = false;
  r.rsp_pending = false;
  if (w) {
    if (w == SC_ERR_OS2) *sec = os;
    return w;
  }
  if (v.prim_rc) {
    if (v.prim_rc == LUA_SESSION_FAILURE || (v.prim_rc == LUA_STATE_CHECK && v.sec_rc == LUA_NO_RUI_SESSION)) return 0;
    // Without a session at the node there is nothing left to end.
    if (v.prim_rc == LUA_PARAMETER_CHECK) return 0;
    *sec = v.sec_rc;
  }
  return v.prim_rc;
}

uint16_t rsp_state_check(uint32_t *sec) {
  *sec = 0x200A0000;  // LUA_SC_PROTOCOL_VIOLATION
  return LUA_STATE_CHECK;
}

}  // namespace

int g_verbose = 0;
veq::kernel::clock &clk() { return g_clock ? *g_clock : veq::kernel::system_clock(); }
int trace_level() { return *g_level; }

}  // namespace sclua

using namespace sclua;

SL_API void sclua32_set_clock(veq::kernel::clock *c) { g_clock = c; }

SL_API uint16_t SC_SESS_INIT(uint32_t *sd, int32_t lu_type) {
  if (!sd) return 1;
  std::lock_guard<std::mutex> g(g_table_guard);
  if (table_lock().request(std::chrono::milliseconds(kLockMs), clk()) != err::ok) return SC_ERR_OS2;
  int slot = 0;
  for (int i = 1; i <= kSessions && !slot; ++i)
    if (!g_slots[i]) slot = i;
  if (!slot) {
    table_lock().release();
    return 1;
  }
  auto *r = new (std::nothrow) record;
  if (!r) {
    table_lock().release();
    return 1;
  }
  g_slots[slot] = r;
  *sd = static_cast<uint32_t>(slot);
  table_lock().release();
  r->lu_type = static_cast<uint16_t>(lu_type);
  r->close_proc = lu_type == 0 ? 1 : 2;
  const uint8_t t0[5][3] = {{0x02, 0x90, 0x80}, {0x00, 0x90, 0x00}, {0x01, 0x80, 0x20}, {0x03, 0x80, 0xA0}, {0, 0, 0}};
  std::memcpy(r->rh, t0, sizeof t0);
  if (lu_type != 0) {
    r->rh[T_ONLY][1] = 0x90;
    r->rh[T_ONLY][2] = 0x20;
  }
  if (g_verbose >= 1) {
    TRC_printf("%s: ** General communications characteristics: **\n", "SC_SESS_INIT");
    TRC_printf("%s: timer_rsp=%ld\n", "SC_SESS_INIT", static_cast<long>(r->timer_rsp));
    TRC_printf("%s: rsp_mode=%s\n", "SC_SESS_INIT", r->rsp_mode == 1 ? "AUTO" : "MANUAL");
    TRC_printf(lu_type == 0 ? "%s: LU TYPE 0 - CLOSE_TERMSELF\n" : "%s: LU TYPE 2 - CLOSE_RSHUTD\n", "SC_SESS_INIT");
    const char *const heads[4] = {"%s: rh (FIRST)= ", "\n%s: rh (MIDDLE)= ", "\n%s: rh (LAST)= ", "\n%s: rh (ONLY)= "};
    for (int t = 0; t < 4; ++t) {
      TRC_printf(heads[t], "SC_SESS_INIT");
      for (int b = 0; b < 3; ++b) TRC_printf("%.2x", r->rh[t][b]);
    }
    TRC_printf("\n");
  }
  return 0;
}

static uint16_t sc_open_impl(uint32_t *sd, int32_t lu_type, const char *lu, const char *app, int32_t timeout, uint32_t *sid,
                        uint32_t *sec) {
  if (!sd) return SC_ERR_SECRC;
  if (!session_of(*sd) && SC_SESS_INIT(sd, lu_type) != 0) return SC_ERR_OS2;
  record &r = *session_of(*sd);
  const std::size_t lun = lu ? std::strlen(lu) : 0;
  const std::size_t appn = app ? std::strlen(app) : 0;
  uint16_t bad = 0;
  if (lun < 1 || lun > 8) bad = SC_ERR_LUNAME;
  else if (appn < 1 || appn > kHostApp - 1) bad = SC_ERR_HOSTAPP;
  else if (!sec) bad = SC_ERR_SECRC;
  if (bad) {
    sc_i_tr_errcom(r, "SC_OPEN", bad, 0);
    return bad;
  }
  *sec = 0;
  if (r.open) {
    sc_i_tr_errcom(r, "SC_OPEN", SC_ERR_ALREADY_OPEN, 0);
    return SC_ERR_ALREADY_OPEN;
  }
  const uint16_t l = lock_session(r, sec);
  if (l) return l;
  uint16_t rc = sci_open(r, lu, app, timeout, sid, sec);
  if (rc == LUA_PARAMETER_CHECK && *sec == LUA_BAD_SESSION_ID) {
    r.sid = 0;
    *sec = 0;
    rc = sci_open(r, lu, app, timeout, sid, sec);
  }
  const uint16_t u = unlock_session(r, sec);
  if (rc) {
    free_slot(sd);
    return rc;
  }
  return u ? u : rc;
}

static uint16_t sc_close_impl(uint32_t *sd, int32_t mode, uint32_t *sec) {
  if (!sd) return SC_ERR_SECRC;
  record *rp = session_of(*sd);
  if (!rp) return SC_ERR_DESCRIPTOR;
  record &r = *rp;
  if (!sec) {
    sc_i_tr_errcom(r, "SC_CLOSE", SC_ERR_SECRC, 0);
    return SC_ERR_SECRC;
  }
  *sec = 0;
  const uint16_t l = lock_session(r, sec);
  if (l) return l;
  uint16_t rc;
  if (mode == 0) {
    rc = sci_close(r, 60000, false, sec);
  } else if (mode == 1) {
    rc = sci_close(r, 180000, true, sec);
  } else {
    // An unknown mode still ends a live session (forced) before the record
    // goes, so that no LU is left in session with nobody to end it.
    uint32_t s2 = 0;
    if (r.sid) sci_close(r, 180000, true, &s2);
    sc_i_tr_errcom(r, "SC_CLOSE", SC_ERR_CLOSE_MODE, 0);
    rc = SC_ERR_CLOSE_MODE;
  }
  const uint16_t u = unlock_session(r, sec);
  if (u) return u;
  free_slot(sd);
  return rc;
}

static uint16_t sc_send_impl(uint32_t sd, int32_t type, void *data, int32_t len, uint32_t *sec) {
  record *rp = session_of(sd);
  if (!rp) return SC_ERR_DESCRIPTOR;
  record &r = *rp;
  if (!data || !sec) {
    sc_i_tr_errcom(r, "SC_SEND", !data ? SC_ERR_BUFFER : SC_ERR_SECRC, 0);
    return SC_ERR_SECRC;
  }
  *sec = 0;
  r.fastpath_active = false;
  if (!r.open) {
    sc_i_tr_errcom(r, "SC_SEND", SC_ERR_SESSION_CLOSE, 0);
    return SC_ERR_SESSION_CLOSE;
  }
  if (type == 1 && r.rsp_pending) return rsp_state_check(sec);
  if (len < 0 || len > 0xFFFF) {
    sc_i_tr_errcom(r, "SC_SEND", LUA_PARAMETER_CHECK, 0);
    return LUA_PARAMETER_CHECK;
  }
  const uint16_t l = lock_session(r, sec);
  if (l) return l;
  int32_t budget = r.timer_rsp;
  uint16_t rc;
  if (type == 1) {
    rc = sci_send(r, 0x01, data, len, &budget, sec);
  } else {
    rc = sci_response(r, type == 4, r.read_verb, data, len, &budget, sec);
    if (rc == 0) r.rsp_pending = false;
  }
  const uint16_t u = unlock_session(r, sec);
  return u ? u : rc;
}

static uint16_t sc_receive_impl(uint32_t sd, void *buf, int32_t *len, int32_t timeout, uint32_t *sec) {
  record *rp = session_of(sd);
  if (!rp) return SC_ERR_DESCRIPTOR;
  record &r = *rp;
  if (!buf || !sec || !len) {
    sc_i_tr_errcom(r, "SC_RECEIVE", !buf ? SC_ERR_BUFFER : !sec ? SC_ERR_SECRC : SC_ERR_BUFFERL, 0);
    return SC_ERR_SECRC;
  }
  if (!r.open) {
    sc_i_tr_errcom(r, "SC_RECEIVE", SC_ERR_SESSION_CLOSE, 0);
    return SC_ERR_SESSION_CLOSE;
  }
  *sec = 0;
  if (r.rsp_pending) return rsp_state_check(sec);
  const uint16_t l = lock_session(r, sec);
  if (l) return l;
  if ((r.use_fastpath && r.fastpath_active) || r.rtr_requested) {
    int32_t b = r.timer_rsp;
    uint32_t s = 0;
    sci_send(r, 0x05, nullptr, 0, &b, &s);
    r.use_fastpath = r.use_fastpath;  // the option stays; the state goes
    r.fastpath_active = false;
    r.rtr_requested = false;
    TRC_POINT(g_level, 2, "SCLUA32", "WARNING: fastpath deactivated after RTR!");
  }
  int32_t budget = timeout;
  uint8_t rh[3] = {};
  const uint16_t rc = sci_rec(r, r.read_verb, LUA_FLAG_LU_NORM | LUA_FLAG_LU_EXP, buf, len, &budget, sec, rh);
  if (rc == 0) *sec = rh[0] | (rh[1] << 8) | (static_cast<uint32_t>(rh[2]) << 16);
  const uint16_t u = unlock_session(r, sec);
  return u ? u : rc;
}

static uint16_t sc_set_impl(uint32_t sd, int32_t option, void **list) {
  record *rp = session_of(sd);
  if (!rp) return SC_ERR_DESCRIPTOR;
  record &r = *rp;
  void *v = list ? list[0] : nullptr;
  switch (option) {
    case 1: {
      if (!v) return 0;
      const unsigned long x = std::strtoul(static_cast<const char *>(v), nullptr, 16);
      int t;
      uint16_t c;
      if (x & 0x1000) { t = T_FIRST; c = CH_FIRST; }
      else if (x & 0x4000) { t = T_MIDDLE; c = CH_MIDDLE; }
      else if (x & 0x2000) { t = T_LAST; c = CH_LAST; }
      else if (x & 0x8000) { t = T_ONLY; c = CH_ONLY; }
      else { t = T_FREE; c = CH_FREE; }
      r.chain = c;
      uint8_t *rh = r.rh[t];
      rh[0] = static_cast<uint8_t>(((x & 0x04) ? 0x02 : 0) | ((x & 0x08) ? 0x01 : 0));
      rh[1] = static_cast<uint8_t>(((x & 0x20) ? 0x80 : 0) | ((x & 0x40) ? 0x20 : 0) | ((x & 0x80) ? 0x10 : 0));
      rh[2] = static_cast<uint8_t>(((x & 0x01) ? 0x80 : 0) | ((x & 0x02) ? 0x40 : 0) | ((x & 0x10) ? 0x20 : 0));
      return 0;
    }
    case 2: r.timer_rsp = v ? *static_cast<int32_t *>(v) : 30000; return 0;
    case 3: r.chain = v ? *static_cast<uint16_t *>(v) : uint16_t{CH_ONLY}; return 0;
    case 4: r.close_proc = v ? *static_cast<uint8_t *>(v) : uint8_t{1}; return 0;
    case 6: r.use_fastpath = v ? std::atoi(static_cast<const char *>(v)) != 0 : true; return 0;
    case 8: {
      if (!v) return 1;
      const int m = std::atoi(static_cast<const char *>(v));
      if (m != 1 && m != 2) {
        r.rsp_mode = 1;
        return 1;
      }
      r.rsp_mode = static_cast<uint16_t>(m);
      return 0;
    }
    default: return 1;
  }
}

static uint16_t sc_control_impl(uint32_t sd, int32_t command, void **list) {
  record *rp = session_of(sd);
  if (!rp) return SC_ERR_DESCRIPTOR;
  record &r = *rp;
  switch (command) {
    case 1: r.rtr_requested = true; return 0;
    case 2: r.rtr_requested = false; return 0;
    case 3: {
      if (!list) return 1;
      if (r.err.empty()) {
        list[0] = nullptr;
        return 0;
      }
      char *copy = static_cast<char *>(std::malloc(r.err.size() + 1));
      if (!copy) return 1;
      std::memcpy(copy, r.err.c_str(), r.err.size() + 1);
      list[0] = copy;
      r.err.clear();
      return 0;
    }
    case 6: {
      if (list && list[0]) g_verbose = std::atoi(static_cast<const char *>(list[0]));
      else ++g_verbose;
      if (g_verbose > 5) g_verbose = 1;
      TRC_POINT(g_level, 1, "SCLUA32", "%s: verbose level=%d", "SC_CONTROL", g_verbose);
      return 0;
    }
    case 7: {
      int32_t b = r.timer_rsp;
      uint32_t s = 0;
      return sci_send(r, 0xC1, nullptr, 0, &b, &s);
    }
    case 8: case 9: {
      if (!list) return 1;
      const char *lentext = static_cast<const char *>(list[0]);
      const void *data = list[1];
      int32_t n = lentext ? std::atoi(lentext) : 0;
      if (n < 0 || (n > 0 && !data)) return 1;
      // The length cannot pass the data: a sense is four bytes, the data of
      // a positive response a text whose end bounds it.
      if (command == 9 && n > 4) n = 4;
      if (command == 8 && n > 0) n = static_cast<int32_t>(strnlen(static_cast<const char *>(data), static_cast<std::size_t>(n)));
      int32_t b = r.timer_rsp;
      uint32_t s = 0;
      const uint16_t rc = sci_response(r, command == 9, r.read_verb, n ? data : nullptr, n, &b, &s);
      if (rc == 0) r.rsp_pending = false;
      return rc;
    }
    case 10: {
      int32_t b = r.timer_rsp;
      uint32_t s = 0;
      return sci_send(r, 0x83, nullptr, 0, &b, &s);
    }
    default: return 1;
  }
}

SL_API uint16_t SC_ASC2EB(void *src, void *dst, int32_t len, uint32_t *sec) {
  if (sec) *sec = 0;
  if (!src || !dst) return SC_ERR_SECRC;
  return convert(src, dst, len, 0, sec);
}

SL_API uint16_t SC_EB2ASC(void *src, void *dst, int32_t len, uint32_t *sec) {
  if (sec) *sec = 0;
  if (!src || !dst) return SC_ERR_SECRC;
  return convert(src, dst, len, 1, sec);
}

SL_API void SC_ERR_MESS(uint16_t prim, uint32_t sec, char *ptext, char *stext) {
  if (ptext) {
    if (const char *n = lua_prim_name(prim)) std::snprintf(ptext, 40, "%-29s", n);
    else if (const char *s = sc_code_name(prim)) std::snprintf(ptext, 40, "%s", s);
    else std::snprintf(ptext, 40, "%04x", prim);
  }
  if (stext) {
    if (const char *n = lua_sec_name(sec)) std::snprintf(stext, 40, "%-30s", n);
    else std::snprintf(stext, 40, "%08lx", static_cast<unsigned long>(sec));
  }
}

// The exported entry points with their entry and exit lines.
#define SL_TRACE_IN(name, n) TRC_POINT(g_level, 3, "SCLUA32", "> %s(%d)", name, static_cast<int>(n))
#define SL_TRACE_OUT(name, rc) TRC_POINT(g_level, 3, "SCLUA32", "< %s(%.4x)", name, static_cast<unsigned>(rc))

SL_API uint16_t SC_OPEN(uint32_t *sd, int32_t lu_type, const char *lu, const char *app, int32_t timeout, uint32_t *sid,
                        uint32_t *sec) {
  SL_TRACE_IN("SC_OPEN", sd ? *sd : 0);
  TRC_POINT(g_level, 4, "SCLUA32", "SC_OPEN: lu_type=%d luname=%s hostname=%s timeout=%ld", static_cast<int>(lu_type),
            lu ? lu : "(null)", app ? app : "(null)", static_cast<long>(timeout));
  const uint16_t rc = sc_open_impl(sd, lu_type, lu, app, timeout, sid, sec);
  if (rc == 0 && sd) TRC_POINT(g_level, 4, "SCLUA32", "SC_OPEN: sd=%u ulSessionID=%lu", *sd, static_cast<unsigned long>(sid ? *sid : 0));
  SL_TRACE_OUT("SC_OPEN", rc);
  return rc;
}

SL_API uint16_t SC_CLOSE(uint32_t *sd, int32_t mode, uint32_t *sec) {
  SL_TRACE_IN("SC_CLOSE", sd ? *sd : 0);
  const uint16_t rc = sc_close_impl(sd, mode, sec);
  SL_TRACE_OUT("SC_CLOSE", rc);
  return rc;
}

SL_API uint16_t SC_SEND(uint32_t sd, int32_t type, void *data, int32_t len, uint32_t *sec) {
  SL_TRACE_IN("SC_SEND", sd);
  TRC_POINT(g_level, 4, "SCLUA32", "SC_SEND: type=%d length=%d", static_cast<int>(type), static_cast<int>(len));
  const uint16_t rc = sc_send_impl(sd, type, data, len, sec);
  SL_TRACE_OUT("SC_SEND", rc);
  return rc;
}

SL_API uint16_t SC_RECEIVE(uint32_t sd, void *buf, int32_t *len, int32_t timeout, uint32_t *sec) {
  SL_TRACE_IN("SC_RECEIVE", sd);
  const uint16_t rc = sc_receive_impl(sd, buf, len, timeout, sec);
  if (rc == 0 && len && sec)
    TRC_POINT(g_level, 4, "SCLUA32", "SC_RECEIVE: length=%d rh=%.6lx", static_cast<int>(*len), static_cast<unsigned long>(*sec));
  SL_TRACE_OUT("SC_RECEIVE", rc);
  return rc;
}

SL_API uint16_t SC_SET(uint32_t sd, int32_t option, void **list) {
  SL_TRACE_IN("SC_SET", option);
  const uint16_t rc = sc_set_impl(sd, option, list);
  SL_TRACE_OUT("SC_SET", rc);
  return rc;
}

SL_API uint16_t SC_CONTROL(uint32_t sd, int32_t command, void **list) {
  SL_TRACE_IN("SC_CONTROL", command);
  const uint16_t rc = sc_control_impl(sd, command, list);
  SL_TRACE_OUT("SC_CONTROL", rc);
  return rc;
}

#undef SL_TRACE_IN
#undef SL_TRACE_OUT

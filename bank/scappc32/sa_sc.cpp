// The host session interface over APPC: a descriptor is a CONV handle;
// opening allocates a conversation from the two item strings, sending and
// receiving map onto the conversation verbs, and ERROR objects become the
// interface's code pair.
#include <cstdlib>
#include <cstring>

#include "sa_int.h"
#include "veq/kernel/sem.h"
#include "veq/sc.h"
#include "veq/trace32.h"

namespace scappc {

uint32_t conv_send_intern(uint32_t h, uint8_t *data, int32_t len);
uint32_t conv_receive_intern(uint32_t h, uint8_t *data, int32_t *len, uint8_t *ind, int32_t timeout_ms);

namespace {

bool g_init = false;
std::mutex g_setup_m;  // the process's own guard of the named mutex's handle
veq::kernel::mutex_sem *g_setup = nullptr;

}  // namespace

// The result conversion: an ERROR object gives its secondary and its folded
// primary, and is deleted.
uint16_t handle_rc(uint32_t e, uint32_t *sec) {
  if (!e) {
    if (sec) *sec = 0;
    SA_TRACE(4, "handleRC (%s) -> OK", "no error");
    return 0;
  }
  const uint16_t p = ERROR_primrc(e);
  const uint32_t s = ERROR_secrc(e);
  HANDLE_delete(e);
  if (sec) *sec = s;
  uint16_t r = p;
  switch (p) {
    case 0x0200: case 0x02F0: case 0x0C00: case 0x0D00: case 0x0E00: case 0x1100: case 0x1200: case 0x1300:
    case 0x1400: case 0x1700: case 0x1800:
      r = SC_ERR_READY;
      break;
    case 0x0500: case 0x0600: case 0x0700: case 0x0800: case 0x0900: case 0x2100:
      r = SC_ERR_SESSION_CLOSE;
      break;
    default:
      break;
  }
  SA_TRACE(4, "handleRC (%d,%ld) -> %d", p, static_cast<long>(s), r);
  return r;
}

namespace {

bool live(uint32_t d) { return HANDLE_isValid(d, SA_CONV) == 1; }

}  // namespace

}  // namespace scappc

using namespace scappc;

SA_API uint16_t SC_SESS_INIT(uint32_t *sd, int32_t) {
  veq::kernel::mutex_sem *m = nullptr;
  {
    std::lock_guard<std::mutex> g(g_setup_m);
    if (!g_setup) {
      auto *made = new veq::kernel::mutex_sem;
      if (veq::kernel::mutex_sem::create("/SEM32/SC_APPC", *made) == veq::kernel::err::ok ||
          veq::kernel::mutex_sem::open("/SEM32/SC_APPC", *made) == veq::kernel::err::ok)
        g_setup = made;
      else
        delete made;  // the set-up goes on without it
    }
    m = g_setup;
  }
  const bool owned = m && m->request() == veq::kernel::err::ok;
  {
    std::lock_guard<std::mutex> g(g_setup_m);
    if (!g_init) {
      SA_TRACE(3, "> SC_SESS_INIT()");
      HANDLE_init(sa_handles_default);
      if (sd) *sd = 0;
      SA_TRACE(3, "< SC_SESS_INIT");
      g_init = true;
    }
  }
  if (owned) m->release();
  return 0;
}

SA_API uint16_t SC_OPEN(uint32_t *sd, int32_t lu_type, const char *local, const char *partner, int32_t,
                        uint32_t *, uint32_t *sec) {
  bool init;
  {
    std::lock_guard<std::mutex> g(g_setup_m);
    init = g_init;
  }
  if (!init) SC_SESS_INIT(sd, lu_type);
  else SA_TRACE(3, "Already initialized");
  SA_TRACE(3, "> SC_OPEN(%d, %s, %s)", static_cast<int>(lu_type), masked(local).c_str(), masked(partner).c_str());
  uint32_t conv = 0;
  const uint16_t rc = handle_rc(CONV_allocate(&conv, local, partner), sec);
  if (sd) *sd = conv;
  return rc;
}

SA_API uint16_t SC_CLOSE(uint32_t *sd, int32_t, uint32_t *sec) {
  if (!sd || !live(*sd)) return SC_ERR_DESCRIPTOR;
  SA_TRACE(3, "> SC_CLOSE (%s)", describe(*sd).c_str());
  HANDLE_delete(*sd);
  *sd = 0;
  if (sec) *sec = 0;
  SA_TRACE(3, "< SC_CLOSE -> OK");
  return 0;
}

SA_API uint16_t SC_SEND(uint32_t sd, int32_t type, void *data, int32_t len, uint32_t *sec) {
  if (!live(sd)) return SC_ERR_DESCRIPTOR;
  const char *kind = type == 2 ? "+RSP" : type == 4 ? "-RSP" : "REQUEST";
  SA_TRACE(3, "> SC_SEND (%s, data='%.*s', length=%d)", kind, data ? (len < 30 ? static_cast<int>(len) : 30) : 0,
           data ? static_cast<const char *>(data) : "", static_cast<int>(len));
  if (type == 1) {
    if (!data && len != 0) {
      if (sec) *sec = 0;
      return SC_ERR_SECRC;
    }
    return handle_rc(conv_send_intern(sd, static_cast<uint8_t *>(data), len), sec);
  }
  if (type == 4) return handle_rc(CONV_sendError(sd, 0), sec);
  if (sec) *sec = 0;
  return 0;
}

SA_API uint16_t SC_RECEIVE(uint32_t sd, void *buf, int32_t *len, int32_t timeout, uint32_t *sec) {
  if (!live(sd)) return SC_ERR_DESCRIPTOR;
  SA_TRACE(3, "> SC_RECEIVE(timeout=%ld)", static_cast<long>(timeout));
  int32_t n = len && buf ? *len : 0;
  uint8_t ind = 0;
  const uint32_t e = conv_receive_intern(sd, static_cast<uint8_t *>(buf), &n, &ind, timeout);
  if (len) *len = n;
  if (e) return handle_rc(e, sec);
  if (ind == 4) return SC_ERR_STATE;
  if (ind == 0) return SC_ERR_NODATA;
  uint32_t s = 0;
  if (ind & 2) s |= 0x01;
  if (ind & 4) s |= 0x20u << 16;
  if (sec) *sec = s;
  SA_TRACE(4, "< SC_RECEIVE -> OK, '%.*s'", n < 30 ? static_cast<int>(n) : 30, buf ? static_cast<char *>(buf) : "");
  return 0;
}

SA_API uint16_t SC_SET(uint32_t, int32_t option, void **) {
  SA_TRACE(3, "> SC_SET(%d) -> do nothing", static_cast<int>(option));
  return 0;
}

SA_API uint16_t SC_CONTROL(uint32_t sd, int32_t cmd, void **list) {
  if (!live(sd)) return SC_ERR_DESCRIPTOR;
  SA_TRACE(3, "> SC_CONTROL(%d)", static_cast<int>(cmd));
  const char *arg = list && list[0] ? static_cast<const char *>(list[0]) : nullptr;
  switch (cmd) {
    case 6:
      if (arg) TRC_setLevel(std::atoi(arg));
      else TRC_incLevel();
      return 0;
    case 12: return handle_rc(CONV_tpEnding(sd), nullptr);
    case 13: {
      const uint32_t tp = CONV_ltp(sd);
      return tp ? handle_rc(TP_ended(tp, 1), nullptr) : 0;
    }
    case 14: {
      static const char *const kNames[] = {"NOFLUSH", "FLUSH", "CONFIRM", "TXN", "TXNCONFIRM"};
      for (int i = 0; arg && i < 5; ++i)
        if (std::strcmp(arg, kNames[i]) == 0) {
          CONV_setMode(sd, i);
          SA_TRACE(3, "New mode: %s", kNames[i]);
          return 0;
        }
      return 1;
    }
    case 15: return handle_rc(CONV_confirm(sd), nullptr);
    case 16: return handle_rc(CONV_flush(sd), nullptr);
    case 17: HANDLE_traceAll(); return 0;
    case 18:
    case 19:
      if (uint32_t e = CONV_sendError(sd, cmd == 18 ? 0 : 1)) HANDLE_delete(e);
      return 0;
    case 20: return handle_rc(CONV_requestToSend(sd), nullptr);
    case 21: return handle_rc(CONV_prepareToReceive(sd), nullptr);
    case 22: return handle_rc(CONV_testRTS(sd), nullptr);
    case 23: return static_cast<uint16_t>(CONV_state(sd) + 10);
    default:
      SA_TRACE(3, "SC_CONTROL command %d not applicable to APPC", static_cast<int>(cmd));
      return 0;
  }
}

SA_API uint16_t SC_ASC2EB(void *src, void *dst, int32_t len, uint32_t *sec) {
  uint32_t s = 0;
  if ((!src || !dst) && len > 0) {
    if (sec) *sec = 0;
    return SC_ERR_SECRC;
  }
  const uint16_t rc = len > 0 ? convert(src, dst, len, 0, 2, &s) : 0;
  if (sec) *sec = s;
  return rc;
}

SA_API uint16_t SC_EB2ASC(void *src, void *dst, int32_t len, uint32_t *sec) {
  uint32_t s = 0;
  if ((!src || !dst) && len > 0) {
    if (sec) *sec = 0;
    return SC_ERR_SECRC;
  }
  const uint16_t rc = len > 0 ? convert(src, dst, len, 1, 2, &s) : 0;
  if (sec) *sec = s;
  return rc;
}

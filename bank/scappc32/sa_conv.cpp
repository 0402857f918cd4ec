// Conversations: allocation (ours and the partner's), sending, receiving
// through RECEIVE_AND_POST with a time limit, the turn, confirmations,
// errors and deallocation by state and mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sa_int.h"
#include "veq/trace32.h"

namespace scappc {

namespace {

veq::kernel::clock *g_clock = nullptr;

const char *const kModes[] = {"noflush", "flush", "confirm", "txn", "txnConfirm"};
const char *const kStates[] = {"reset", "send", "receive", "pendingPost"};
constexpr uint16_t kWrongState = 0x7E00;
constexpr std::size_t kRoom = 65535;

conv_obj *cv(uint32_t h) { return SA_OBJ(conv_obj, h, SA_CONV); }

std::string describe_conv(void *o) {
  const auto *c = static_cast<conv_obj *>(o);
  char b[sa_description];
  const uint32_t id = c->conv_id;
  std::snprintf(b, sizeof b, "{CONV %s %s %s %02X%02X%02X%02X PLU=%s PTP=%s sync=%s %s}",
                c->type ? "mapped" : "basic", kModes[c->mode % 5], kStates[c->state % 4], (id >> 24) & 0xFF,
                (id >> 16) & 0xFF, (id >> 8) & 0xFF, id & 0xFF, c->plu_alias, c->ptp, c->sync ? "confirm" : "none",
                describe(c->tp).c_str());
  return b;
}

void conv_reset(uint32_t h);

// Deleting a conversation deallocates it as its state and mode say.
void clean_conv(void *o) {
  auto *c = static_cast<conv_obj *>(o);
  if (c->state != SA_RESET) {
    appc_verb v{};
    v.conv_id = c->conv_id;
    std::memcpy(v.tp_id, c->tp_id, 8);
    v.opext = c->type;
    v.sync_level = c->sync;
    if (c->state == SA_SEND) v.type = (c->mode == SA_CONFIRM || c->mode == SA_TXN_CONFIRM) ? 0 : 1;
    else v.type = c->type ? 5 : 2;
    if (uint32_t e = tp_verb(v, APPC_DEALLOCATE)) HANDLE_delete(e);
    conv_reset(c->h.handle);
  }
  delete c->rvcb;
  delete c->rsem;
  std::free(c->rbuf);
}

void hooks() {
  static std::once_flag once;
  std::call_once(once, [] { set_type_hooks(SA_CONV, describe_conv, clean_conv); });
}

void conv_reset(uint32_t h) {
  conv_obj *c = cv(h);
  SA_TRACE(3, "CONV_reset %s", describe(h).c_str());
  if (c->state == SA_RESET) return;
  c->state = SA_RESET;
  const uint32_t tp = c->tp;
  c->tp = 0;
  if (tp && HANDLE_isValid(tp, SA_TP)) {
    auto *t = SA_OBJ(tp_obj, tp, SA_TP);
    LIST_remove(t->convs, h);
    if ((t->kind == 1 || c->tp_ending) && !t->ended) TP_ended(tp, 0);
  }
}

// The failure follow-up of a conversation verb's error.
uint32_t follow(uint32_t h, uint32_t e) {
  if (!e) return 0;
  const uint16_t p = ERROR_primrc(e);
  if (p >= 0x0500 && p <= 0x0900 && (p & 0xFF) == 0) conv_reset(h);
  else if (p == kWrongState && cv(h)->state == SA_RESET) ERROR_setPrimrc(e, 0x7700);
  return e;
}

uint32_t wrong_state(uint32_t h, const char *what) {
  char t[sa_error_text];
  std::snprintf(t, sizeof t, "%s (%s) wrong state", what, kStates[cv(h)->state % 4]);
  return follow(h, ERROR_new(kWrongState, 0, t));
}

appc_verb base(const conv_obj *c) {
  appc_verb v{};
  v.conv_id = c->conv_id;
  std::memcpy(v.tp_id, c->tp_id, 8);
  v.opext = c->type;
  v.sync_level = c->sync;
  return v;
}

uint32_t make_conv(uint32_t tp, uint32_t conv_id, uint8_t type, uint8_t sync, uint8_t mode, uint8_t state,
                   const char *ptp, const char *plu_alias, const char *plu_name) {
  hooks();
  const uint32_t h = HANDLE_new(sizeof(conv_obj), SA_CONV);
  auto *c = cv(h);
  c->conv_id = conv_id;
  c->type = type;
  c->sync = sync;
  c->mode = mode;
  c->state = state;
  c->tp = tp;
  std::memcpy(c->tp_id, SA_OBJ(tp_obj, tp, SA_TP)->id, 8);
  std::snprintf(c->ptp, sizeof c->ptp, "%s", ptp);
  std::snprintf(c->plu_alias, sizeof c->plu_alias, "%s", plu_alias);
  std::snprintf(c->plu_name, sizeof c->plu_name, "%s", plu_name);
  c->rvcb = new appc_verb{};
  c->rsem = new veq::kernel::event_sem;
  c->rbuf = static_cast<uint8_t *>(std::malloc(kRoom));
  if (!c->rbuf) ERROR_fatal("Could not allocate buffer");
  LIST_add(SA_OBJ(tp_obj, tp, SA_TP)->convs, h);
  SA_TRACE(3, "NEW %s", describe(h).c_str());
  return h;
}

}  // namespace

veq::kernel::clock &clk() { return g_clock ? *g_clock : veq::kernel::system_clock(); }

uint32_t conv_send_intern(uint32_t h, uint8_t *data, int32_t len);
uint32_t conv_receive_intern(uint32_t h, uint8_t *data, int32_t *len, uint8_t *ind, int32_t timeout_ms);

uint32_t conv_send_intern(uint32_t h, uint8_t *data, int32_t len) {
  conv_obj *c = cv(h);
  SA_TRACE(3, "> CONV_sendIntern %d bytes '%.*s' on %s", static_cast<int>(len), len < 30 ? static_cast<int>(len) : 30,
           data ? reinterpret_cast<char *>(data) : "", describe(h).c_str());
  if (c->state == SA_RECEIVE || c->state == SA_PENDING_POST)
    if (uint32_t e = CONV_requestToSend(h)) return e;
  if (c->state != SA_SEND) return wrong_state(h, "CONV_send");
  if (len < 0 || (len > 0 && !data)) len = 0;
  if (len > static_cast<int32_t>(kRoom)) len = static_cast<int32_t>(kRoom);
  // '!' data: without the mark, each '*' a NUL byte.
  if (len > 0 && data[0] == '!') {
    ++data;
    --len;
    for (int32_t i = 0; i < len; ++i)
      if (data[i] == '*') data[i] = 0;
  }
  appc_verb v = base(c);
  v.dptr = data;
  v.dlen = static_cast<uint16_t>(len);
  v.type = c->mode;
  if (uint32_t e = follow(h, tp_verb(v, APPC_SEND_DATA))) return e;
  if (c->mode == SA_TXN || c->mode == SA_TXN_CONFIRM) c->state = SA_RECEIVE;
  else if (v.rts_rcvd) return CONV_prepareToReceive(h);
  return 0;
}

uint32_t conv_receive_intern(uint32_t h, uint8_t *data, int32_t *len, uint8_t *ind, int32_t timeout_ms) {
  conv_obj *c = cv(h);
  SA_TRACE(3, "> CONV_receiveIntern %s", describe(h).c_str());
  const int32_t room = len && *len > 0 ? (*len > static_cast<int32_t>(kRoom) ? static_cast<int32_t>(kRoom) : *len) : 0;
  if (c->state == SA_SEND)
    if (uint32_t e = CONV_prepareToReceive(h)) return e;
  if (len) *len = 0;
  if (ind) *ind = 0;
  if (c->state == SA_RECEIVE) {
    // The verb reads into the conversation's own room: a caller that gave
    // up waiting may be gone when it completes.
    appc_verb &v = *c->rvcb;
    v = base(c);
    v.fill = 1;
    v.max_len = static_cast<uint16_t>(room);
    v.dptr = c->rbuf;
    v.sema = c->rsem;
    c->rsem->reset();
    const uint32_t e = tp_verb(v, APPC_RECEIVE_AND_POST);
    if (e) {
      SA_TRACE(3, "conv->vcb.primary_rc=%04x,conv->vcb.what_rcvd=%x", v.primary_rc, v.what_rcvd[0]);
      if (ERROR_primrc(e) != AP_DEALLOC_NORMAL) {
        SA_TRACE(3, "An error was detected in the call to RECEIVE_AND_POST");
        return follow(h, e);
      }
      SA_TRACE(3, "A primary return code DEALLOC_NORMAL was detected in the call to RECEIVE_AND_POST. "
                  "It will not be treated as an error.");
      HANDLE_delete(e);
    }
    c->state = SA_PENDING_POST;
  }
  if (c->state != SA_PENDING_POST) return wrong_state(h, "CONV_receive");
  SA_TRACE(3, "CONV_receive: wait %d seconds for completion", static_cast<int>(timeout_ms / 1000));
  const auto t = timeout_ms < 0 ? veq::kernel::forever : veq::kernel::nanos(std::chrono::milliseconds(timeout_ms));
  if (c->rsem->wait(t, clk()) != veq::kernel::err::ok) return ERROR_new(0x6300, 0, "Timeout in RECEIVE_AND_POST");
  c->state = SA_RECEIVE;
  appc_verb &v = *c->rvcb;
  SA_TRACE(3, "After DosSemWait: conv->vcb.primary_rc=%04x,conv->vcb.what_rcvd=%x", v.primary_rc, v.what_rcvd[0]);
  if (v.primary_rc && !v.dlen && !v.what_rcvd[0] && !v.what_rcvd[1])
    return follow(h, ERROR_new(v.primary_rc, v.secondary_rc, "APPC verb RECEIVE_AND_POST"));
  const int32_t n = v.dlen < room ? v.dlen : room;
  if (data && n > 0) std::memcpy(data, c->rbuf, static_cast<std::size_t>(n));
  uint32_t result = 0;
  if (v.what_rcvd[0] == AP_WR_CONFIRM) {
    SA_TRACE(3, "CONV_receive -> AP_CONFIRM_WHAT_RECEIVED");
    appc_verb k = base(c);
    result = follow(h, tp_verb(k, APPC_CONFIRMED));
  } else if (v.what_rcvd[0] == AP_WR_CONFIRM_DEALLOCATE) {
    SA_TRACE(3, "CONV_receive -> AP_CONFIRM_DEALLOCATE");
    appc_verb k = base(c);
    if (uint32_t e = tp_verb(k, APPC_CONFIRMED)) HANDLE_delete(e);
    conv_reset(h);
    if (v.what_rcvd[1] != AP_DATA_COMPLETE) result = ERROR_new(0x0900, 0, "Normal deallocation from peer");
  }
  if (v.what_rcvd[1] == AP_DATA_COMPLETE) {
    if (ind) *ind |= 2;
    if (len) *len = n;
    SA_TRACE(3, "CONV_receive -> AP_DATA_COMPLETE %d bytes '%.*s'", static_cast<int>(n), static_cast<int>(n),
             reinterpret_cast<char *>(c->rbuf));
  } else if (v.what_rcvd[1] == AP_DATA_INCOMPLETE) {
    if (ind) *ind |= 1;
    if (len) *len = n;
    SA_TRACE(3, "CONV_receive -> AP_DATA_INCOMPLETE %d bytes '%.*s'", static_cast<int>(n), static_cast<int>(n),
             reinterpret_cast<char *>(c->rbuf));
  }
  if (v.what_rcvd[0] == AP_WR_SEND) {
    if (c->state != SA_RESET) c->state = SA_SEND;
    if (ind) *ind |= 4;
    SA_TRACE(3, "CONV_receive -> AP_SEND");
  }
  return result;
}

}  // namespace scappc

using namespace scappc;

SA_API void scappc32_set_clock(veq::kernel::clock *c) { scappc::g_clock = c; }

SA_API uint32_t CONV_allocateRaw(uint32_t *conv, uint32_t tp, int32_t type, int32_t sync, int32_t rtn_ctl,
                                 int32_t mode, const char *plu, const char *mode_name, const char *ptp,
                                 int32_t security, const char *user, const char *password, const void *pip,
                                 int32_t pip_length) {
  if (conv) *conv = 0;
  auto *t = SA_OBJ(tp_obj, tp, SA_TP);
  appc_verb v{};
  std::memcpy(v.tp_id, t->id, 8);
  v.opext = static_cast<uint8_t>(type);
  v.sync_level = static_cast<uint8_t>(sync);
  v.rtn_ctl = static_cast<uint8_t>(rtn_ctl);
  v.security = static_cast<uint8_t>(security);
  const std::string p = plu ? plu : "";
  if (!p.empty() && p[0] == '!') {
    std::memset(v.plu_alias, ' ', 8);
    str_pad(p.c_str() + 1, reinterpret_cast<uint8_t *>(v.fqplu_name), 17, 2);
  } else {
    str_pad(p.c_str(), reinterpret_cast<uint8_t *>(v.plu_alias), 8, 0);
  }
  str_pad(mode_name ? mode_name : "", reinterpret_cast<uint8_t *>(v.mode_name), 8, 1);
  const std::string tn = ptp ? ptp : "";
  if (!tn.empty() && tn[0] == '!') {
    std::memset(v.tp_name, 0x40, 64);
    std::memcpy(v.tp_name, tn.data() + 1, std::min<std::size_t>(tn.size() - 1, 64));
  } else {
    str_pad(tn.c_str(), reinterpret_cast<uint8_t *>(v.tp_name), 64, 2);
  }
  str_pad(user ? user : "", reinterpret_cast<uint8_t *>(v.user_id), 10, 2);
  str_pad(password ? password : "", reinterpret_cast<uint8_t *>(v.pwd), 10, 2);
  uint32_t pipbuf = 0;
  if (pip_length > 0 && pip) {
    const int32_t n = pip_length > 0xFFFF ? 0xFFFF : pip_length;
    pipbuf = BUFFER_new(SA_SHARED, pip, n, n + 1, 0);
    v.pip_dptr = BUFFER_first(pipbuf);
    v.pip_dlen = static_cast<uint16_t>(n);
  }
  const uint32_t e = tp_verb(v, APPC_ALLOCATE);
  // The password leaves the record once the verb has it.
  std::memset(v.pwd, 0, sizeof v.pwd);
  if (pipbuf) HANDLE_delete(pipbuf);
  if (e) {
    if (ERROR_primrc(e) == AP_PARAMETER_CHECK && ERROR_secrc(e) == 0x01000000) TP_ended(tp, 0);
    return e;
  }
  char alias[9], fq[18], name[65];
  str_unpad(reinterpret_cast<const uint8_t *>(v.plu_alias), alias, 8, 0);
  str_unpad(reinterpret_cast<const uint8_t *>(v.fqplu_name), fq, 17, 4);
  str_unpad(reinterpret_cast<const uint8_t *>(v.tp_name), name, 64, 4);
  const uint32_t h = make_conv(tp, v.conv_id, static_cast<uint8_t>(type), static_cast<uint8_t>(sync),
                               static_cast<uint8_t>(mode), SA_SEND, name, alias, fq);
  if (conv) *conv = h;
  return 0;
}

SA_API uint32_t CONV_receiveAllocate(uint32_t *conv, const char *ltp, int32_t mode) {
  if (conv) *conv = 0;
  SA_TRACE(3, "> CONV_receiveAllocate %s", ltp ? ltp : "");
  appc_verb v{};
  str_pad(ltp ? ltp : "", reinterpret_cast<uint8_t *>(v.tp_name), 64, 2);
  if (uint32_t e = tp_verb(v, APPC_RECEIVE_ALLOCATE)) return e;
  uint32_t tp = 0;
  if (uint32_t e = tp_create(v.tp_id, 1, &tp)) return e;
  char fq[18], name[65];
  str_unpad(reinterpret_cast<const uint8_t *>(v.fqplu_name), fq, 17, 4);
  str_unpad(reinterpret_cast<const uint8_t *>(v.tp_name), name, 64, 4);
  const uint32_t h = make_conv(tp, v.conv_id, v.opext, v.sync_level, static_cast<uint8_t>(mode), SA_RECEIVE, name,
                               "", fq);
  if (conv) *conv = h;
  return 0;
}

SA_API uint32_t CONV_allocate(uint32_t *conv, const char *local, const char *partner) {
  if (conv) *conv = 0;
  SA_TRACE(3, "> CONV_allocate (%s, %s)", masked(local).c_str(), masked(partner).c_str());
  conv_items it;
  if (uint32_t e = read_items(local, partner, it)) return e;
  if (!*it.ptp) return CONV_receiveAllocate(conv, it.ltp, it.mode);
  uint32_t tp = 0;
  if (uint32_t e = TP_client(&tp, it.ltp, it.llu)) return e;
  uint32_t h = 0;
  const uint32_t e = CONV_allocateRaw(&h, tp, it.conv_type, it.sync_level, 2, it.mode, it.plu, it.modename, it.ptp,
                                      it.security, it.user, it.passwd, *it.pip ? it.pip : nullptr,
                                      static_cast<int32_t>(std::strlen(it.pip)));
  std::memset(it.passwd, 0, sizeof it.passwd);
  if (e) return e;
  if (conv) *conv = h;
  return CONV_flush(h);
}

SA_API uint32_t CONV_send(uint32_t conv, uint32_t buffer) {
  return conv_send_intern(conv, BUFFER_first(buffer), BUFFER_length(buffer));
}

SA_API uint32_t CONV_receive(uint32_t conv, uint32_t buffer, uint8_t *ind, int32_t timeout_s) {
  BUFFER_clear(buffer);
  int32_t len = BUFFER_capacity(buffer);
  const uint32_t e =
      conv_receive_intern(conv, BUFFER_first(buffer), &len, ind, timeout_s < 0 ? -1 : timeout_s * 1000);
  if (e && ERROR_primrc(e) != AP_DEALLOC_NORMAL) return e;
  if (e) SA_TRACE(3, "Error AP_DEALLOC_NORMAL in CONV_receiveIntern. It will not be treated as an error");
  BUFFER_setLength(buffer, len);
  uint8_t *d = BUFFER_first(buffer);
  for (int32_t i = 0; i < len; ++i)
    if (d[i] == 0) d[i] = '\\';
  return e;
}

SA_API uint32_t CONV_sendError(uint32_t conv, int32_t type) {
  conv_obj *c = cv(conv);
  if (c->state == SA_RESET) {
    SA_TRACE(3, "CONV_sendError on %s", describe(conv).c_str());
    return wrong_state(conv, "CONV_sendError");
  }
  appc_verb v = base(c);
  v.type = static_cast<uint8_t>(type);
  if (uint32_t e = follow(conv, tp_verb(v, APPC_SEND_ERROR))) return e;
  if (v.rts_rcvd) return CONV_prepareToReceive(conv);
  c->state = SA_SEND;
  return 0;
}

SA_API uint32_t CONV_requestToSend(uint32_t conv) {
  conv_obj *c = cv(conv);
  if (c->state == SA_PENDING_POST) {
    SA_TRACE(3, "RTS request in PENDING-POST state, purge (SEND_ERROR)");
    return CONV_sendError(conv, 0);
  }
  if (c->state != SA_RECEIVE) return wrong_state(conv, "CONV_requestToSend");
  appc_verb v = base(c);
  if (uint32_t e = follow(conv, tp_verb(v, APPC_REQUEST_TO_SEND))) return e;
  int32_t zero = 0;
  uint8_t ind = 0;
  return conv_receive_intern(conv, nullptr, &zero, &ind, 15000);
}

SA_API uint32_t CONV_flush(uint32_t conv) {
  conv_obj *c = cv(conv);
  if (c->state != SA_SEND) return wrong_state(conv, "CONV_flush");
  appc_verb v = base(c);
  return follow(conv, tp_verb(v, APPC_FLUSH));
}

SA_API uint32_t CONV_prepareToReceive(uint32_t conv) {
  conv_obj *c = cv(conv);
  if (c->state != SA_SEND) return wrong_state(conv, "CONV_prepareToReceive");
  appc_verb v = base(c);
  v.type = 1;
  if (uint32_t e = follow(conv, tp_verb(v, APPC_PREPARE_TO_RECEIVE))) return e;
  c->state = SA_RECEIVE;
  return 0;
}

SA_API uint32_t CONV_confirm(uint32_t conv) {
  conv_obj *c = cv(conv);
  if (c->state != SA_SEND) return wrong_state(conv, "CONV_confirm");
  appc_verb v = base(c);
  if (uint32_t e = follow(conv, tp_verb(v, APPC_CONFIRM))) return e;
  if (v.rts_rcvd) return CONV_prepareToReceive(conv);
  return 0;
}

SA_API uint32_t CONV_testRTS(uint32_t conv) {
  appc_verb v = base(cv(conv));
  if (uint32_t e = tp_verb(v, APPC_TEST_RTS)) return e;
  return CONV_prepareToReceive(conv);
}

SA_API uint32_t CONV_setMode(uint32_t conv, int32_t mode) {
  if (mode >= 0 && mode <= 4) cv(conv)->mode = static_cast<uint8_t>(mode);
  return 0;
}

SA_API uint32_t CONV_tpEnding(uint32_t conv) {
  SA_TRACE(3, "CONV_tpEnding %s", describe(conv).c_str());
  cv(conv)->tp_ending = 1;
  return 0;
}

SA_API uint32_t CONV_id(uint32_t conv) { return cv(conv)->conv_id; }
SA_API int32_t CONV_type(uint32_t conv) { return cv(conv)->type; }
SA_API int32_t CONV_sync(uint32_t conv) { return cv(conv)->sync; }
SA_API int32_t CONV_mode(uint32_t conv) { return cv(conv)->mode; }
SA_API int32_t CONV_state(uint32_t conv) { return cv(conv)->state; }
SA_API uint32_t CONV_ltp(uint32_t conv) { return cv(conv)->tp; }
SA_API const char *CONV_ptpName(uint32_t conv) { return cv(conv)->ptp; }

// Transaction programs: the client TPs started here, the server TPs of
// incoming allocations, and the process's list of them.
#include <cstdio>
#include <cstring>
#include <new>

#include "sa_int.h"
#include "veq/trace32.h"

namespace scappc {

namespace {

uint32_t g_tps = 0;
std::mutex g_tps_m;

const char *kind_name(uint8_t k) { return k ? "server" : "client"; }

std::string describe_tp(void *o) {
  const auto *t = static_cast<tp_obj *>(o);
  char b[sa_description];
  std::snprintf(b, sizeof b, "{TP %s %s (%02X%02X%02X%02X%02X%02X%02X%02X) LU=%s (alias=%s)}", kind_name(t->kind),
                t->name, t->id[0], t->id[1], t->id[2], t->id[3], t->id[4], t->id[5], t->id[6], t->id[7], t->lu_name,
                t->lu_alias);
  return b;
}

void clean_tp(void *o) {
  auto *t = static_cast<tp_obj *>(o);
  if (!t->ended) {
    appc_verb v{};
    std::memcpy(v.tp_id, t->id, 8);
    v.type = 1;
    tp_verb(v, APPC_TP_ENDED);  // its error does not matter here
    t->ended = 1;
    std::lock_guard<std::mutex> g(g_tps_m);
    if (g_tps) LIST_remove(g_tps, t->h.handle);
  }
  // Its conversations stay, reset and without their TP.
  if (t->convs) {
    std::vector<uint32_t> convs;
    for (uint32_t c = LIST_getFirst(t->convs); c; c = LIST_getNext(t->convs)) convs.push_back(c);
    LIST_release(t->convs);
    for (uint32_t c : convs) {
      LIST_remove(t->convs, c);
      if (HANDLE_isValid(c, SA_CONV)) {
        auto *cv = SA_OBJ(conv_obj, c, SA_CONV);
        cv->state = SA_RESET;
        cv->tp = 0;
      }
    }
    HANDLE_delete(t->convs);
  }
}

uint32_t process_list() {
  std::lock_guard<std::mutex> g(g_tps_m);
  if (!g_tps) {
    SA_TRACE(3, "> TP_init");
    set_type_hooks(SA_TP, describe_tp, clean_tp);
    g_tps = LIST_new();
  }
  return g_tps;
}

}  // namespace

uint32_t tp_verb(appc_verb &v, uint16_t op) {
  v.opcode = op;
  SA_TRACE(3, "  ***  APPC %s", verb_name(op));
  APPC(&v);
  SA_TRACE(3, "       -> %04x:%08lx", v.primary_rc, static_cast<unsigned long>(v.secondary_rc));
  if (v.primary_rc == 0) return 0;
  char t[sa_error_text];
  std::snprintf(t, sizeof t, "APPC verb %s", verb_name(op));
  return ERROR_new(v.primary_rc, v.secondary_rc, t);
}

const char *verb_name(uint16_t op) {
  switch (op) {
    case 1: return "ALLOCATE";
    case 3: return "CONFIRM";
    case 4: return "CONFIRMED";
    case 5: return "DEALLOCATE";
    case 6: return "FLUSH";
    case 7: return "GET_ATTRIBUTES";
    case 10: return "PREPARE_TO_RECEIVE";
    case 11: return "RECEIVE_AND_WAIT";
    case 12: return "RECEIVE_IMMEDIATE";
    case 13: return "RECEIVE_AND_POST";
    case 14: return "REQUEST_TO_SEND";
    case 15: return "SEND_DATA";
    case 16: return "SEND_ERROR";
    case 18: return "TEST_RTS";
    case 19: return "TP_ENDED";
    case 20: return "TP_STARTED";
    case 22: return "RECEIVE_ALLOCATE";
    case 23: return "GET_TP_PROPERTIES";
    case 24: return "SEND_CONVERSATION";
    default: return "<undefined>";
  }
}

uint32_t tp_create(const uint8_t *id, uint8_t kind, uint32_t *out) {
  *out = 0;
  appc_verb v{};
  std::memcpy(v.tp_id, id, 8);
  if (uint32_t e = tp_verb(v, APPC_GET_TP_PROPERTIES)) return e;
  const uint32_t list = process_list();
  const uint32_t h = HANDLE_new(sizeof(tp_obj), SA_TP);
  auto *t = SA_OBJ(tp_obj, h, SA_TP);
  std::memcpy(t->id, id, 8);
  str_unpad(reinterpret_cast<const uint8_t *>(v.tp_name), t->name, 64, 4);
  str_unpad(reinterpret_cast<const uint8_t *>(v.lu_alias), t->lu_alias, 8, 0);
  str_unpad(reinterpret_cast<const uint8_t *>(v.lu_name), t->lu_name, 17, 4);
  str_unpad(reinterpret_cast<const uint8_t *>(v.user_id), t->user, 10, 4);
  t->kind = kind;
  t->convs = LIST_new();
  LIST_add(list, h);
  SA_TRACE(3, "NEW %s", describe(h).c_str());
  *out = h;
  return 0;
}

}  // namespace scappc

using namespace scappc;

SA_API uint32_t TP_client(uint32_t *tp, const char *name, const char *alias) {
  if (tp) *tp = 0;
  SA_TRACE(3, "> TP_client (%s, %s)", name ? name : "", alias ? alias : "");
  const uint32_t list = process_list();
  char want_name[65], want_alias[9];
  std::snprintf(want_name, sizeof want_name, "%s", name ? name : "");
  std::snprintf(want_alias, sizeof want_alias, "%s", alias ? alias : "");
  uint32_t found = 0;
  for (uint32_t h = LIST_getFirst(list); h; h = LIST_getNext(list)) {
    const auto *t = SA_OBJ(tp_obj, h, SA_TP);
    if (!found && t->kind == 0 && std::strcmp(t->name, want_name) == 0 && std::strcmp(t->lu_alias, want_alias) == 0)
      found = h;
  }
  LIST_release(list);
  SA_TRACE(4, "TP_find -> %s", describe(found).c_str());
  if (found) {
    if (tp) *tp = found;
    return 0;
  }
  appc_verb v{};
  str_pad(want_name, reinterpret_cast<uint8_t *>(v.tp_name), 64, 2);
  str_pad(want_alias, reinterpret_cast<uint8_t *>(v.lu_alias), 8, 0);
  if (uint32_t e = tp_verb(v, APPC_TP_STARTED)) return e;
  uint32_t h = 0;
  if (uint32_t e = tp_create(v.tp_id, 0, &h)) return e;
  if (tp) *tp = h;
  return 0;
}

SA_API uint32_t TP_ended(uint32_t tp, int32_t type) {
  auto *t = SA_OBJ(tp_obj, tp, SA_TP);
  appc_verb v{};
  std::memcpy(v.tp_id, t->id, 8);
  v.type = static_cast<uint8_t>(type);
  if (uint32_t e = tp_verb(v, APPC_TP_ENDED)) HANDLE_delete(e);
  t->ended = 1;
  LIST_remove(process_list(), tp);
  return 0;
}

SA_API const uint8_t *TP_id(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->id; }
SA_API const char *TP_userID(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->user; }
SA_API const char *TP_luName(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->lu_name; }
SA_API const char *TP_luAlias(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->lu_alias; }
SA_API const char *TP_name(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->name; }
SA_API int32_t TP_state(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->ended; }
SA_API int32_t TP_type(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->kind; }
SA_API uint32_t TP_conversations(uint32_t tp) { return SA_OBJ(tp_obj, tp, SA_TP)->convs; }
SA_API uint32_t TP_listOfTPs(void) {
  const uint32_t l = process_list();
  SA_TRACE(3, "> TP_listOfTPs -> %s", describe(l).c_str());
  return l;
}

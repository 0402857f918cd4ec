// The session services: allocate (SC_OPEN), deallocate (SC_CLOSE), control
// (SC_CONTROL), set (SC_SET) and the verbose level passed to the library.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hkr_int.h"

namespace hkr {

int16_t open_answer(uint16_t primary, uint32_t secondary) {
  switch (primary) {
    case SC_ERR_TIMEOUT: return er_timeout;
    case SC_ERR_NOTREADY:
    case SC_ERR_MESSNOTSUP: return er_notready;
    case SC_ERR_EXR: return (secondary >> 16) == 0x0821 ? er_nosession : er_notready;
    case SC_ERR_NEGVTAM: return (secondary >> 8) == 0x010604 ? er_refused : er_nosession;
    case SC_ERR_LUNAME:
    case SC_ERR_HOSTAPP:
    case SC_ERR_ENDREQUESTED: return er_nosession;
    default: return er_fail;
  }
}

int16_t svc_allocate(int, char **argv, int, char **) {
  server &s = S();
  const char *self = "open";
  HKR_TP(3, "OPEN", "> %s(sd=%d)", self, static_cast<int>(s.sd));
  if (!s.configured) return er_noconf;
  const char *buf = upf_get_buffer(2);
  if (!buf) {
    err_report("Parameter error, No VEQ-Buffer!");
    return er_param;
  }
  std::string lu, host, v;
  lu = upf_unpack_item(buf, "alloc_luname", v) == 0 ? v : s.cfg.luname;
  host = upf_unpack_item(buf, "alloc_hostname", v) == 0 ? v : s.cfg.hostname;
  int32_t timeout = s.cfg.timer_alloc < 0 ? -1 : s.cfg.timer_alloc * 1000;
  long n = 0;
  if (upf_unpack_item(buf, "alloc_timeout", v) == 0) {
    if (!item_number(buf, "alloc_timeout", n)) return er_param;
    timeout = n < 0 ? -1 : static_cast<int32_t>(n > 86400 ? 86400000 : n * 1000);
  }
  int32_t lu_type = 0;
  if (upf_unpack_item(buf, "alloc_lu_type", v) == 0) {
    if (!item_number(buf, "alloc_lu_type", n) || n < 0 || n > 255) return er_param;
    lu_type = static_cast<int32_t>(n);
  }
  std::string rsp_mode;
  const bool has_rsp = upf_unpack_item(buf, "alloc_rsp_mode", rsp_mode) == 0;
  if (!s.err_id_set) {
    s.err_id = (std::string(argv && argv[0] ? argv[0] : "") + " - " + lu).substr(0, 40);
    s.err_id_set = true;
    HKR_TP(1, "OPEN", "%s: ErrorID = %s", self, s.err_id.c_str());
  }
  const std::string shown = mask_secret(host);
  if (lu.empty() || host.empty()) {
    HKR_TP(1, "OPEN", "%s: ERROR - luname [%s] or hostname [%s] not specified!", self, lu.c_str(), shown.c_str());
    return er_param;
  }
  HKR_TP(4, "OPEN", "%s: SC_OPEN(,%d,%s, %s, %ld,..)", self, lu_type, lu.c_str(), shown.c_str(), static_cast<long>(timeout));
  uint32_t sid = 0, sec = 0;
  const uint16_t prc = s.sc.open(&s.sd, lu_type, lu.c_str(), host.c_str(), timeout, &sid, &sec);
  if (prc == SC_ERR_ALREADY_OPEN) {
    HKR_TP(4, "OPEN", "%s: Session already open!", self);
  } else if (prc != 0) {
    comm_error(prc, sec, "SC_OPEN(LUNAME=%s,HOSTNAME=%s,TIMEOUT=%lums) FAILED\n", lu.c_str(), shown.c_str(),
               static_cast<unsigned long>(timeout));
    pack_failed(prc, sec);
    upf_pack_fmt("alloc_sid", "%ld", static_cast<long>(sid));
    const int16_t a = open_answer(prc, sec);
    HKR_TP(3, "OPEN", "< %s(%d)", self, a);
    return a;
  }
  if (has_rsp && !rsp_mode.empty()) {
    char mode[2] = {strcasecmp(rsp_mode.c_str(), "MANUAL") == 0 ? '2' : '1', '\0'};
    void *list[2] = {mode, nullptr};
    s.sc.set(s.sd, SC_SET_RSP_MODE, list);
  }
  HKR_TP(3, "OPEN", "< %s(%d)", self, 0);
  return ok;
}

int16_t svc_deallocate(int, char **, int, char **) {
  server &s = S();
  const char *self = "hkr_close";
  HKR_TP(3, "CLOSE", "> %s(sd=%d)", self, static_cast<int>(s.sd));
  if (s.sd != 0) {
    uint32_t sec = 0;
    const uint16_t prc = s.sc.close(&s.sd, 0, &sec);
    if (prc != 0) HKR_TP(1, "CLOSE", "%s: WARNING - SC_CLOSE() FAILED, prc=%.4x, src=%.8lx", self, prc,
                         static_cast<unsigned long>(sec));
    else s.sd = 0;
  }
  HKR_TP(3, "CLOSE", "< %s(sd=%d)", self, static_cast<int>(s.sd));
  return ok;
}

namespace {

// The action and the optional params of control and set; false when the
// action is missing or no number.
bool action_params(const char *buf, const char *action, const char *p1, const char *p2, long &act,
                   std::vector<std::string> &params) {
  if (!buf || !item_number(buf, action, act) || act < -32768 || act > 32767) return false;
  std::string v;
  if (upf_unpack_item(buf, p1, v) == 0) params.push_back(v);
  if (upf_unpack_item(buf, p2, v) == 0) params.push_back(v);
  return true;
}

}  // namespace

int16_t svc_control(int, char **, int, char **) {
  server &s = S();
  const char *self = "hkr_control";
  HKR_TP(3, "CONTROL", "> %s(sd=%d)", self, static_cast<int>(s.sd));
  if (s.sd == 0) return er_nosession;
  const char *buf = upf_get_buffer(2);
  long act = 0;
  std::vector<std::string> params;
  if (!action_params(buf, "cntrl_action", "cntrl_param1", "cntrl_param2", act, params)) return er_param;
  HKR_TP(4, "CONTROL", "%s: action=%d", self, static_cast<int>(act));
  std::vector<void *> list;
  for (auto &p : params) list.push_back(p.data());
  list.push_back(const_cast<char *>(""));
  list.push_back(nullptr);
  int16_t answer = 0;
  if (act == 4 || act == 5) {
    if (s.trace_switch == 5) {
      s.trace_switch = 4;
      HKR_TP(4, "CONTROL", "%s: SC_TRACE ENABLED", self);
    } else {
      s.trace_switch = 5;
      HKR_TP(4, "CONTROL", "%s: SC_TRACE DISABLED", self);
    }
    answer = static_cast<int16_t>(s.sc.control(s.sd, s.trace_switch, nullptr));
  } else {
    const uint16_t rc = s.sc.control(s.sd, static_cast<int32_t>(act), list.data());
    if (rc == 1 && act != 6) {
      HKR_TP(1, "CONTROL", "%s: invalid action (%d)", self, static_cast<int>(act));
      answer = er_param;
    } else {
      answer = static_cast<int16_t>(rc);
    }
  }
  HKR_TP(3, "CONTROL", "< %s(%d)", self, answer);
  return answer;
}

int16_t svc_set(int, char **, int, char **) {
  server &s = S();
  const char *self = "hkr_set";
  HKR_TP(3, "SET", "> %s(sd=%d)", self, static_cast<int>(s.sd));
  if (s.sd == 0) return er_nosession;
  const char *buf = upf_get_buffer(2);
  long act = 0;
  std::vector<std::string> params;
  if (!action_params(buf, "set_action", "set_param1", "set_param2", act, params)) return er_param;
  HKR_TP(4, "SET", "%s: action=%d", self, static_cast<int>(act));
  if (!(act == 6 && params.empty())) {
    std::vector<void *> list;
    for (auto &p : params) list.push_back(p.data());
    list.push_back(const_cast<char *>(""));
    list.push_back(nullptr);
    s.sc.set(s.sd, static_cast<int32_t>(act), list.data());
  }
  HKR_TP(3, "SET", "< %s(%d)", self, 0);
  return ok;
}

int16_t svc_verbose(int, char **, int, char **) {
  server &s = S();
  const char *self = "hkr_verbose";
  HKR_TP(3, "VERBOSE", "> %s(sd=%d)", self, static_cast<int>(s.sd));
  char level[16];
  std::snprintf(level, sizeof level, "%d", s.verbose);
  void *list[2] = {level, nullptr};
  s.sc.control(s.sd, SC_CTL_VERBOSE, list);
  HKR_TP(3, "VERBOSE", "< %s(%d)", self, 0);
  return ok;
}

}  // namespace hkr

// The `init` service: the session defaults from a section of the
// configuration file (LUNAME, HOSTNAME, TIMER_ALLOC, TIMER_REC, TIMER_SEND).
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hkr_int.h"
#include "veq/upf_conf.h"

namespace hkr {
namespace {

// A decimal number of seconds: -1 (no limit) up to a day.
bool seconds(const char *text, int32_t &out) {
  if (!text) return false;
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end || v < -1 || v > 86400) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int16_t svc_init(int, char **, int, char **) {
  server &s = S();
  const char *self = "hkr_conf";
  HKR_TP(3, "CONF", "> %s()", self);
  if (!s.has_conf) {
    HKR_TP(3, "CONF", "< %s(%d)", self, 0);
    return ok;
  }
  const char *key = upf_get_string(2);
  if (!key) {
    err_report("%s: Error in parameter 2 from VEQ.", self);
    return er_param;
  }
  const char *file = s.conf_file.c_str();
  const int rc = openconf(file, key, 0);
  if (rc != 0) {
    if (rc == -2) err_report("%s: MAIN_KEY_NOT_FOUND, file=%s, key=%s", self, file, key);
    else if (rc == -3) err_report("%s: CONF_OPEN_ERR, file=%s, key=%s", self, file, key);
    else err_report("%s: openconf(%s,%s) failed, rc=%d", self, file, key, rc);
    err_report("%s: config_file = %s, key = %s (rc=%d)", self, file, key, -1);
    HKR_TP(3, "CONF", "< %s(%d)", self, 400);
    return er_config;
  }
  config c = s.cfg;
  const char *missing = nullptr;
  if (upf_confval v = readconf("LUNAME"); v.status == 0) c.luname = std::string(v.value).substr(0, 79);
  if (upf_pack_item(c.luname.c_str(), "luname") != 0) missing = "LUNAME";
  if (!missing) {
    if (upf_confval v = readconf("HOSTNAME"); v.status == 0) c.hostname = std::string(v.value).substr(0, 159);
    if (upf_pack_item(c.hostname.c_str(), "hostname") != 0) missing = "HOSTNAME";
  }
  if (!missing) {
    upf_confval v = readconf("TIMER_ALLOC");
    if (v.status != 0 || !seconds(v.value, c.timer_alloc)) missing = "TIMER_ALLOC";
  }
  if (!missing) {
    upf_confval v = readconf("TIMER_REC");
    if (v.status != 0 || !seconds(v.value, c.timer_rec)) missing = "TIMER_REC";
  }
  if (!missing) {
    if (upf_confval v = readconf("TIMER_SEND"); v.status == 0) {
      if (!seconds(v.value, c.timer_send) || c.timer_send < 0) {
        missing = "TIMER_SEND";
      } else {
        int32_t ms = c.timer_send * 1000;
        void *list[2] = {&ms, nullptr};
        s.sc.set(s.sd, SC_SET_TIMEOUT, list);
      }
    }
  }
  closeconf();
  if (missing) {
    err_report("%s: parameter %s not found, file=%s, key=%s", self, missing, file, key);
    HKR_TP(3, "CONF", "< %s(%d)", self, 400);
    return er_config;
  }
  s.cfg = c;
  s.configured = true;
  HKR_TP(3, "CONF", "< %s(%d)", self, 0);
  return ok;
}

}  // namespace hkr

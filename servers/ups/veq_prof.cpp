// veq_GetProfileString, veq_GetProfileInt: the server's profile file
// (UPS_PROFILE).
#include <cstdlib>

#include "ups_int.h"

using namespace veq::ups;

namespace {

int checkArgs(const char *section, const char *key) {
  if (!section || !*section || !key || !*key) return 90;
  if (!server.hasProfile || server.profile.empty()) return 95;
  return 0;
}

}  // namespace

extern "C" {

int veq_GetProfileString(const char *section, const char *key, char *buf, int size) {
  if (!buf || size <= 0) return 90;
  buf[0] = 0;
  if (int rc = checkArgs(section, key)) return rc;
  return osd_GetProfileString(server.profile.c_str(), section, key, buf, size);
}

int veq_GetProfileInt(const char *section, const char *key, int *value) {
  if (!value) return 90;
  *value = 0;
  if (int rc = checkArgs(section, key)) return rc;
  char text[12];
  if (int rc = osd_GetProfileString(server.profile.c_str(), section, key, text, sizeof text)) return rc;
  *value = std::atoi(text);
  return 0;
}

}  // extern "C"

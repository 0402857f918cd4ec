// HKR's parameter routines, reply packing, path mapping and the masking of
// passwords in the texts it writes.
#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hkr_int.h"
#include "veq/osd.h"

namespace hkr {

// Never destroyed: a receive thread may still wait in the session library
// while the process ends.
server &S() {
  static server *s = new server;
  return *s;
}

std::string mask_secret(const std::string &text) {
  static constexpr char key[] = "PASSWD=";
  std::string out = text;
  for (std::size_t at = 0; at + 7 <= out.size();) {
    if (strncasecmp(out.c_str() + at, key, 7) != 0) {
      ++at;
      continue;
    }
    const std::size_t v = at + 7;
    std::size_t end = v;
    while (end < out.size() && out[end] != ' ' && out[end] != ',' && out[end] != ';' && out[end] != '\t') ++end;
    out.replace(v, end - v, "********");
    at = v + 8;
  }
  return out;
}

char *upf_get_buffer(int index) {
  int type = 0;
  char *p = veq_get_par(static_cast<unsigned>(index), &type);
  if (!p || type != UPS_T_TLV) {
    HKR_TP(1, "UTIL", "upf_get_buffer: The index doesn't point to a VEQ buffer");
    return nullptr;
  }
  return p;
}

char *upf_get_string(int index) {
  int type = 0;
  char *p = veq_get_par(static_cast<unsigned>(index), &type);
  if (!p || type != UPS_T_TEXT) {
    HKR_TP(1, "UTIL", "upf_get_string: The index doesn't point to a string.");
    return nullptr;
  }
  return p;
}

int upf_unpack_item(const char *buffer, const char *name, std::string &out) {
  out.clear();
  char *value = nullptr;
  const int rc = buffer ? veq_unpack(8, buffer, &value, name) : 90;
  if (rc != 0 || !value) {
    HKR_TP(1, "UTIL", "upf_unpack_item: error when getting field = %s", name);
    return rc ? rc : 95;
  }
  out = value;
  HKR_TP(5, "UTIL", "upf_unpack_item: %s = %s", name, std::strcmp(name, "snd_segm") == 0 ? value : mask_secret(out).c_str());
  return 0;
}

int upf_pack_item(const char *value, const char *name) {
  HKR_TP(5, "UPF_PACK", "upf_pack_item: %s = %s", name, mask_secret(value ? value : "").c_str());
  return veq_pack(UPS_P_NAMED | 0x01, UPS_T_TEXT, value, name, S().reply.c_str());
}

int upf_pack_fmt(const char *name, const char *format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return upf_pack_item(text, name);
}

bool item_number(const char *buffer, const char *name, long &out) {
  std::string v;
  if (upf_unpack_item(buffer, name, v) != 0) return false;
  const char *p = v.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  out = n;
  return true;
}

std::string map_path(const std::string &path) {
  std::string out(path.size() + 4096, '\0');
  if (!osd_path_map(path.c_str(), out.data(), static_cast<int>(out.size()))) return path;
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace hkr

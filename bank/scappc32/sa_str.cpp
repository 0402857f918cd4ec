// Text helpers of the conversation library: parameter strings with the '@'
// file form, blank padding and the EBCDIC conversion through the node's
// common services.
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "sa_int.h"
#include "veq/sna.h"
#include "veq/trace32.h"

namespace scappc {

uint16_t convert(const void *src, void *dst, int32_t len, int dir, int char_set, uint32_t *sec) {
  *sec = 0;
  const auto *s = static_cast<const uint8_t *>(src);
  auto *d = static_cast<uint8_t *>(dst);
  uint16_t rc = 0;
  // The verb's length is 16 bits: longer texts go in pieces.
  for (int32_t at = 0; at < len && rc == 0;) {
    const int32_t n = len - at > 0xFFFF ? 0xFFFF : len - at;
    convert_record c{};
    c.opcode = SVC_CONVERT;
    c.direction = static_cast<uint8_t>(dir);
    c.char_set = static_cast<uint8_t>(char_set);
    c.length = static_cast<uint16_t>(n);
    c.source = s + at;
    c.target = d + at;
    ACSSVC(&c);
    rc = c.prim_rc;
    *sec = c.sec_rc;
    at += n;
  }
  if (dir == 0) SA_TRACE(5, "convert -> '%s', rc=%04x:%08lx", "(EBCDIC)", rc, static_cast<unsigned long>(*sec));
  else SA_TRACE(5, "convert -> '%.*s', rc=%04x:%08lx", static_cast<int>(len), static_cast<const char *>(dst), rc,
                static_cast<unsigned long>(*sec));
  return rc;
}

namespace {

// The value of `key` in `string`, up to the next ',' (empty when missing).
std::string raw_value(const char *string, const char *key) {
  if (!string || !key || !*key) return {};
  const char *p = std::strstr(string, key);
  if (!p) return {};
  p += std::strlen(key);
  const char *e = std::strchr(p, ',');
  return e ? std::string(p, e) : std::string(p);
}

}  // namespace

std::string masked(const char *string) {
  std::string s = string ? string : "";
  for (std::size_t at = s.find("PASSWD="); at != std::string::npos; at = s.find("PASSWD=", at)) {
    at += 7;
    const std::size_t e = s.find(',', at);
    s.replace(at, (e == std::string::npos ? s.size() : e) - at, "********");
    at += 8;
  }
  return s;
}

void str_get_parameter(const char *string, const char *key, char *target, std::size_t width) {
  if (!target || width == 0) return;
  std::string v = raw_value(string, key);
  const std::size_t at = v.find('@');
  if (at != std::string::npos) {
    // The first line of the named file replaces the part from '@' on. Only
    // a regular file is read, and only as much as a field can hold.
    const std::string path = v.substr(at + 1);
    struct stat st {};
    std::string line;
    bool ok = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
      std::ifstream f(path, std::ios::binary);
      char b[1024];
      f.read(b, sizeof b);
      line.assign(b, static_cast<std::size_t>(f.gcount()));
      ok = !line.empty();
      line = line.substr(0, line.find('\n'));
    }
    if (!ok) v.clear();
    else v = v.substr(0, at) + line;
  }
  if (v.size() > width - 1) v.resize(width - 1);
  std::memcpy(target, v.data(), v.size());
  target[v.size()] = 0;
  const bool secret = key && std::strcmp(key, "PASSWD=") == 0;
  SA_TRACE(5, "STR_getParameter -> '%s'", secret && !v.empty() ? "********" : target);
}

void str_pad(const char *text, uint8_t *target, int32_t width, int kind) {
  if (kind == 3 || kind == 4) ERROR_fatal("Cannot pad from EBCDIC to ASCII");
  if (width <= 0) return;
  const std::size_t n = text ? strnlen(text, static_cast<std::size_t>(width)) : 0;
  std::memset(target, ' ', static_cast<std::size_t>(width));
  if (n) std::memcpy(target, text, n);
  uint32_t sec = 0;
  if (kind == 1) convert(target, target, width, 0, 1, &sec);
  else if (kind == 2) convert(target, target, width, 0, 0, &sec);
  SA_TRACE(5, "STR_pad (%d) -> '%.*s'", kind, static_cast<int>(width), kind ? "(EBCDIC)" : reinterpret_cast<char *>(target));
}

void str_unpad(const uint8_t *source, char *target, int32_t width, int kind) {
  if (kind == 1 || kind == 2) ERROR_fatal("Cannot unpad from ASCII to EBCDIC");
  if (width <= 0) {
    if (target) target[0] = 0;
    return;
  }
  std::memcpy(target, source, static_cast<std::size_t>(width));
  uint32_t sec = 0;
  if (kind == 3) convert(target, target, width, 1, 1, &sec);
  else if (kind == 4) convert(target, target, width, 1, 0, &sec);
  target[width] = 0;
  for (int32_t i = width - 1; i >= 0 && target[i] == ' '; --i) target[i] = 0;
}

}  // namespace scappc

// Text form of user key tables: printing an object and parsing lines.
#include <cstdio>
#include <cstring>

#include "veq/uks.h"
#include "veq/usk_item.h"

namespace {

constexpr uint16_t kTable = 0xD409;

void appendf(std::string &text, const char *fmt, int a, int b) {
  char line[32];
  std::snprintf(line, sizeof line, fmt, a, b);
  text += line;
}

}  // namespace

int uks_print(const uint8_t *obj, size_t size, bool hex, std::string &text) {
  veq::usk::Item top;
  if (!veq::usk::topItem(obj, size, kTable, top)) return 1;
  veq::usk::ItemWalk walk(top.value, top.length);
  veq::usk::Item it;
  std::string out;
  while (walk.next(it)) {
    const int n = it.nid();
    if (it.length == 0) {
      char line[32];
      std::snprintf(line, sizeof line, hex ? "0x%x/*\n" : "%d/*\n", n);
      out += line;
      continue;
    }
    for (size_t i = 0; i < it.length; ++i) appendf(out, hex ? "0x%x/0x%x\n" : "%d/%d\n", n, it.value[i]);
  }
  if (walk.corrupt()) return 1;
  text += out;
  return 0;
}

bool uks_gpts(const char *line, size_t length, int *n, int *m) {
  const char *slash = static_cast<const char *>(std::memchr(line, '/', length));
  if (!slash) return false;
  long a = 0, b = 0;
  const size_t before = static_cast<size_t>(slash - line);
  if (!usk_decimal(line, before, &a) || !usk_decimal(slash + 1, length - before - 1, &b)) return false;
  if (a < 1 || a > 31 || b < 1 || b > 127) return false;
  *n = static_cast<int>(a);
  *m = static_cast<int>(b);
  return true;
}

void uks_put(UKS_TABLE &table, int n, int m) { table[n].insert(m); }

void uks_parse(const char *text, UKS_TABLE &table, std::string &errors) {
  for (const char *p = text; p && *p;) {
    const char *nl = std::strchr(p, '\n');
    if (!nl || nl == p) break;
    const size_t len = static_cast<size_t>(nl - p);
    int n = 0, m = 0;
    if (uks_gpts(p, len, &n, &m)) uks_put(table, n, m);
    else errors.append(p, len).append("\n");
    p = nl + 1;
  }
}

std::vector<uint8_t> uks_pack(const UKS_TABLE &table) {
  std::vector<uint8_t> obj;
  veq::usk::ItemWriter w(obj);
  const size_t top = w.open(kTable);
  for (const auto &[n, codes] : table) {
    std::vector<uint8_t> bytes(codes.begin(), codes.end());
    w.put(static_cast<uint16_t>(0xC400 + n), bytes.data(), bytes.size());
  }
  w.close(top);
  return obj;
}

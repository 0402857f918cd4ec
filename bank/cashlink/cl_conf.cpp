// The reader of the driver's configuration file (CX80CONF.INI, written by
// CASHCFG): lines "key=value". A line is normalised (carriage returns, line
// feeds and blanks dropped, '=' and ',' made blanks); a line beginning with
// '/' is a comment; the key is the first of the list below that the line
// begins with, compared without regard to case over the key's length (so
// "BITS" is Bits and "Portx" is Port); the value is the second
// blank-separated field. A line counts by its first 254 characters (the
// rest of a longer line is dropped, never read as a line of its own); a
// NUL ends a line's text. Numbers are decimal (0 when they do not parse).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "cl_int.h"

namespace cashlink {

namespace {

constexpr std::size_t line_max = 254;
constexpr std::size_t file_max = 1 << 20;  // a configuration is a few hundred bytes

enum key { k_port, k_speed, k_bits, k_parity, k_stop, k_side, k_password, k_totals, k_values, k_trace,
           k_algo, k_simulad, k_currency, k_none };
const char *const keys[] = {"Port",       "Speed",      "Bits",  "Parity",    "StopBits",
                            "Side",       "Password",   "TotalsFile", "ValuesFile", "Trace",
                            "Algoritmo",  "Simulad",    "Currency"};

key find_key(const std::string &line) {
  for (int i = 0; i < k_none; ++i) {
    const std::size_t n = std::strlen(keys[i]);
    if (line.size() < n) continue;
    bool same = true;
    for (std::size_t j = 0; j < n && same; ++j)
      same = std::tolower(static_cast<unsigned char>(line[j])) == std::tolower(static_cast<unsigned char>(keys[i][j]));
    if (same) return static_cast<key>(i);
  }
  return k_none;
}

long number(const std::string &v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  long n = 0;
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) {
    n = n * 10 + (v[i] - '0');
    if (n > 999999) break;
  }
  return neg ? -n : n;
}

void read_line(std::string raw, cl_conf &c) {
  if (raw.size() > line_max) raw.resize(line_max);
  std::string line;
  for (char ch : raw) {
    if (ch == '\0') break;
    if (ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t') continue;
    line += ch == '=' || ch == ',' ? ' ' : ch;
  }
  if (line.empty() || line[0] == '/') return;
  const key k = find_key(line);
  if (k == k_none) return;
  std::string value;
  if (std::size_t sp = line.find(' '); sp != std::string::npos) {
    std::size_t end = line.find(' ', sp + 1);
    value = line.substr(sp + 1, end == std::string::npos ? std::string::npos : end - sp - 1);
  }
  const char first = value.empty() ? '\0' : value[0];
  switch (k) {
    case k_port: c.port = static_cast<int16_t>(number(value)); break;
    case k_speed: c.speed = static_cast<int32_t>(number(value)); break;
    case k_bits: c.bits = static_cast<int16_t>(number(value)); break;
    case k_parity: c.parity = first; break;
    case k_stop: c.stop = static_cast<int16_t>(number(value)); break;
    case k_side: c.side = first; break;
    case k_password: c.key = value; break;
    case k_totals: c.totals = value.substr(0, 255); break;
    case k_values: c.values = value.substr(0, 255); break;
    case k_trace: c.trace = value.rfind("YES", 0) == 0; break;
    case k_algo: c.algorithm = static_cast<int16_t>(number(value)); break;
    case k_simulad: c.simulad = value.rfind("YES", 0) == 0; break;
    case k_currency: c.currency = value.substr(0, 3); break;
    case k_none: break;
  }
}

}  // namespace

int cl_conf_parse(const char *text, std::size_t n, cl_conf &out) {
  cl_conf c;
  c.algorithm = 0;
  std::size_t at = 0;
  while (at < n) {
    const void *nl = std::memchr(text + at, '\n', n - at);
    const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - text) : n;
    read_line(std::string(text + at, end - at), c);
    at = end + 1;
  }
  out = c;
  return c.key.size() >= 7 ? 52 : 0;
}

int cl_conf_read(const char *path, cl_conf &out) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return 51;
  std::string text;
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < file_max;)
    text.append(buf, got);
  std::fclose(f);
  return cl_conf_parse(text.data(), text.size(), out);
}

}  // namespace cashlink

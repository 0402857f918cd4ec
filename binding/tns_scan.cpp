// Name service: cleaning and reading the fields of a nodes line.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tns_int.h"
#include "veq/bind_env.h"
#include "veq/osd.h"
#include "veq/tns.h"

namespace tnsi {

std::optional<std::vector<std::string>> readLines(const char *systemPath) {
  char path[1024];
  if (!systemPath || !osd_path_map(systemPath, path, sizeof path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) {
    if (s.size() > kLineMax) s.resize(kLineMax);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    lines.push_back(std::move(s));
  }
  return lines;
}

std::vector<std::string> fields(const std::string &line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      out.back() += c;
    } else if (c == ':') {
      out.emplace_back();
    } else if (static_cast<unsigned char>(c) > 32) {
      out.back() += c;
    }
  }
  return out;
}

std::string expand(const std::string &value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '$' && i + 1 < value.size() && value[i + 1] == '{') {
      const std::size_t end = value.find('}', i + 2);
      if (end != std::string::npos) {
        const std::string name = value.substr(i + 2, end - i - 2);
        if (const char *v = com_genv(name.c_str())) out += v;
        i = end;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

std::string nodeOf(const std::string &line) { return fields(line).front(); }

}  // namespace tnsi

extern "C" {

int tns_scanline(const char *line, const char *key, char *out, std::size_t size) {
  if (out && size) *out = '\0';
  if (!line || !key || !out || !size) return 0;
  const std::vector<std::string> f = tnsi::fields(line);
  const std::size_t klen = std::strlen(key);
  for (std::size_t i = 1; i < f.size(); ++i) {
    if (f[i].size() > klen && f[i].compare(0, klen, key) == 0 && f[i][klen] == '=') {
      std::snprintf(out, size, "%s", tnsi::expand(f[i].substr(klen + 1)).c_str());
      return 1;
    }
  }
  return 0;
}

}  // extern "C"

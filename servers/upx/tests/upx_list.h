// The items of a result buffer of the last reply as "name=value" texts, in
// order (empty when the buffer is missing): shared by the tests that call
// servers through the client call library.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "veq/upx.h"

namespace upxtest {

inline std::vector<std::string> fieldList(const char *buf) {
  char **l = nullptr;
  std::vector<std::string> out;
  if (upx_glst(buf, &l) != 0 || !l) return out;
  for (char **p = l; *p; ++p) out.emplace_back(*p);
  std::free(l);
  return out;
}

// The same as a map from item name to value.
inline std::map<std::string, std::string> fieldMap(const char *buf) {
  std::map<std::string, std::string> m;
  for (const auto &t : fieldList(buf)) {
    const auto eq = t.find('=');
    m[t.substr(0, eq)] = eq == std::string::npos ? "" : t.substr(eq + 1);
  }
  return m;
}

}  // namespace upxtest

// Batch file records for the tests: three NUL-padded fields of 1,025 bytes
// (at most 1,024 characters each), and the padding record the framework
// writes after the header.
#pragma once

#include <algorithm>
#include <string>

#include "veq/upf_pto.h"

namespace upflocal {

inline std::string record(const std::string &f1, const std::string &f2 = {}, const std::string &f3 = {}) {
  std::string r(kLoteReg, '\0');
  r.replace(0, std::min<std::size_t>(f1.size(), 1024), f1.substr(0, 1024));
  r.replace(kLoteCampo, std::min<std::size_t>(f2.size(), 1024), f2.substr(0, 1024));
  r.replace(2 * kLoteCampo, std::min<std::size_t>(f3.size(), 1024), f3.substr(0, 1024));
  return r;
}

inline std::string padding() {
  std::string r(kLoteReg, '\0');
  upf_registro_vacio(r.data());
  return r;
}

}  // namespace upflocal

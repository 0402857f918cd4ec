// What the loader's fuzz targets share: a repository stand-in that answers
// every request at once ("obje_get" not found, everything else done), and
// the entry state of an object file LIB of component app.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "udl_tlvr.h"
#include "veq/udl.h"

namespace udlfuzz {

inline int answer(const std::string &, const std::string &function, const std::vector<veq::udl::UdlParam> &,
                  veq::udl::UdlReply &) {
  return function == "obje_get" ? 229 : 0;
}

inline void setUp() {
  static bool once = false;
  if (!once) {
    veq::udl::udl_set_caller(&answer);
    veq::udl::udl_set_sink([](const std::string &, const std::string &) {});
    once = true;
  }
  veq::udl::udl_delete();
  veq::udl::udl_state().server = "sample";
  veq::udl::udl_names("/base/app/lib", "app::main");
}

inline std::vector<veq::udl::TlvItem> items(const uint8_t *data, size_t size) {
  std::vector<veq::udl::TlvItem> out;
  veq::udl::udl_tlv_object(data, uint32_t(size), out);
  return out;
}

}  // namespace udlfuzz

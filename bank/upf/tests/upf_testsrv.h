// The handler "consulta" of the test servers: every text argument comes
// back as item "a<n>" (n counts the arguments from 1), every item of a
// buffer argument with its own name, all packed with upf_pack_item into
// the request's reply buffer. Returns 0.
#pragma once

#include <cstring>
#include <string>

#include "veq/upf.h"

inline int16_t upf_test_consulta(int argc, char **argv, int, char **) {
  for (int i = 2; i < argc; ++i) {
    int type = 0;
    char *p = veq_get_par(static_cast<unsigned>(i), &type);
    if (type != UPS_T_TLV) {
      upf_pack_item(p ? p : "", ("a" + std::to_string(i - 1)).c_str());
      continue;
    }
    char **items = nullptr;
    if (veq_unpack(4, p, &items, nullptr) != 0) return 4;
    for (char **it = items; it && *it; ++it) {
      const char *eq = std::strchr(*it, '=');
      if (!eq) continue;
      upf_pack_item(eq + 1, std::string(*it, static_cast<std::size_t>(eq - *it)).c_str());
    }
  }
  (void)argv;
  return 0;
}

// Shared part of the engine's fuzz targets: the program's service table,
// the memory reply, and a definition text read line by line as the reader
// reads a file (lines of at most 254 characters, longer ones in pieces).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/upf_image.h"
#include "veq/upf.h"
#include "veq/upf_local.h"
#include "veq/upf_trn.h"

upf_service upf_services[] = {{nullptr, nullptr, nullptr}};
const char *ups_version(void) { return "fuzz"; }

namespace trnfuzz {

inline veq::upf::memory_reply &reply() {
  static veq::upf::memory_reply r = [] {
    comOpenDll();
    return veq::upf::memory_reply{};
  }();
  return r;
}

// A fresh engine and reply for one input.
inline void start() {
  veq::upf::set_reply_sink(&reply());
  reply().clear();
  reply().room = 60000;  // a reply message has a limit too
  veq::upf::upf_trn_reset();
}

// Reads a definition text; the reader's code.
inline int read(const std::string &text) {
  int lineno = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string line;
    while (i < text.size() && line.size() < 254) {
      const char c = text[i++];
      if (c == '\n') break;
      line += c;
    }
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.erase(nul);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (int rc = veq::upf::ProcesaLineaTran(line.c_str(), ++lineno)) {
      veq::upf::DescargaDefiniciones();
      return rc;
    }
  }
  return 0;
}

}  // namespace trnfuzz

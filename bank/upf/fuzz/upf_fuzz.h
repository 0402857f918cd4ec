// Shared part of the framework's fuzz targets: the memory reply, a request
// made through the dispatcher, a file of the input's bytes, and a
// definition text read line by line as the reader reads a file (lines of
// at most 254 characters, longer ones in pieces). Each target supplies its
// service table.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/upf_image.h"
#include "veq/upf.h"
#include "veq/upf_local.h"
#include "veq/upf_svc.h"
#include "veq/upf_trn.h"

namespace upffuzz {

inline veq::upf::memory_reply &reply() {
  static veq::upf::memory_reply r = [] {
    comOpenDll();
    return veq::upf::memory_reply{};
  }();
  return r;
}

// A fresh engine, service modules and reply for one input.
inline void start() {
  veq::upf::set_reply_sink(&reply());
  reply().clear();
  reply().room = 60000;  // a reply message has a limit too
  veq::upf::upf_trn_reset();
  veq::upf::upf_svc_reset();
}

using upflocal::call;

// The input cut at its first 0x00 byte; false when it holds none.
inline bool split(const uint8_t *data, size_t size, std::string &first, std::string &rest) {
  const auto *text = reinterpret_cast<const char *>(data);
  const void *zero = std::memchr(text, 0, size);
  if (!zero) return false;
  const std::size_t cut = static_cast<std::size_t>(static_cast<const char *>(zero) - text);
  first.assign(text, cut);
  rest.assign(text + cut + 1, size - cut - 1);
  return true;
}

// A file in memory holding the bytes (one per slot, rewritten each time);
// its path.
inline std::string file(int slot, const std::string &bytes) {
  static std::vector<int> fds;
  while (fds.size() <= static_cast<std::size_t>(slot)) fds.push_back(memfd_create("fuzz", MFD_CLOEXEC));
  const int fd = fds[static_cast<std::size_t>(slot)];
  if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return "";
  return "/proc/self/fd/" + std::to_string(fd);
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

}  // namespace upffuzz

// For the tests, fuzzers and benchmarks that call services in their own
// process: a TLV image (the form of a buffer parameter: 0xB4 0x56, a
// big-endian length counting the 4-byte header, then the items) of text
// items, and a request made through the framework's dispatcher.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "veq/bind.h"
#include "veq/tlv.h"
#include "veq/upf.h"

namespace upflocal {

using Items = std::vector<std::pair<std::string, std::string>>;

inline std::string image(const Items &items) {
  TLV_ADM *h = tlvopen(comOpenDll(), nullptr, 1024, 0, nullptr, 0, nullptr);
  for (const auto &[n, v] : items) tlv_wapp(h, TLV_TEXT, n.c_str(), 0, v.c_str());
  const int32_t n = tlv_admEffSize(h);
  std::string out(static_cast<std::size_t>(n) + 4, '\0');
  out[0] = static_cast<char>(0xB4);
  out[1] = 0x56;
  out[2] = static_cast<char>((n + 4) >> 8);
  out[3] = static_cast<char>((n + 4) & 0xFF);
  std::memcpy(out.data() + 4, tlv_admBufStart(h), static_cast<std::size_t>(n));
  tlv_close(h);
  return out;
}

// One request: parameters 1 (the function name) and up; parameter 0 is
// "test". Texts and images alike (an image holds NUL bytes).
inline int call(std::vector<std::string> params) {
  params.insert(params.begin(), "test");
  std::vector<std::vector<char>> store;
  std::vector<char *> argv;
  for (const auto &p : params) {
    store.emplace_back(p.begin(), p.end());
    store.back().push_back('\0');
  }
  for (auto &s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  return upf_dispatch(static_cast<int>(params.size()), argv.data(), 0, nullptr);
}

}  // namespace upflocal

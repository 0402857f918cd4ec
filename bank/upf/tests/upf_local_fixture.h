// In-process tests of the framework's functions: the test program's own
// service table (the engine's services, "leecfg" and "probe", which runs
// the test's code inside a request), requests made by calling upf_dispatch
// with a parameter vector of texts and TLV images, and the reply kept in
// memory. Included by one source file per test program.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "upf_image.h"
#include "veq/upf.h"
#include "veq/upf_local.h"
#include "veq/upf_trn.h"

namespace upflocal {

inline std::function<int16_t(int, char **)> &probe() {
  static std::function<int16_t(int, char **)> f;
  return f;
}

// One request: parameters 1 (function name) and up; parameter 0 is "test".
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

class Local : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    veq::upf::set_reply_sink(&reply);
    veq::upf::upf_trn_reset();
    upf_trace_level = 0;
  }
  void TearDown() override {
    veq::upf::set_reply_sink(nullptr);
    probe() = nullptr;
  }
  // Runs f inside a request with the given parameters (2 and up).
  int16_t inside(std::vector<std::string> params, std::function<int16_t(int, char **)> f) {
    probe() = std::move(f);
    params.insert(params.begin(), "probe");
    return static_cast<int16_t>(call(params));
  }
  std::string get(const std::string &buffer, const std::string &item) const {
    const auto v = reply.get(buffer, item);
    return v ? *v : "<none>";
  }

  veq::upf::memory_reply reply;
};

inline int16_t runProbe(int argc, char **argv, int, char **) { return probe() ? probe()(argc, argv) : 0; }

inline int16_t leecfgService(int argc, char **, int, char **) {
  const char *path = argc == 4 ? upf_get_string(2) : nullptr;
  const char *key = argc == 4 ? upf_get_string(3) : nullptr;
  return path && key ? static_cast<int16_t>(lee_cfg(path, key, nullptr)) : 4;
}

}  // namespace upflocal

upf_service upf_services[] = {
    {"", "cargadeftrn", cargadeftrn},
    {"", "inittrnpool", inittrnpool},
    {"", "descarga_transacciones", descarga_transacciones},
    {"", "formatea", formatea},
    {"", "desformatea", desformatea},
    {"", "desformatea_siguiente", desformatea_siguiente},
    {"", "leecfg", upflocal::leecfgService},
    {"", "probe", upflocal::runProbe},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return "local test"; }

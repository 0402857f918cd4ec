// In-process tests of BATCHSRV: its own service table reached through the
// framework's dispatcher, the reply kept in memory, a directory of the
// test for the files (VEQ_INDIV on it, its FICHEROS holding a workstation
// record), batch files made record by record, and the framework's log
// captured for a call.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bt_int.h"
#include "upf_image.h"
#include "upf_int.h"
#include "veq/upf_local.h"
#include "veq/upf_pto.h"
#include "veq/upf_svc.h"

namespace bttest {

using upflocal::image;
using Items = upflocal::Items;

// A workstation record line of 75 characters with the batch counter given.
inline std::string puestoLine(int lot) {
  return "200123407" + std::string("OFICINA CENTRAL               ") + "100698" + "ABC123" + "0012" +
         veq::upf::format("%03d", lot) + "0003" + "N" + "120000000000";
}

// One record of a batch file: three fields of 1,025 bytes.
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
// A batch file: the header, the padding record, then the details' field 1.
inline std::string batch(const std::string &header, const std::vector<std::string> &details) {
  std::string out = record(header) + padding();
  for (const auto &d : details) out += d == "vacio" ? padding() : record(d);
  return out;
}

class Bt : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    veq::upf::set_reply_sink(&reply);
    veq::upf::upf_svc_reset();
    bts::reset();
    upf_trace_level = 0;
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = std::string(run ? run : "/tmp") + "/bt" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/FICHEROS'").c_str());
    file("FICHEROS/PUESTO", puestoLine(0) + "\n");
    setenv("VEQ_INDIV", dir.c_str(), 1);
    ASSERT_EQ(bts::lote_init(0, nullptr, 0, nullptr), 0);
  }
  void TearDown() override {
    bts::reset();
    veq::upf::upf_svc_reset();
    veq::upf::set_reply_sink(nullptr);
    veq::upf::fw().log_open = false;
    unsetenv("VEQ_INDIV");
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  // One request (parameters 1 and up), its reply fresh.
  int call(std::vector<std::string> params) {
    reply.clear();
    return upflocal::call(std::move(params));
  }
  // A request of a service with the batch request buffer.
  int req(const std::string &fn, Items items) {
    return call({fn, image(items)});
  }
  // The batch file "L1" of the directory, its path items first.
  Items lote(Items more = {}) {
    Items it{{"PATH_LOTES", dir + "/"}, {"fichero", "L1"}};
    it.insert(it.end(), more.begin(), more.end());
    return it;
  }
  Items indice(Items more = {}) {
    Items it{{"PATH_LOTE_ESTADOS", dir + "/IND"}};
    it.insert(it.end(), more.begin(), more.end());
    return it;
  }
  // What the framework's log gets at `level` during f.
  template <typename F>
  std::string logOf(int level, F f) {
    veq::upf::fw().log_open = true;
    const int before = upf_trace_level;
    upf_trace_level = level;
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    upf_trace_level = before;
    veq::upf::fw().log_open = false;
    return out;
  }
  std::string get(const std::string &buffer, const std::string &item) const {
    const auto v = reply.get(buffer, item);
    return v ? *v : "<none>";
  }
  std::vector<std::string> list(const std::string &buffer) const { return reply.list(buffer); }
  std::string file(const std::string &name, const std::string &bytes) {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int lot() const { return std::atoi(read("FICHEROS/PUESTO").substr(55, 3).c_str()); }

  veq::upf::memory_reply reply;
  std::string dir;
};

}  // namespace bttest

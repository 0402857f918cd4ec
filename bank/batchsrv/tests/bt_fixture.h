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
#include "upf_lote.h"
#include "upf_server_fixture.h"
#include "veq/upf_pto.h"

namespace bttest {

using upflocal::image;
using Items = upflocal::Items;

// A workstation record line of 75 characters with the batch counter given.
inline std::string puestoLine(int lot) {
  return "200123407" + std::string("OFICINA CENTRAL               ") + "100698" + "ABC123" + "0012" +
         veq::upf::format("%03d", lot) + "0003" + "N" + "120000000000";
}

// Records of a batch file: three fields of 1,025 bytes; the padding.
using upflocal::padding;
using upflocal::record;

// A batch file: the header, the padding record, then the details' field 1.
inline std::string batch(const std::string &header, const std::vector<std::string> &details) {
  std::string out = record(header) + padding();
  for (const auto &d : details) out += d == "vacio" ? padding() : record(d);
  return out;
}

class Bt : public upflocal::Server {
 protected:
  void SetUp() override {
    openFramework();
    bts::reset();
    makeDir("bt", "FICHEROS");
    file("FICHEROS/PUESTO", puestoLine(0) + "\n");
    setenv("VEQ_INDIV", dir.c_str(), 1);
    ASSERT_EQ(bts::lote_init(0, nullptr, 0, nullptr), 0);
  }
  void TearDown() override {
    bts::reset();
    closeFramework();
    unsetenv("VEQ_INDIV");
    std::system(("rm -rf '" + dir + "'").c_str());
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
  int lot() const { return std::atoi(read("FICHEROS/PUESTO").substr(55, 3).c_str()); }
};

}  // namespace bttest

// Test helpers of TELBANK: the library loaded by module name in a TMP
// directory of the test process, account records and the values of the
// input buffers built field by field, and the output buffers read back with
// the buffer files' own loader.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bf_fixture.h"
#include "veq/buffile.h"
#include "veq/osd.h"

namespace tbtest {

namespace fs = std::filesystem;

// A record of 28 characters and its separator.
inline std::string record(const std::string &type, const std::string &folio, const std::string &branch = "1234",
                          const std::string &product = "001", const std::string &entity = "0049") {
  std::string r = "X" + entity + branch + product + type + folio;
  r.resize(28, ' ');
  return r + "|";
}

// The 88 characters of a "CUENTAS" value.
inline std::string cuenta(const std::string &owner = "TIT", char holder = '1', char mark = ' ',
                          const std::string &expiry = "    ", const std::string &desc = "CUENTA VISTA",
                          const std::string &product = "PRODUCTO", const std::string &date = "20011231") {
  auto pad = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  return pad(owner, 3) + "xxx" + holder + mark + "xx" + pad(expiry, 4) + "xx" + pad(desc, 32) + pad(product, 32) +
         pad(date, 8);
}

// The 65 characters of a "SALDOS" value.
inline std::string saldo(const std::string &credit, const std::string &debit = "          ",
                         const std::string &currency = "ESP", const std::string &balance = "         12345",
                         const std::string &avail = "       123456") {
  return "S" + std::string(11, ' ') + credit + "   " + debit + currency + balance + avail;
}

// The "SALDOS" field name of a record.
inline std::string saldo_name(const std::string &rec) { return rec.substr(1, 11) + rec.substr(20, 8); }

inline const char *kWeights = "01111111111111111\n09212121212121212\n";

class Telbank : public bftest::BufferFiles {
 protected:
  void SetUp() override {
    BufferFiles::SetUp();
    mod_ = osd_lib_load("TELBANK");
    ASSERT_NE(mod_, nullptr);
    call_ = reinterpret_cast<int32_t (*)(char *, uint32_t, char *, const char *, const char *, int32_t)>(
        osd_lib_getFunc(mod_, "ProcesaCuentas"));
    ASSERT_NE(call_, nullptr);
  }
  void TearDown() override {
    if (mod_) osd_lib_free(mod_);
    BufferFiles::TearDown();
  }
  // Writes the two input buffer files.
  void inputs(const std::vector<std::pair<std::string, std::string>> &cuentas,
              const std::vector<std::pair<std::string, std::string>> &saldos) {
    bftest::spill(file('I', 1), bftest::image(cuentas));
    bftest::spill(file('I', 2), bftest::image(saldos));
  }
  int run(std::string &list, unsigned width, std::string weights = kWeights, int flags = 7) {
    weights_ = weights;
    return call_(list.data(), width, weights_.data(), "", "", flags);
  }
  // The saved output buffers, loaded as a calling program loads them: name
  // -> field -> value.
  std::map<std::string, std::map<std::string, std::string>> outputs() {
    std::map<std::string, std::map<std::string, std::string>> out;
    BufOpClear(0);
    if (!fs::exists(file('O', 1))) return out;
    // The first saved buffer names every buffer by its file number.
    EXPECT_EQ(LoadBuffer(file('O', 1).c_str(), "_names"), 0);
    std::vector<std::string> names;
    for (int n = 1;; ++n) {
      const std::string name = field("_names", ("_ckeeseasr[" + std::to_string(n) + "]").c_str());
      if (name[0] == '<') break;
      names.push_back(name);
    }
    for (std::size_t n = 0; n < names.size(); ++n) {
      EXPECT_EQ(LoadBuffer(file('O', static_cast<int>(n + 1)).c_str(), names[n].c_str()), 0) << names[n];
      out[names[n]];
    }
    return out;
  }
  // One field of a saved output buffer ("<15>" when missing).
  std::string output(const std::string &buffer, const std::string &rec) {
    outputs();
    char v[1024] = {};
    const int rc = ContenidoEnCampo(buffer.c_str(), rec.c_str(), v, sizeof v);
    return rc ? "<" + std::to_string(rc) + ">" : std::string(v);
  }
  std::string log() { return bftest::slurp(dir_ + "/TELBANK.LOG"); }

  OSD_HMODULE mod_ = nullptr;
  int32_t (*call_)(char *, uint32_t, char *, const char *, const char *, int32_t) = nullptr;
  std::string weights_;
};

}  // namespace tbtest

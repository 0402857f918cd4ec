// In-process tests of KWEUPS: its own service table reached through the
// framework's dispatcher, the reply kept in memory, a directory of the
// test for the files, the environment of kwe_init, and the framework's
// log captured for a call.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kw_int.h"
#include "upf_image.h"
#include "upf_int.h"
#include "veq/upf_local.h"
#include "veq/upf_pto.h"
#include "veq/upf_svc.h"

namespace kwtest {

using upflocal::image;

class Kwe : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    veq::upf::set_reply_sink(&reply);
    veq::upf::upf_svc_reset();
    kwe::reset();
    upf_trace_level = 0;
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = std::string(run ? run : "/tmp") + "/kw" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  }
  void TearDown() override {
    kwe::reset();
    veq::upf::upf_svc_reset();
    veq::upf::set_reply_sink(nullptr);
    veq::upf::upf_set_clock(nullptr);
    veq::upf::fw().log_open = false;
    unsetenv("CONFIG_OFIC");
    unsetenv("VEQTP_APPL");
  }
  // One request (parameters 1 and up), its reply fresh.
  int call(std::vector<std::string> params) {
    reply.clear();
    return upflocal::call(std::move(params));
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

  // A workstation's files: groups, keys, concepts, totals, composition,
  // dictionary, a private configuration naming them and an office profile.
  void workstation(const std::string &extraCfg = {}) {
    file("grupos.txt", "05=120-121-305:\n07=305-120:\n");
    file("claves.txt", "010+02+3=0507\n020+01+1=07\n");
    file("conceptos.txt", "XXXX480275913!01!07!15\nXXXX480275914!02\n");
    file("totaliza.txt", "0102=CJ +IMPORTE\xAD\n0103=CJ +IMP:CM -COMIS\xAD\n");
    file("attr.txt", "0001SALDO1!0A*0100!\n0002TRASP1!0A*0100!0B*0100!\n");
    file("prop.txt", "0AFECH0006010\n0BIMPO1001015\n");
    file("dic.txt", "CTA [cuenta] = NUMC\n");
    file("ofic.ini",
         "[GENERAL_OF]\nENTIDAD=2038\n[GENERAL_P07]\nIMPRESORA=LPT1\n[TPOPER_OF]\nHOST=H1\n[TPOPER_P07]\nTERMINAL=T07\n"
         "[GENERAL_P00]\nX=0\n[TPOPER_P00]\nY=0\n");
    file("kwe.cfg", "!general\nFICHERO_GRUPOS=" + dir + "/grupos.txt\nFICHERO_CLAVES=" + dir +
                        "/claves.txt\nFICHERO_CONCEPTOS=" + dir + "/conceptos.txt\nFICHERO_ATRIBUTOS=" + dir +
                        "/attr.txt\nFICHERO_PROPIEDADES=" + dir + "/prop.txt\nPATH_TOTALIZA=" + dir +
                        "/totaliza.txt\nFICHERO_IND_LOT=" + dir + "/indlot.txt\nFICHERO_PUESTO=" + dir +
                        "/PUESTO.DAT\nFICHERO_DICCIONARIO=" + dir + "/dic.txt\n" + extraCfg);
    setenv("CONFIG_OFIC", (dir + "/ofic.ini").c_str(), 1);
    setenv("VEQTP_APPL", (dir + "/kwe.cfg").c_str(), 1);
  }
  // A record line of 75 characters with the movement date given.
  std::string recordLine(const std::string &mvto) const {
    return "200123407" + std::string("OFICINA CENTRAL               ") + mvto + "ABC123" + "0012" + "007" + "0003" +
           "N" + "120000000000";
  }

  veq::upf::memory_reply reply;
  std::string dir;
};

}  // namespace kwtest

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
#include "upf_server_fixture.h"
#include "veq/upf_pto.h"

namespace kwtest {

using upflocal::image;

class Kwe : public upflocal::Server {
 protected:
  void SetUp() override {
    openFramework();
    kwe::reset();
    makeDir("kw");
  }
  void TearDown() override {
    kwe::reset();
    closeFramework();
    unsetenv("CONFIG_OFIC");
    unsetenv("VEQTP_APPL");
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
};

}  // namespace kwtest

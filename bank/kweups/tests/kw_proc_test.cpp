// KWEUPS as a server process: the sample session under the real
// ambassador, and, under the test ambassador, results through the
// transport (a negative result read as its value), the start without
// VEQTP_APPL, and bad input answered with the services' codes while the
// server goes on.
#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/upf.h"

using namespace upftest;

namespace {

TEST(KweupsSample, DemoScriptGivesItsExpectedLines) {
  const std::string tmp = scratch("kwsample");
  const std::string root = treeRoot();
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp},
                    {"VEQ_DRIVE_V", root},
                    {"VEQ_DRIVE_T", tmp},
                    {"CONFIG_OFIC", "V:\\bank\\kweups\\sample\\OFICINA.INI"},
                    {"VEQTP_APPL", "V:\\bank\\kweups\\sample\\KWEUPS.CFG"},
                    {"TZ", "UTC"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = srvtestResults("KWEUPS", root + "/bank/kweups/sample/demo.srv");
  EXPECT_EQ(got, readFile(root + "/bank/kweups/sample/demo.out"));
  EXPECT_EQ(readFile(tmp + "/PUESTO.DAT"),
            "200123407CENTRAL                       100698ABC12300120070003N120000000000\n");
  EXPECT_EQ(readFile(tmp + "/TRN.DAT").size(), 2050u);
  const std::string log = readFile(tmp + "/KWEUPS1.log");
  EXPECT_TRUE(contains(log, "VERSION UPS: KWE32.10 - UPS multiservicio para TP Operativo\nPara VEQ 3.1 de 32 bits")) << log;
  EXPECT_TRUE(contains(log, "): << kwe_init(0)")) << log;
}

class KweupsProc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tam_.ok());
    dir_ = scratch("kwe");
    writeFile(dir_ + "/grupos.txt", "05=120-121:\n07=305-410:\n");
    writeFile(dir_ + "/claves.txt", "010+02+3=0507\n020+01+1=07\n");
    writeFile(dir_ + "/conceptos.txt", "XXXX480275913!01!07!15\nXXXX480275914!02\n");
    writeFile(dir_ + "/totaliza.txt", "0102=CJ +IMPORTE\xAD\n");
    writeFile(dir_ + "/attr.txt", "0001SALDO1!0A*0100!\n0002TRASP1!0A*0100!\n");
    writeFile(dir_ + "/prop.txt", "0AFECH0006010\n0BIMPO1001015\n");
    writeFile(dir_ + "/dic.txt", "CTA [cuenta] = NUMC\n");
    writeFile(dir_ + "/ofic.ini", "[GENERAL_OF]\nA=1\n[GENERAL_P07]\nB=2\n[TPOPER_OF]\nC=3\n[TPOPER_P07]\nD=4\n");
    writeFile(dir_ + "/kwe.cfg", "!general\nFICHERO_GRUPOS=" + dir_ + "/grupos.txt\nFICHERO_CLAVES=" + dir_ +
                                     "/claves.txt\nFICHERO_CONCEPTOS=" + dir_ + "/conceptos.txt\nFICHERO_ATRIBUTOS=" +
                                     dir_ + "/attr.txt\nFICHERO_PROPIEDADES=" + dir_ + "/prop.txt\nPATH_TOTALIZA=" +
                                     dir_ + "/totaliza.txt\nFICHERO_IND_LOT=" + dir_ + "/il\nFICHERO_PUESTO=" + dir_ +
                                     "/PUESTO.DAT\nFICHERO_DICCIONARIO=" + dir_ + "/dic.txt\n");
  }
  std::vector<std::string> env() const {
    return {"TMP=" + dir_, "CONFIG_OFIC=" + dir_ + "/ofic.ini", "VEQTP_APPL=" + dir_ + "/kwe.cfg"};
  }
  int call(const std::string &fn, const std::vector<Param> &params) { return callWith("kwe", fn, params); }

  Ambassador tam_{{"kwe"}};
  std::string dir_;
};

TEST_F(KweupsProc, ResultsThroughTheTransport) {
  Server s("KWEUPS", "kwe", {}, env());
  EXPECT_EQ(call("kwe_init", {"07"}), 0);
  EXPECT_EQ(field("constan", "D"), "4");
  EXPECT_EQ(call("contrap", {"010023", "305"}), 0);
  EXPECT_EQ(field("retd", "ct07"), "07");
  EXPECT_EQ(call("carga_imp_tot", {"0999", {{"IMPORTE", "1"}}}), 7) << "-7 travels as its value";
  EXPECT_EQ(call("carga_imp_tot", {"0102"}), 7);
  EXPECT_EQ(field("retd", "#status"), "+19");
  EXPECT_EQ(call("carga_imp_tot", {"0102", {{"IMPORTE", "1500.5"}}}), 0);
  EXPECT_EQ(field("fillst", "impt1"), "1500.500000");
  EXPECT_EQ(call("ups_init", {}), 1);
  EXPECT_EQ(call("kwe_close", {"a", "b"}), 4);
}

TEST_F(KweupsProc, MissingApplicationVariable) {
  std::vector<std::string> e = env();
  e.pop_back();
  Server s("KWEUPS", "kwe", {}, e);
  unsetenv("VEQTP_APPL");
  EXPECT_EQ(call("kwe_init", {"07"}), 101);
  EXPECT_EQ(field("retd", "mensaje"), "kwe_init: No se encuentra la variable de entorno 'VEQTP_APPL'");
}

TEST_F(KweupsProc, BadInputNeverStopsTheServer) {
  Server s("KWEUPS", "kwe", {}, env());
  ASSERT_EQ(call("kwe_init", {"07"}), 0);
  writeFile(dir_ + "/PUESTO.DAT", std::string(75, '\xff') + "\n");
  std::string binary(3075 * 2 + 77, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  writeFile(dir_ + "/L0101001", binary);
  struct Case {
    std::string fn;
    std::vector<Param> params;
    int rc;
  } cases[] = {
      {"fechas", {"150698", "DIF", "NAT"}, 3},
      {"fechas", {"1a0698", "DIF", "NAT"}, 1},
      {"fechas", {std::string(5000, '9'), "DIF", "NAT"}, 2},
      {"leer_mi_puesto", {}, 0},
      {"leer_transaccion", {"x", "7", {{"PATH_LOTES", dir_ + "/"}, {"fichero", "L0101001"}, {"transa", "x101"}}}, 0},
      {"leer_transaccion", {dir_, "0", {{"a", "b"}}}, 302},
      {"grabar_transaccion", {std::string(2000, 's'), "0", dir_ + "/T"}, 301},
      {"itemlist", {std::string(5000, ','), ",", "999999999"}, 2},
      {"itemlist", {"a,b", "a", "-99999999999"}, 0},
      {"desatrib", {std::string("^\x0A") + "^", "c"}, 4},
      {"desatrib", {std::string("^\x0A") + "^O^", "c"}, 4},
      {"maquilla_importe", {std::string(3000, '1')}, 0},
      {"contrap", {std::string(3000, '1'), std::string(3000, '2')}, 3},
      {"concept", {std::string(1000, '4'), "1", "2", "3", "77"}, 3},
      {"borra_fichero", {dir_ + "/", std::string(300, '*') + "x"}, 100},
      {"carga_imp_tot", {"0102", {{"OTRO", "1"}}}, 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call(c.fn, c.params), c.rc) << c.fn;
    EXPECT_EQ(upx_call("kwe", "upf_getpid", nullptr), 0) << "after " << c.fn;
    EXPECT_EQ(field("retd", "PID"), "+" + std::to_string(s.pid())) << "after " << c.fn;
  }
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "c!d!e\n";
  const int rc = call("ayuda_sql", {many});
  EXPECT_EQ(rc, 101) << "30,000 items do not fit a reply";
  EXPECT_EQ(upx_call("kwe", "upf_getpid", nullptr), 0);
}

}  // namespace

// KWEUPS2 as a server process: the sample session under the real
// ambassador, and, under the test ambassador, bad input answered with the
// services' codes while the server goes on.
#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/upf.h"

using namespace upftest;

namespace {

TEST(Kweups2Sample, DemoScriptGivesItsExpectedLines) {
  const std::string tmp = scratch("kw2sample");
  const std::string root = treeRoot();
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp},
                    {"VEQ_DRIVE_V", root},
                    {"VEQ_CLAAUTORIZ", "V:\\bank\\kweups2\\sample\\CLAAUTOR.CFG"},
                    {"TZ", "UTC"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = srvtestResults("KWEUPS2", root + "/bank/kweups2/sample/demo.srv");
  EXPECT_EQ(got, readFile(root + "/bank/kweups2/sample/demo.out"));
  const std::string log = readFile(tmp + "/KWEUPS21.log");
  EXPECT_TRUE(contains(log, "VERSION UPS: KWEUPS2 - UPS multiservicio para TP Operativo (2)\nPara VEQ 3.1 de 32 bits"))
      << log;
  EXPECT_TRUE(contains(log, "): << cla_autoriz(0)")) << log;
  EXPECT_FALSE(contains(log, "3198")) << "the key is not logged";
}

class Kweups2Proc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tam_.ok());
    dir_ = scratch("kw2");
    writeFile(dir_ + "/msg.txt", "%%MENSAJES\nMENSAJE_01=uno\n");
    writeFile(dir_ + "/cla.cfg",
              "%%CLA_AUTORIZ\nPESOS1=3179317931\nPESOS2=7351\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n");
  }
  std::vector<std::string> env() const { return {"TMP=" + dir_, "VEQ_CLAAUTORIZ=" + dir_ + "/cla.cfg"}; }
  int call(const std::string &fn, const std::vector<Param> &params) { return callWith("kw2", fn, params); }

  Ambassador tam_{{"kw2"}};
  std::string dir_;
};

TEST_F(Kweups2Proc, ResultsThroughTheTransport) {
  Server s("KWEUPS2", "kw2", {}, env());
  EXPECT_EQ(call("Leer_msg", {{{"PATH_MENSAJES", dir_ + "/msg.txt"}, {"Start", "1"}}}), 0);
  EXPECT_EQ(field("constan", "MENSAJE"), "uno");
  EXPECT_EQ(call("cla_autoriz", {"12345", "nivlg", {{"bco", "20"}, {"ofi", "0123"}, {"mvto", "150698"}}}), 0);
  EXPECT_EQ(field("retd", "#aut_niv_cpt"), "3198");
  EXPECT_EQ(call("cla_autoriz:mio", {"12345", "nivlg", {{"bco", "20"}, {"ofi", "0123"}, {"mvto", "150698"}}}), 0);
  EXPECT_EQ(field("mio", "#aut_niv_cpt"), "3198");
  EXPECT_EQ(call("formateacampos", {{{"a", "b"}}}), 1);
  EXPECT_EQ(call("ups_init", {}), 1);
}

TEST_F(Kweups2Proc, BadInputNeverStopsTheServer) {
  Server s("KWEUPS2", "kw2", {}, env());
  std::string longLines = "%%MENSAJES\n" + std::string(10000, 'x') + "\nMENSAJE_01=" + std::string(500, 'y') + "\n";
  writeFile(dir_ + "/long.txt", longLines);
  writeFile(dir_ + "/nul.txt", std::string("%%MENSAJES\nMENSAJE_01=a\0b\n%%\0\n", 28));
  writeFile(dir_ + "/noend.txt", "%%MENSAJES\nMENSAJE_01=fin");
  writeFile(dir_ + "/bare.txt", "%%\nMENSAJE_01=x\n%%MENSAJES");
  std::string names101, help;
  for (int i = 0; i < 101; ++i) names101 += "n" + std::to_string(i) + ",";
  for (int i = 0; i < 10000; ++i) help += "l\n";  // a request holds some 64 KB
  const std::string big(10000, '9');
  struct Case {
    std::string fn;
    std::vector<Param> params;
    int rc;
  } cases[] = {
      {"Leer_msg", {{{"PATH_MENSAJES", dir_ + "/long.txt"}, {"Start", "1"}}}, 0},
      {"Leer_msg", {{{"PATH_MENSAJES", dir_ + "/nul.txt"}, {"Start", "1"}}}, 0},
      {"Leer_msg", {{{"PATH_MENSAJES", dir_ + "/noend.txt"}, {"Start", "1"}}}, 0},
      {"Leer_msg", {{{"PATH_MENSAJES", dir_ + "/bare.txt"}, {"Start", "1"}}}, 301},
      {"Leer_msg", {{{"PATH_MENSAJES", dir_}, {"Start", "1"}}}, 301},
      {"Leer_msg", {{{"PATH_MENSAJES", big}, {"Start", big}}}, 300},
      {"Leer_msg", {"x"}, 10},
      {"FormateaCampos", {{{"cta1", big}, {"imp", big}, {"val", big}, {"bof", big}, {"niv", big}}}, 0},
      {"FormateaCampos", {{{"cta1", big}, {"tipcta", "4"}, {"bof", big}}}, 0},
      {"FormateaCampos", {"texto"}, 0},
      {"campos", {std::string(1025, 'a'), {{"a", "b"}}, {{"a", "b"}}, "d"}, 3},
      {"campos", {names101, {{"a", "b"}}, {{"a", "b"}}, "d"}, 3},
      {"campos", {"a", {{"a", big}}, {{"a", "b"}}, "d", names101}, 3},
      {"campos", {"ccc,folio,imp", {{"imp", big}}, {{"cta", big}}, "d"}, 0},
      {"limpia", {std::string("ab\x87\xBA" "0"), "d"}, 0},
      {"diario_on", {help, big, "no", "1", "3"}, 0},
      {"diario_on", {"a", "b c", "no", "0", "3"}, 100},
      {"diario_on", {help, help, "jr", "0", "-99999999999"}, 0},
      {"divisa", {std::string(28, 'x')}, 0},
      {"divisa", {std::string(30, 'x')}, 0},
      {"divisa", {std::string(29 * 200, '.')}, 0},
      {"TextoAyuda", {help, "d", std::string(5000, 'p')}, 0},
      {"MoverListaAyuda", {"1", {{"l1", big}}, std::string(5000, 'b')}, 0},
      {"MoverListaAyuda", {"1", "x"}, 10},
      {"cla_autoriz", {big, big, {{"bco", big}}}, 10},
      {"cla_autoriz", {}, 10},
      {"quitar_caracter", {big, "9", "8", "x", "d"}, 0},
      {"caracter_no_imprimible", {big}, 0},
      {"asigna", {std::string(10000, ';'), "D"}, 10},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call(c.fn, c.params), c.rc) << c.fn;
    EXPECT_EQ(upx_call("kw2", "upf_getpid", nullptr), 0) << "after " << c.fn;
    EXPECT_EQ(field("retd", "PID"), "+" + std::to_string(s.pid())) << "after " << c.fn;
  }
}

}  // namespace

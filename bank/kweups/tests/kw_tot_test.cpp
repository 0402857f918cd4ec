// carga_imp_tot: the rules of the totals file evaluated against a buffer.
#include "kw_fixture.h"

using namespace kwtest;

namespace {

class KweupsTot : public Kwe {
 protected:
  void SetUp() override {
    Kwe::SetUp();
    kwe::cfg().totaliza = file("totaliza.txt",
                               "0101=AA +X\xAD\n"
                               "0102=CJ +IMPORTE\xAD\n"
                               "0103=CJ +IMP:CM -COMIS\xAD\n"
                               "0104=CJ/+IMP\xAD\n"
                               "0105=CJ/+IMP:CM +COMIS\xAD\n"
                               "0106=A +IMP:B +IMP:C +COMIS\xAD resto\r\n"
                               "0107=A +IMP:B +IMP:C/+COMIS\xAD\n"
                               "0108=A +IMP:B +IMP:C +COMIS:\n"
                               "0109=CJ +FALTA\xAD\n"
                               "0110=CJ +IMP\n"
                               "0111=CJ\n");
  }
  std::string ref() { return image({{"IMPORTE", "1500.5"}, {"IMP", "101"}, {"COMIS", "3"}, {"X", "-2.25"}}); }
  std::vector<std::string> fillst(const std::string &t1, const std::string &t2, const std::string &t3,
                                  const std::string &i1, const std::string &i2, const std::string &i3) {
    return {"tot1=" + t1, "tot2=" + t2, "tot3=" + t3, "impt1=" + i1, "impt2=" + i2, "impt3=" + i3};
  }
};

TEST_F(KweupsTot, Rules) {
  struct {
    std::string key;
    std::vector<std::string> want;
  } cases[] = {
      {"0102", fillst("CJ", "00", "00", "1500.500000", "00", "00")},
      {"102", fillst("CJ", "00", "00", "1500.500000", "00", "00")},
      {"0103", fillst("CJ", "CM", "00", "101.000000", "-3.000000", "00")},
      {"0104", fillst("CJ", "00", "00", "50.500000", "00", "00")},
      {"0105", fillst("CJ/+IMP:CM", "00", "00", "3.000000", "00", "00")},
      {"0106", fillst("A", "B", "C", "101.000000", "101.000000", "3.000000")},
      {"101", fillst("AA", "00", "00", "-2.250000", "00", "00")},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(call({"carga_imp_tot", c.key, ref()}), 0) << c.key;
    EXPECT_EQ(list("fillst"), c.want) << c.key;
  }
}

TEST_F(KweupsTot, Failures) {
  struct {
    std::string key;
    int rc;
    const char *log;
  } cases[] = {
      {"0107", 2, "con registro mal configurado"},
      {"0108", 2, "con registro mal config. "},
      {"0109", 2, "No se encuentra la variable FALTA en el buffer de referencia"},
      {"0110", 2, "con registro mal configurado"},
      {"0111", 2, "con registro mal configurado"},
      {"0999", -7, "CLAVE NO ENCONTRADA"},
  };
  for (const auto &c : cases) {
    const std::string log = logOf(1, [&] { EXPECT_EQ(call({"carga_imp_tot", c.key, ref()}), c.rc) << c.key; });
    EXPECT_NE(log.find(c.log), std::string::npos) << c.key << ": " << log;
    EXPECT_EQ(list("fillst"), std::vector<std::string>{}) << c.key;
    EXPECT_EQ(get("retd", "#status"), "<none>") << c.key;
  }
  EXPECT_EQ(call({"carga_imp_tot", "0102"}), -7);
  EXPECT_EQ(get("retd", "#status"), "+19");
  EXPECT_EQ(call({"carga_imp_tot:otro", "0102"}), -7);
  EXPECT_EQ(get("otro", "#status"), "+19") << "the request's reply buffer";
  EXPECT_EQ(call({"carga_imp_tot", "0102", "not a buffer"}), 2);
  kwe::cfg().totaliza = dir + "/none.txt";
  EXPECT_EQ(call({"carga_imp_tot", "0102", ref()}), 2);
}

TEST_F(KweupsTot, LongLinesAndBadBytes) {
  // A line over 79 characters comes in pieces: the rule is cut and the
  // rest, without '=', stops the search for later keys.
  kwe::cfg().totaliza = file("t2.txt", "0102=" + std::string(80, 'N') + " +IMP\xAD\n0103=CJ +IMP\xAD\n");
  EXPECT_EQ(call({"carga_imp_tot", "0102", ref()}), 2);
  EXPECT_EQ(call({"carga_imp_tot", "0103", ref()}), 2);
  kwe::cfg().totaliza = file("t3.txt", std::string("0102=CJ +IMP\0X\xAD\n", 16) + std::string(500, '\xff') + "\n");
  EXPECT_EQ(call({"carga_imp_tot", "0102", ref()}), 2);
  EXPECT_EQ(call({"carga_imp_tot", "0103", ref()}), 2);
  kwe::totales t;
  EXPECT_EQ(kwe::evalua_regla(std::string(300, ' '), [](const std::string &, std::string &v) { v = "1"; return 0; }, t), 2);
  EXPECT_EQ(kwe::evalua_regla("A +\xAD", [](const std::string &, std::string &) { return 95; }, t), 2);
}

}  // namespace

// cla_autoriz: the authorisation key from the weights of the file that
// VEQ_CLAAUTORIZ names; keys worked by hand from these weights.
#include "k2_fixture.h"

namespace k2test {
namespace {

class Kweups2Auth : public Kweups2 {
 protected:
  void SetUp() override {
    Kweups2::SetUp();
    weights("PESOS1=3179317931\nPESOS2 = 7351\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n");
  }
  void weights(const std::string &section) {
    setenv("VEQ_CLAAUTORIZ", file("CLA.CFG", "%%OTRA\nPESOS1=0000000000\n%%CLA_AUTORIZ\n" + section).c_str(), 1);
  }
  // The key, or the code when there is none.
  std::string key(const std::string &terminal, const std::string &level, const std::string &bco,
                  const std::string &ofi, const std::string &mvto) {
    const int rc = call({"cla_autoriz", terminal, level, image({{"bco", bco}, {"ofi", ofi}, {"mvto", mvto}})});
    return rc ? "rc " + std::to_string(rc) : get("retd", "#aut_niv_cpt");
  }
};

// Bank 20, office 0123, 15/06/98: datum 1 is 2001239806, value 1
// 2*3+1*9+2*3+3*1+9*7+8*9+6*1 = 165. Terminal 12345: 5*5+3 = 28, value 2
// 12845. Day 15, tens digit 1: day factor 4. Level g (factor 3): datum 3
// 1545, value 3 7+15+20+5 = 47, key number 165+12845+188 = 13198.
TEST_F(Kweups2Auth, KeysWorkedByHand) {
  struct Case {
    std::string terminal, level, bco, ofi, mvto, key;
  } cases[] = {
      {"12345", "nivlg", "20", "0123", "150698", "3198"},
      {"12345", "nivla", "20", "0123", "150698", "3158"},   // 1530: 37, 148
      {"12345", "nivlx", "20", "0123", "150698", "3138"},   // 1515: 32, 128
      {"12345", "niveXZ", "20", "0123", "150698", "3138"},   // any other letter the same
      {"+12345", "nivlg", "20", "0123", "150698", "3198"},  // '+' ignored
      {"00012", "nivlg", "20", "0123", "150698", "365"},    // 165+12+188: fewer than four digits
      // Bank 7 as 07, 05/06/98: datum 1 0701239806, value 1 166; datum 3
      // 0505, value 3 20; tens digit 0: day factor 2; 166+12845+40.
      {"12345", "nivelz", "7", "0123", "050698", "3051"},
      {"12345", "nivelz", "07", "0123", "050698", "3051"},
  };
  for (const Case &c : cases) EXPECT_EQ(key(c.terminal, c.level, c.bco, c.ofi, c.mvto), c.key) << c.terminal << c.level;
}

TEST_F(Kweups2Auth, InputsOutsideTheirForms) {
  struct Case {
    std::string terminal, level, bco, ofi, mvto;
  } cases[] = {
      {"1234", "nivlg", "20", "0123", "150698"},
      {"+1234", "nivlg", "20", "0123", "150698"},
      {"12a45", "nivlg", "20", "0123", "150698"},
      {std::string(30, '9'), "nivlg", "20", "0123", "150698"},
      {"12345", "nivlg", "", "0123", "150698"},
      {"12345", "nivlg", "200", "0123", "150698"},
      {"12345", "nivlg", "2x", "0123", "150698"},
      {"12345", "nivlg", "20", "123", "150698"},
      {"12345", "nivlg", "20", "01234", "150698"},
      {"12345", "nivlg", "20", "0123", "15069"},
      {"12345", "nivlg", "20", "0123", "1506988"},
      {"12345", "nivlg", "20", "0123", "320698"},
      {"12345", "nivlg", "20", "0123", "151398"},
      {"12345", "nivlg", "20", "0123", "15o698"},
      {"12345", "niv", "20", "0123", "150698"},
  };
  for (const Case &c : cases) {
    std::string got;
    const std::string log = logOf(1, [&] { got = key(c.terminal, c.level, c.bco, c.ofi, c.mvto); });
    EXPECT_EQ(got, "rc 10") << c.terminal << " " << c.bco << " " << c.ofi << " " << c.mvto;
    EXPECT_EQ(log.compare(0, 13, "cla_autoriz: "), 0) << log;
    EXPECT_EQ(get("retd", "#aut_niv_cpt"), "<none>");
  }
  EXPECT_EQ(call({"cla_autoriz", "12345", "nivlg", "x"}), 10);
  EXPECT_EQ(call({"cla_autoriz", "12345"}), 10);
}

TEST_F(Kweups2Auth, WeightsFromTheSettingOnly) {
  const char *bad[] = {
      "PESOS1=317931793\nPESOS2=7351\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n",
      "PESOS1=3179317931\nPESOS2=73510\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n",
      "PESOS1=3179317931\nPESOS2=7351\nFACTOR_G=4\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n",
      "PESOS1=3179317931\nPESOS2=7351\nFACTOR_G=3\nFACTOR_A=0\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n",
      "PESOS1=3179317931\nPESOS2=7351\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_DIA=2468\n",
      "PESOS1=3179317931\nPESOS2=7351\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=24x8\n",
      "PESOS1=31793179x1\nPESOS2=7351\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n",
      "\nPESOS1=3179317931\nPESOS2=7351\nFACTOR_G=3\nFACTOR_A=2\nFACTOR_OTRO=1\nFACTOR_DIA=2468\n",
  };
  for (const char *b : bad) {
    weights(b);
    std::string got;
    const std::string log = logOf(1, [&] { got = key("12345", "nivlg", "20", "0123", "150698"); });
    EXPECT_EQ(got, "rc 10") << b;
    EXPECT_NE(log.find("cla_autoriz: "), std::string::npos);
  }
  setenv("VEQ_CLAAUTORIZ", (dir + "/none.cfg").c_str(), 1);
  EXPECT_EQ(key("12345", "nivlg", "20", "0123", "150698"), "rc 10");
  setenv("VEQ_CLAAUTORIZ", file("X.CFG", "%%OTRA\nPESOS1=3179317931\n").c_str(), 1);
  EXPECT_EQ(key("12345", "nivlg", "20", "0123", "150698"), "rc 10");
  unsetenv("VEQ_CLAAUTORIZ");
  const std::string log = logOf(1, [&] { EXPECT_EQ(key("12345", "nivlg", "20", "0123", "150698"), "rc 10"); });
  EXPECT_EQ(log, "cla_autoriz: falta la variable de entorno VEQ_CLAAUTORIZ\n");
  // Other weights, another key: the key is the setting's.
  weights("PESOS1=1111111111\nPESOS2=1111\nFACTOR_G=1\nFACTOR_A=1\nFACTOR_OTRO=1\nFACTOR_DIA=1111\n");
  // 2+1+2+3+9+8+6 = 31; 12845; 1+5+1+5 = 12: 12888.
  EXPECT_EQ(key("12345", "nivlg", "20", "0123", "150698"), "2888");
}

TEST_F(Kweups2Auth, NothingSecretInTheLog) {
  const std::string log = logOf(5, [&] { key("12345", "nivlg", "20", "0123", "150698"); });
  EXPECT_EQ(log.find("3179317931"), std::string::npos) << log;
  EXPECT_EQ(log.find("3198"), std::string::npos) << log;
  EXPECT_NE(log.find(" ENTRO EN LA FUNCION \n"), std::string::npos);
}

}  // namespace
}  // namespace k2test

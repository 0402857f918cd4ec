// FormateaCampos: the display form of a transaction's fields in "fillst".
#include "k2_fixture.h"

namespace k2test {
namespace {

using Kweups2Form = Kweups2;
using upflocal::Items;

TEST_F(Kweups2Form, FieldForms) {
  struct Case {
    Items in;
    std::string item, want;
  } cases[] = {
      {{{"cta1", "1234012301012345"}}, "cta1", "12/3401/230/0101234-5"},
      {{{"cta1", "123401230987"}}, "cta1", "12/3401/230/0000098-7"},
      {{{"cta1", "1234567890"}, {"tipcta", "0"}}, "cta1", "12/3456/789/0000000-0"},
      {{{"cta1", "98765.432"}}, "cta1", "98765432"},  // under ten characters: as it stands, stripped
      {{{"cta1", "987654321"}, {"tipcta", "1"}}, "cta1", "98765432-1"},
      {{{"cta1", "987654321"}, {"tipcta", "2"}}, "cta1", "98765432-1"},
      {{{"cta1", "987654321"}, {"tipcta", "3"}}, "cta1", "987654321"},
      {{{"cta1", "987654321"}, {"tipcta", "7"}}, "cta1", "<none>"},
      {{{"cta1", "12345"}, {"tipcta", "4"}, {"bof", "+123401239"}}, "cta1", "1234/0123/12345"},
      {{{"cta1", "12345"}, {"tipcta", "4"}, {"bof", "1239"}}, "cta1", "0000/0123/12345"},
      {{}, "cta1", ""},
      {{{"imp", "+1234.5"}}, "imp", "1.234,5"},
      {{{"imp", "-7654321"}}, "imp", "-7.654.321"},
      {{{"imp", "0"}}, "imp", ""},
      {{{"imp", "00"}}, "imp", ""},
      {{{"imp", "05"}}, "imp", ""},
      {{{"imp", "0,5"}}, "imp", "0,5"},
      {{{"imp", std::string(40, '9')}}, "imp", "9.999.999.999.999.999.999.999.999.999.999.999.999.999"},
      {{}, "imp", ""},
      {{{"cc", "0"}}, "cc", ""},
      {{{"cc", "+1.2"}}, "cc", "12"},
      {{{"tal", "0"}}, "tal", ""},
      {{{"tal", "7"}}, "tal", "7"},
      {{{"tst", "4"}}, "tst", "4"},
      {{{"cdh", "1"}}, "cdh", "D"},
      {{{"cdh", "2"}}, "cdh", "H"},
      {{{"cdh", "3"}}, "cdh", ""},
      {{{"val", "150698"}}, "val", "15/06/98"},
      {{{"val", "50698"}}, "val", "5/06/98"},
      {{{"val", "1506"}}, "val", "1506"},
      {{{"val", "+15.06.1998"}}, "val", "15061998"},
      {{{"lot", "0012"}}, "lot", ""},
      {{{"lot", "12"}}, "lot", "12"},
      {{{"lot", ""}}, "lot", ""},
      {{{"nol", "03"}}, "nol", ""},
      {{{"nol", "3"}}, "nol", "3"},
      {{}, "trn", ""},
      {{{"trn", "1234"}}, "trn", "<none>"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call({"FormateaCampos", image(c.in)}), 0) << c.item;
    EXPECT_EQ(get("fillst", c.item), c.want) << c.item << " " << (c.in.empty() ? "" : c.in[0].second);
  }
}

TEST_F(Kweups2Form, ResultOrderAndTheEmptyItemZero) {
  ASSERT_EQ(call({"FormateaCampos", image({{"trn", "3106"}, {"tst", "0"}})}), 0);
  EXPECT_EQ(list("fillst"),
            (std::vector<std::string>{"cta1=", "imp=", "cc=", "0=", "tst=", "tal=", "cdh=", "val=", "lot=", "nol=",
                                      "niv=", "auto1=", "auto2=", "auto3=", "autolis="}));
  ASSERT_EQ(call({"FormateaCampos", image({{"trn", "41060"}, {"tst", "+0"}})}), 0);
  EXPECT_EQ(get("fillst", "0"), "");
  ASSERT_EQ(call({"FormateaCampos", image({{"trn", "5106"}, {"tst", "0"}})}), 0);
  EXPECT_EQ(get("fillst", "0"), "<none>");
  EXPECT_EQ(get("fillst", "tst"), "");
  ASSERT_EQ(call({"FormateaCampos", image({})}), 0);
  EXPECT_EQ(list("fillst").front(), "trn=");
  EXPECT_EQ(list("fillst").size(), 15u);
}

TEST_F(Kweups2Form, AuthorisationRows) {
  struct Case {
    std::string niv, aut;
    std::vector<std::string> want;  // niv, auto1, auto2, auto3, autolis
  } cases[] = {
      {"1", "USR01", {"1", "USR01", "AUTO", "AUTO", "AUTO"}},
      {"2", "USR01", {"2", "USR01", "USR01", "AUTO", "AUTO"}},
      {"3", "USR01", {"3", "USR01", "USR01", "USR01", "AUTO"}},
      {"2", "US1", {"2", "", "", "", ""}},
      {"4", "USR01", {"4", "", "", "", ""}},
      {"x", "USR01", {"x", "", "", "", ""}},
      {"0", "USR01", {"", "", "", "", ""}},
      {"12", "USR01", {"", "", "", "", ""}},
      {"+2", "USR01", {"2", "USR01", "USR01", "AUTO", "AUTO"}},
      {"2", "", {"2", "", "", "", ""}},
  };
  for (const Case &c : cases) {
    Items in{{"niv", c.niv}};
    if (!c.aut.empty()) in.push_back({"aut", c.aut});
    ASSERT_EQ(call({"FormateaCampos", image(in)}), 0);
    std::vector<std::string> got;
    for (const char *n : {"niv", "auto1", "auto2", "auto3", "autolis"}) got.push_back(get("fillst", n));
    EXPECT_EQ(got, c.want) << c.niv << " " << c.aut;
  }
  ASSERT_EQ(call({"FormateaCampos", image({})}), 0);
  EXPECT_EQ(get("fillst", "autolis"), "");
}

TEST_F(Kweups2Form, Failures) {
  EXPECT_EQ(call({"FormateaCampos"}), 10);
  EXPECT_EQ(call({"FormateaCampos", image({}), "x"}), 10);
  std::string log;
  int rc = 0;
  log = logOf(1, [&] { rc = call({"FormateaCampos", image({{"imp", "5"}, {"cta1", "12345"}, {"tipcta", "4"}})}); });
  EXPECT_EQ(rc, 10);
  EXPECT_EQ(log, "Falta Variable bof para tipo cuenta 4\n");
  EXPECT_EQ(list("fillst"), std::vector<std::string>{"trn="}) << "what was written stays";
  EXPECT_EQ(call({"FormateaCampos", image({{"cta1", "12345"}, {"tipcta", "4"}, {"bof", ""}})}), 10);
  EXPECT_EQ(logOf(1, [&] { call({"FormateaCampos", "x", "y"}); }), "Monta Buffer: Error en parametros 4\n");
}

TEST_F(Kweups2Form, AmountFormAgainstPythonGrouping) {
  std::ifstream in(std::string(VEQ_TEST_DATA) + "/amounts.txt");
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t sp = line.find(' ');
    const std::string amount = line.substr(0, sp), want = line.substr(sp + 1);
    EXPECT_EQ(kw2::amount_form(amount), want) << amount;
    ++n;
  }
  EXPECT_EQ(n, 300);
  ASSERT_EQ(call({"FormateaCampos", image({{"imp", "+98746.82"}})}), 0);
  EXPECT_EQ(get("fillst", "imp"), "98.746,82");
}

}  // namespace
}  // namespace k2test

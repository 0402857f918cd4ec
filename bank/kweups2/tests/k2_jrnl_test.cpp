// Journal lines: campos, limpia, diario_on, quitar_caracter and
// caracter_no_imprimible.
#include "k2_fixture.h"

namespace k2test {
namespace {

using Kweups2Journal = Kweups2;

const std::string F = "\x87", C = "\xBA";

std::string accountOf(const std::string &a) { return F + C + "01" + C + a; }

TEST_F(Kweups2Journal, CamposLine) {
  const std::string fields = image({{"imp", "+1500.5"}, {"xvalx", "150698"}, {"tal", "7"}, {"obs", "x"}});
  const std::string accounts = image({{"cts", "1234012301012345"}});
  const std::string want = accountOf("12/3401/230/101234-5") + F + C + "02" + C + "1.500,5" + F + "15/06/98" + F + C +
                           "05" + C + "7" + F + "x";
  EXPECT_EQ(call({"campos", "byof,ccc,folio,imp,xvalx,tal,obs", fields, accounts, "dial"}), 0);
  EXPECT_EQ(get("dial", "linea_diario"), want);
  // The account group at the end of the list.
  EXPECT_EQ(call({"campos", "imp,xvalx,tal,obs,ccc,folio", fields, accounts, "dial"}), 0);
  EXPECT_EQ(get("dial", "linea_diario"),
            F + C + "02" + C + "1.500,5" + F + "15/06/98" + F + C + "05" + C + "7" + F + "x" +
                accountOf("12/3401/230/101234-5"));
}

TEST_F(Kweups2Journal, CamposNamesAndGroups) {
  const std::string fields = image({{"imp", "5"}, {"Imp", "6"}, {"aut", "USR01"}, {"cc", "+1.2"}, {"cccx", "c"},
                                    {"byofz", "b"}, {"XVALX", "x"}, {"xValx", "150698"}, {"empty", ""}});
  const std::string twoAccounts = image({{"cta", "1234012301012345"}, {"ctd", "987654321098"}, {"ctx", "+1.2"}});
  struct Case {
    std::vector<std::string> params;  // list, then an optional excluded list
    std::string line;
    int rc;
  } cases[] = {
      {{"Imp,imp"}, F + C + "02" + C + "5", 0},                      // an upper-case initial drops the name
      {{"imp,aut", "imp"}, F + "AUTO", 0},                           // an excluded name is dropped
      {{"cc,missing,empty"}, F + C + "16" + C + "1,2", 0},           // '+' treatment; missing and empty write nothing
      {{"xValx"}, F + "15/06/98", 0},                                // date fields compare without case
      {{"ccc,folio,byof,ccc,folio,ccc,folio"},
       accountOf("12/3401/230/101234-5") + accountOf("98/7654/321/09-8") + accountOf("1,2"), 0},
      {{"cccx,imp"}, F + "c" + F + C + "02" + C + "5", 4},            // "ccc..." without its folio: plain, 4
      {{"byofz,ccc"}, F + "b", 4},
      {{"ccc,folio,ccc,folio,ccc,folio,ccc,folio"},
       accountOf("12/3401/230/101234-5") + accountOf("98/7654/321/09-8") + accountOf("1,2"), 5},
      {{""}, "", 0},
  };
  for (const Case &c : cases) {
    std::vector<std::string> p{"campos", c.params[0], fields, twoAccounts, "dial"};
    if (c.params.size() > 1) p.push_back(c.params[1]);
    EXPECT_EQ(call(p), c.rc) << c.params[0];
    EXPECT_EQ(get("dial", "linea_diario"), c.line) << c.params[0];
  }
}

TEST_F(Kweups2Journal, CamposLimitsAndCounts) {
  std::string names100, names101;
  for (int i = 0; i < 101; ++i) (i < 100 ? names100 : names101) += "a,";
  names101 = names100 + "b";
  EXPECT_EQ(call({"campos", names100, image({}), image({}), "d"}), 0);
  EXPECT_EQ(call({"campos", names101, image({}), image({}), "d"}), 3);
  EXPECT_EQ(get("d", "linea_diario"), "<none>");
  EXPECT_EQ(call({"campos", "a", image({}), image({}), "d", names101}), 3);
  EXPECT_EQ(call({"campos", "a", image({}), image({}), "d", names100}), 0);
  EXPECT_EQ(call({"campos", std::string(1024, 'a'), image({}), image({}), "d"}), 0);
  EXPECT_EQ(call({"campos", std::string(1025, 'a'), image({}), image({}), "d"}), 3);
  EXPECT_EQ(call({"campos", "a", image({}), image({}), "d", "e", "f"}), 2);
  EXPECT_EQ(call({"campos", "a", image({}), image({})}), 2);
  // Values of any length are taken whole, the line too.
  const std::string big(10000, '7');
  EXPECT_EQ(call({"campos", "obs,tal", image({{"obs", big}, {"tal", big}}), image({}), "d"}), 0);
  EXPECT_EQ(get("d", "linea_diario"), F + big + F + C + "05" + C + big);
  // An account under ten characters stands as it is.
  EXPECT_EQ(call({"campos", "ccc,folio", image({}), image({{"cta", "123"}}), "d"}), 0);
  EXPECT_EQ(get("d", "linea_diario"), accountOf("123"));
}

TEST_F(Kweups2Journal, Limpia) {
  const std::string line = accountOf("12/3401/230/101234-5") + F + C + "02" + C + "1.500,5" + F + "15/06/98" + F +
                           C + "05" + C + "7" + F + "x";
  EXPECT_EQ(call({"limpia", line, "plano"}), 0);
  EXPECT_EQ(get("plano", "linea_limpia"), "   12/3401/230/101234-5   1.500,5   15/06/98   7   x");
  const struct {
    std::string in, out;
  } cases[] = {{F + C + "0", "   "}, {F + C, "   "}, {"ab" + C + "01", "ab"}, {"", ""}, {"plain", "plain"}};
  for (const auto &c : cases) {
    EXPECT_EQ(call({"limpia", c.in, "plano"}), 0);
    EXPECT_EQ(get("plano", "linea_limpia"), c.out);
  }
  EXPECT_EQ(call({"limpia", line}), 2);
  EXPECT_EQ(call({"limpia", line, "a", "b"}), 2);
}

TEST_F(Kweups2Journal, DiarioOnWindow) {
  const std::string shown = "l0\nl1\n\nl2\nl3\nl4\n";
  struct Case {
    std::string height;
    std::vector<std::string> want;
  } cases[] = {
      {"6", {"l2", "l3", "l4", "n1", "n2"}},
      {"7", {"l0", "l1", "l2", "l3", "l4", "n1", "n2"}},
      {"2", {"n1", "n2"}},
      {"0", {"n1", "n2"}},
      {"100", {"l0", "l1", "l2", "l3", "l4", "n1", "n2"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call({"diario_on", shown, "n1\nn2", "jr", "0", c.height}), 0) << c.height;
    std::vector<std::string> want;
    std::string window;
    for (std::size_t k = 0; k < c.want.size(); ++k) {
      want.push_back("linea_" + std::to_string(k) + "=" + c.want[k]);
      window += c.want[k] + "\n";
    }
    want.push_back("diario_ON=" + window);
    EXPECT_EQ(list("print_jrnl"), want) << c.height;
  }
  EXPECT_EQ(call({"diario_on", "", "abc def ghi", "no", "4", "5"}), 0);
  EXPECT_EQ(list("print_jrnl"),
            (std::vector<std::string>{"linea_0=abc", "linea_1=def", "linea_2=ghi", "diario_ON=abc\ndef\nghi\n"}));
  EXPECT_EQ(call({"diario_on", "a", "", "jr", "4", "5"}), 0);
  EXPECT_TRUE(list("print_jrnl").empty());
  EXPECT_EQ(call({"diario_on", "a", "b", "jr", "4"}), 100);
}

TEST_F(Kweups2Journal, DiarioOnWidthBelowOne) {
  for (const char *w : {"0", "-3", "x"}) {
    EXPECT_EQ(call({"diario_on", "a", "abc def", "no", w, "5"}), 100) << w;
    EXPECT_TRUE(list("print_jrnl").empty()) << w;
  }
  EXPECT_EQ(call({"diario_on", "a", "abc def", "jr", "0", "5"}), 0) << "a journal text is not wrapped";
}

TEST_F(Kweups2Journal, Wrap) {
  const struct {
    std::string in;
    int w;
    std::string out;
  } cases[] = {
      {"abc def ghi", 4, "abc\ndef\nghi"},
      {"abcdefgh", 4, "abcd\nfgh"},
      {"abc", 4, "abc\n"},
      {"abcd", 4, "abcd\n"},
      {"abcdefghijkl", 4, "abcd\nfgh\njkl"},  // a forced break counts as a character of the next line
      {"ab\ncdefgh", 4, "ab\nc\nefg\n"},
      {"abc", 1, "a\n\n"},
      {"a b c d e f", 2, "a\nb\nc\nd\ne\nf"},
  };
  for (const auto &c : cases) EXPECT_EQ(kw2::wrap_text(c.in, c.w), c.out) << c.in << " at " << c.w;
  EXPECT_EQ(kw2::wrap_text("abc", 0), "abc") << "no width, no wrap";
}

TEST_F(Kweups2Journal, QuitarCaracterAndCaracterNoImprimible) {
  EXPECT_EQ(call({"quitar_caracter", "a-b-c", "-", "/", "fecha", "out"}), 0);
  EXPECT_EQ(get("out", "fecha"), "a/b/c");
  EXPECT_EQ(call({"quitar_caracter", "a-b-c", "", "/", "fecha", "out"}), 0);
  EXPECT_EQ(get("out", "fecha"), "a-b-c");
  EXPECT_EQ(call({"quitar_caracter", "a-b-c", "-", "", "fecha", "out"}), 0);
  EXPECT_EQ(get("out", "fecha"), "a");
  EXPECT_EQ(call({"quitar_caracter", "a-b-c", "-", "/", "fecha"}), 100);
  EXPECT_EQ(call({"caracter_no_imprimible", "a\tb\x01\xA2 \n"}), 0);
  EXPECT_EQ(get("retd", "limpio"), "a b \xA2");
  EXPECT_EQ(call({"caracter_no_imprimible:mio", " \n\t"}), 0);
  EXPECT_EQ(get("mio", "limpio"), "");
  EXPECT_EQ(call({"caracter_no_imprimible"}), 100);
  reply.room = 3;
  EXPECT_EQ(call({"caracter_no_imprimible", "abcdef"}), 51) << "the code of the writing";
}

}  // namespace
}  // namespace k2test

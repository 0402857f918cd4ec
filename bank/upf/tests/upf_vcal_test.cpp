// Check digits of "vercal" by group: the cases below were worked by hand
// from the groups' rules (weights given in the request's buffer).
#include "upf_local_fixture.h"

namespace {

using upflocal::call;
using upflocal::image;

class Vercal : public upflocal::Local {
 protected:
  struct Want {
    int rc;
    std::string status, cdv = "<none>", cad = "<none>", folio = "<none>";
  };
  void expect(const std::vector<std::string> &args, const Want &w) {
    reply.clear();
    std::vector<std::string> params{"vercal"};
    params.insert(params.end(), args.begin(), args.end());
    std::string shown;
    for (const auto &a : args) shown += (a.size() > 2 && a[0] == '\xB4' ? std::string("<buffer>") : a) + " ";
    EXPECT_EQ(call(params), w.rc) << shown;
    EXPECT_EQ(get("retd", "#status"), w.status) << shown;
    EXPECT_EQ(get("retd", "#cdv"), w.cdv) << shown;
    EXPECT_EQ(get("retd", "#cad"), w.cad) << shown;
    EXPECT_EQ(get("retd", "#folio"), w.folio) << shown;
  }
  const std::string weights = image({{"PESO_01", "137913791379137"}, {"PESO_02", "137913791379137"},
                                     {"PESO_05", "7654321"}, {"PESO_03", "21212121"}, {"PESO_04", "7931"},
                                     {"PESO_06", "01020304052607080910"}, {"PESO_07", "98765432198"},
                                     {"PESO_08", "98765432"}, {"PESO_10", "98765432198"},
                                     {"PESO_13", "1212121212"}, {"PESO_09", "2121"}});
};

TEST_F(Vercal, NumberGroups) {
  const std::string &w = weights;
  struct Case {
    std::vector<std::string> args;
    Want want;
  } cases[] = {
      // Group 0: the base modulo 7.
      {{"0", "152", "1", w}, {-7, "+4"}},
      {{"0", "151", "1", w}, {0, "+0", "1", "151", ""}},
      {{"0", "152", "0", w}, {0, "+0", "5", "", ""}},
      {{"0", "+151", "1", w}, {0, "+0", "1", "151", ""}},
      {{"0", "0", "1", w}, {-7, "+7"}},
      {{"0", "12345678", "0", w}, {-7, "+4"}},  // base longer than 7
      // Luhn's method (group 13, and 9 with shorter numbers): the published
      // example 7992739871 with check digit 3.
      {{"13", "10", "79927398713", "1", w}, {0, "+0", "3", "79927398713", ""}},
      {{"13", "10", "7992739871", "0", w}, {0, "+0", "3", "", ""}},
      {{"13", "10", "79927398710", "1", w}, {-7, "+4"}},
      {{"9", "4", "1234", "0", w}, {0, "+0", "6", "", ""}},  // 2 + 2 + 6 + 4 = 14
      // Weighted sums: group 3 (modulo 10, filled to the length), 4, 6
      // (weights in pairs, the sixth ten times its pair's first digit), 7,
      // 8 and 10.
      {{"3", "8", "1234567", "0", w}, {0, "+0", "0", "", ""}},
      {{"3", "8", "12345670", "1", w}, {0, "+0", "0", "012345670", ""}},
      {{"4", "4", "123", "0", w}, {0, "+0", "8", "", ""}},
      {{"6", "10", "1234567890", "0", w}, {0, "+0", "5", "", ""}},
      {{"7", "11", "12345678901", "0", w}, {0, "+0", "8", "", ""}},
      {{"8", "8", "12345678", "0", w}, {0, "+0", "9", "", ""}},
      {{"10", "11", "123456789013", "1", w}, {0, "+0", "3", "123456789013", ""}},
      // Unknown groups, wrong counts, modes and weights.
      {{"11", "4", "1234", "0", w}, {-7, "+4"}},
      {{"12", "4", "1234", "0", w}, {-7, "+4"}},
      {{"x", "4", "1234", "0", w}, {-7, "+4"}},
      {{"3", "1234", "0", w}, {-7, "+19"}},
      {{"0", "151", "1"}, {-7, "+19"}},
      {{"3", "8", "1234567", "2", w}, {-7, "+4"}},
      {{"4", "5", "1234", "0", w}, {-7, "+4"}},  // length beyond the group's 4
      {{"3", "8", "12345678", "0", image({{"PESO_03", "2121"}})}, {-7, "+4"}},  // weights too short
      {{"3", "8", "1234567", "0", "no buffer"}, {-7, "+4"}},
      {{"3", "8", "12a4", "0", w}, {-7, "+4"}},
      {{"3", "8", std::string(30, '1'), "0", w}, {-7, "+4"}},
  };
  for (const Case &c : cases) expect(c.args, c.want);
}

TEST_F(Vercal, AccountGroups) {
  const std::string &w = weights;
  struct Case {
    std::vector<std::string> args;  // group, bank and office, control, folio, mode, weights
    Want want;
  } cases[] = {
      // Group 1: bank/office, control code and folio modulo 10.
      {{"1", "123456", "7", "12345", "0", w}, {0, "+0", "9", "", ""}},
      {{"1", "123456", "7", "123459", "1", w}, {0, "+0", "9", "123456007123459", "12345"}},
      {{"1", "+123456", "+7", "+123459", "1", w}, {0, "+0", "9", "123456007123459", "12345"}},
      {{"1", "123456", "7", "123458", "1", w}, {-7, "+4"}},
      // Control code zero: a folio that fails modulo 10 is checked alone by
      // the rule of eleven ("PESO_05"); "#cdv" still shows the modulo-10
      // digit.
      {{"1", "123456", "0", "123459", "1", w}, {0, "+0", "2", "123456000123459", "12345"}},
      {{"1", "123456", "0", "123452", "1", w}, {0, "+0", "2", "123456000123452", "12345"}},
      {{"1", "123456", "0", "123453", "1", w}, {-7, "+4"}},
      // Group 2: the account string without the bank and office; the
      // number as keyed with them, but not in the rule of eleven.
      {{"2", "123456", "7", "123452", "1", w}, {0, "+0", "2", "123456007123452", "12345"}},
      {{"2", "123456", "0", "123455", "1", w}, {0, "+0", "5", "123456000123455", "12345"}},
      {{"2", "123456", "0", "123459", "1", w}, {0, "+0", "5", "000000000123459", "12345"}},
      // Group 5: control code and folio by the rule of eleven.
      {{"5", "9876", "1", "23457", "1", w}, {0, "+0", "7", "0098760010023457", "23457"}},
      {{"5", "9876", "1", "23458", "1", w}, {-7, "+4"}},
      {{"5", "9876", "1", "2345", "0", w}, {0, "+0", "7", "0098760012345", "2345"}},
      {{"5", "9876", "12", "2345", "0", w}, {-7, "+4"}},  // more than seven digits
      // A zero folio in verify mode: before any weights are read.
      {{"1", "123456", "7", "7", "1", "no buffer"}, {1, "+7"}},
      {{"5", "123456", "7", "0", "1", w}, {1, "+7"}},
      {{"1", "123456", "7", "7", "0", image({})}, {-7, "+4"}},  // no weights
      {{"1", "123456", "7", "12345", "3", w}, {-7, "+4"}},
      {{"1", "1234567890", "7", "12345", "0", w}, {-7, "+4"}},
      {{"1", "123456", "7", "12345", "0"}, {-7, "+19"}},
  };
  for (const Case &c : cases) expect(c.args, c.want);
}

TEST_F(Vercal, ResultsGoToTheNamedReplyBuffer) {
  EXPECT_EQ(call({"vercal:cuenta", "0", "151", "1", weights}), 0);
  EXPECT_EQ(get("cuenta", "#cad"), "151");
  EXPECT_EQ(get("retd", "#cad"), "<none>");
}

}  // namespace

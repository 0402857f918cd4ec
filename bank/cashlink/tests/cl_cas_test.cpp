// Cassettes, settings and the deposit family against cashsim: the
// configuration pages and values status, cassette status and configuration
// with the device's details, cassettes on and off, emptying a cassette,
// forced deposits and loads, counting, rejected notes, and the return of a
// pending deposit in part and in whole.
#include "cl_sim.h"

namespace cl_cas_test {

using namespace cl_sim;
using namespace cashlink;

using CashCassettes = session;

// The last command received, with its sequence number as 1.
std::string last(sim &d) {
  std::vector<std::string> c = d.commands();
  if (c.empty()) return "";
  std::string s = c.back();
  if (s.size() > 2 && s[1] == ',') s[2] = '1';
  return s;
}

TEST_F(CashCassettes, ConfigurationPagesAndValuesStatus) {
  open({"pos 4 EUKB 5 400 E N"});
  uint8_t cfg[24 * CL_CONFIG];
  ASSERT_EQ(GetConfig(cfg), 0);
  const cl_cfg e = cl_cfg_get(cfg, 4);
  EXPECT_STREQ(e.code, "EUKB");
  EXPECT_EQ(e.n1, 1);
  EXPECT_EQ(e.n2, 1);
  EXPECT_EQ(e.status, 'N');
  EXPECT_EQ(std::string(e.flags, 8), "NNNNYNNN");
  EXPECT_EQ(e.value, 1000);
  EXPECT_EQ(cl_cfg_get(cfg, 5).code[0], 0);
  uint8_t vals[24 * CL_CASSETTE];
  ASSERT_EQ(CX80GetValuesStatus(vals), 0);
  const uint8_t *v = vals + 4 * CL_CASSETTE;
  EXPECT_STREQ(reinterpret_cast<const char *>(v), "EUKB");
  EXPECT_EQ(v[10], 'N');
  EXPECT_EQ(v[11], 'E');
  EXPECT_EQ(cl_get32(v + 12), 1000);
  EXPECT_EQ(cl_get16(v + 6), 0);
  EXPECT_EQ(dev.letters(), "RRRR");
}

TEST_F(CashCassettes, StatusOfCassettesAndValues) {
  open();
  EXPECT_EQ(CX80SetCassetteStatus('A', 'N'), 0);
  EXPECT_EQ(last(dev), "S,1,L,EUKA,N,A");
  EXPECT_EQ(dev.position(0), "EUKA 100 400 A N");
  EXPECT_EQ(CX80SetCassetteStatus('G', 'N'), 4);
  EXPECT_EQ(CX80SetValueStatus(2000, 'N', "EUR"), 0);
  EXPECT_EQ(last(dev), "S,1,L,EULA,N,B");
  EXPECT_EQ(CX80SetValueStatus(2000, 'X', "EUR"), 4);
  EXPECT_EQ(CX80SetValueStatus(0, 'Y', "EUR"), 4);
  EXPECT_EQ(CX80SetValueStatus(2000, 'Y', "eur"), 4);
  EXPECT_EQ(CX80SetValueStatus(2000, 'Y', "USD"), 0);  // no cassette of it
  EXPECT_EQ(last(dev), "G,1,L");
  EXPECT_EQ(CX80CassetteOnOff('A', 'Y'), 0);
  EXPECT_EQ(last(dev), "T,1,A,1");
  EXPECT_EQ(dev.position(0), "EUKA 100 400 A Y");
  EXPECT_EQ(CX80CassetteOnOff('A', 'X'), 4);
  EXPECT_EQ(CX80CassetteOnOff('G', 'Y'), 4);
  EXPECT_EQ(dev.commands(), std::vector<std::string>{});
}

TEST_F(CashCassettes, CassetteConfiguration) {
  open({"pos 4 EULB 5 400 E Y", "pos 5 EULT 5 400 F Y"});
  struct {
    const char *what;
    std::vector<std::string> script;
    const char *code;
    char letter, flag;
    int16_t rc;
    std::size_t s_commands;
  } cases[] = {
      {"a cassette the module has not", {}, "EUNA", 'H', 'Y', 4, 0},
      {"a configured cassette", {}, "EUNA", 'D', 'N', 0, 1},
      {"an absent cassette", {"nopos 3"}, "EUNA", 'D', 'Y', 59, 1},
      {"detail 1", {"pos 3 EUNA 20 400 D Y", "detail 1", "result 4 S"}, "EUNA", 'D', 'Y', 58, 1},
      {"detail 3", {"detail 3", "result 4 S"}, "EUNA", 'D', 'Y', 60, 1},
      {"detail 4", {"detail 4", "result 4 S"}, "EUNA", 'D', 'Y', 61, 1},
      {"every variant but T and U", {}, "EUL*", 'B', 'Y', 0, 2},
      {"no variant configured", {}, "EUZ*", 'A', 'Y', 58, 0},
      {"another flag", {}, "EUNA", 'D', 'X', 4, 0},
      {"an empty code", {}, "", 'D', 'Y', 4, 0},
      {"a marker code with a variant", {}, "EU*A", 'D', 'Y', 4, 0},
      {"the letter of a CX70", {}, "EUNA", 'I', 'Y', 4, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string &s : c.script) dev.ask(s);
    dev.ask("clear");
    EXPECT_EQ(CX80SetCassetteConfig(c.code, c.letter, c.flag), c.rc);
    std::size_t s_commands = 0;
    for (const std::string &cmd : dev.commands()) s_commands += cmd[0] == 'S';
    EXPECT_EQ(s_commands, c.s_commands);
  }
}

TEST_F(CashCassettes, EmptyingACassette) {
  open({"pos 4 EU** 30 400 E Y"});
  int16_t count = 0;
  EXPECT_EQ(CX80EmptyCassette("EUKA", &count), 0);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(last(dev), "I,1,L,EUKA,907518,1");
  EXPECT_EQ(dev.position(0), "EUKA 0 400 A Y");
  EXPECT_EQ(CX80EmptyCassette("BBBB", &count), 0);  // a cassette letter four times
  EXPECT_EQ(count, 100);
  EXPECT_EQ(CX80EmptyCassette("EU**", &count), 0);
  EXPECT_EQ(count, 30);
  ASSERT_TRUE(TotalsReadFile(nullptr));
  for (int i = 0; i < 24; ++i) {
    const uint8_t *e = GTotals + i * CL_TOTAL;
    if (std::string(reinterpret_cast<const char *>(e + CL_TOT_CODE)) != "EU**") continue;
    EXPECT_EQ(cl_get16(e + CL_TOT_OPENING), 0);
    EXPECT_EQ(cl_get32(e + CL_TOT_MARK), 0);
    EXPECT_EQ(cl_get32(e + CL_TOT_VALUE), 9999999);
  }
  EXPECT_EQ(CX80EmptyCassette("EUK", &count), 4);
  dev.ask("key 111111");
  EXPECT_EQ(CX80EmptyCassette("EUMA", &count), 5);
  char text[40];
  CX80GetExtendedError(5, text);
  EXPECT_STREQ(text, "Wrong Key");
}

TEST_F(CashCassettes, ForcedDepositsLoadsAndCounting) {
  open({"pos 4 EU** 0 400 E Y"});
  int16_t total = 0, stuck = 0, unrec = 0;
  dev.ask("deposit EUMA 2");
  EXPECT_EQ(CX80LoadForced(5000, &total, &stuck, "EUR"), 0);
  EXPECT_EQ(last(dev), "D,1,L,1,EUMA");
  EXPECT_EQ(total, 2);
  EXPECT_EQ(dev.position(2), "EUMA 52 400 C Y");
  ASSERT_TRUE(TotalsReadFile(nullptr));
  EXPECT_EQ(cl_get16(GTotals + 2 * CL_TOTAL + CL_TOT_LOADED), 2);
  // No such value: the mixed position; no notes in the feeder (device 12).
  EXPECT_EQ(CX80DepositForced(7777, &total, &stuck, "EUR"), 5);
  EXPECT_EQ(last(dev), "D,1,L,1,EU**");
  EXPECT_EQ(CX80DepositForced(1000, &total, &stuck, "USD"), 56);
  EXPECT_EQ(CX80DepositForced(1000, &total, &stuck, "XYZ"), 4);

  std::vector<uint8_t> in(24 * CL_NOTE), counted(24 * CL_NOTE);
  dev.ask("deposit EULA 2");
  EXPECT_EQ(CX80CountNotes(&total, &stuck, &unrec, in.data()), 0);
  EXPECT_EQ(last(dev), "D,1,L,3,0000");
  dev.ask("deposit EULA 1");
  EXPECT_EQ(CX80CountNotes(&total, &stuck, &unrec, in.data()), 0);
  EXPECT_EQ(CX80StatusCountNotes(counted.data()), 0);
  EXPECT_EQ(shown(counted), "3 x 2000 EUR");
  EXPECT_EQ(dev.position(1), "EULA 100 400 B Y");  // counted, not kept
  dev.ask("deposit EUKA 1");
  EXPECT_EQ(CX80NewDepositForced(&total, &stuck, &unrec, in.data()), 0);
  EXPECT_EQ(last(dev), "D,1,L,2,,0000");
  EXPECT_EQ(CX80Deposit(nullptr, &stuck, &unrec, in.data()), 4);

  dev.ask("reject EUKA 2 XXXX 1");
  EXPECT_EQ(CX80RejectedDeposit(in.data()), 0);
  EXPECT_EQ(shown(in), "2 x 1000 EUR");
  EXPECT_EQ(last(dev), "T,1,0,11");
}

TEST_F(CashCassettes, APendingDepositReturnedInPartAndInWhole) {
  open();
  int16_t total = 0, stuck = 0, unrec = 0;
  std::vector<uint8_t> in(24 * CL_NOTE), res(8 * CL_NOTE), table(8 * CL_NOTE);
  ASSERT_EQ(CX80StartDeposit(), 0);
  dev.ask("deposit EULA 3");
  ASSERT_EQ(CX80Deposit(&total, &stuck, &unrec, in.data()), 0);
  int32_t overflow = -1;
  EXPECT_EQ(CX80StatusLastDeposit(table.data(), &overflow), 0);
  EXPECT_EQ(shown(table), "3 x 2000 EUR");
  EXPECT_EQ(overflow, 0);
  std::vector<uint8_t> too_many = notes({{0, 0, ""}, {2000, 4, "EUR"}});
  EXPECT_EQ(CX80CancelPartialDeposit(1, 1, too_many.data(), res.data()), 4);
  EXPECT_EQ(CX80CancelPartialDeposit(3, 1, too_many.data(), res.data()), 4);
  dev.ask("clear");
  std::vector<uint8_t> two = notes({{0, 0, ""}, {2000, 2, "EUR"}});
  EXPECT_EQ(CX80CancelPartialDeposit(1, 1, two.data(), res.data()), 0);
  EXPECT_EQ(shown(res), "2 x 2000 EUR");
  EXPECT_EQ(last(dev), "W,1,L,EULA,2");
  CX80StatusDeposit(table.data());
  EXPECT_EQ(shown(table), "1 x 2000 EUR");
  ASSERT_TRUE(TotalsReadFile(nullptr));
  EXPECT_EQ(cl_get16(GTotals + CL_TOTAL + CL_TOT_DEPOSITED), 1);  // 3 in, 2 cancelled
  EXPECT_EQ(cl_get32(GTotals + CL_TOTAL + CL_TOT_AMOUNT), 202000);
  EXPECT_EQ(CX80CancelLoad(3, res.data()), 4);
  EXPECT_EQ(CX80CancelDeposit(res.data()), 0);
  EXPECT_EQ(shown(res), "1 x 2000 EUR");
  CX80StatusDeposit(table.data());
  EXPECT_EQ(shown(table), "");
  EXPECT_EQ(cl_st().pending[1].code[0], 0);  // a position left without notes loses its code
  ASSERT_TRUE(TotalsReadFile(nullptr));
  EXPECT_EQ(cl_get16(GTotals + CL_TOTAL + CL_TOT_DEPOSITED), 0);
  EXPECT_EQ(cl_get32(GTotals + CL_TOTAL + CL_TOT_AMOUNT), 200000);
  EXPECT_EQ(dev.position(1), "EULA 100 400 B Y");
}

}  // namespace cl_cas_test

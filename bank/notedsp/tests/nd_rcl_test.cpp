// The recycler family: unloading in batches against cashsim, cassette
// configuration, the status reads, the accounting record; and, with a
// driver of the test's own, the deposit lists with notes recognised but not
// stored, the unload codes and the cancel of a load that is not running.
#include "nd_fake.h"
#include "nd_fix.h"

namespace nd_rcl_test {

using namespace nd_fix;

int count_of(const std::string &s, const std::string &what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

struct unload_case {
  int16_t notes;
  std::vector<int> batches;
};

class UnloadAll : public ndp, public ::testing::WithParamInterface<unload_case> {};

TEST_P(UnloadAll, BatchesOfAHundredWithAWaitAfterEach) {
  const unload_case &c = GetParam();
  ASSERT_EQ(open({"positions 0", "pos 0 EUGA " + std::to_string(c.notes) + " 400 A Y", "autotake 2"}, false), 0);
  uint8_t out[6 * NDP_POS];
  EXPECT_EQ(RclDescargaTotal(1, 'I', out), 0);
  EXPECT_EQ(notedsp::nd_pos_value(out, 0), 50);
  EXPECT_EQ(notedsp::nd_pos_count(out, 0), c.notes);
  const std::string l = log();
  std::vector<int> seen;
  for (std::size_t p = l.find("<1> : "); p != std::string::npos; p = l.find("<1> : ", p + 1))
    seen.push_back(std::atoi(l.c_str() + p + 6));
  // Each batch shows the running total once, and the end shows it again.
  ASSERT_EQ(seen.size(), c.batches.size() + 1);
  int sum = 0;
  for (std::size_t i = 0; i < c.batches.size(); ++i) EXPECT_EQ(seen[i], sum += c.batches[i]);
  EXPECT_EQ(count_of(l, "esperando retirada de billetes"), static_cast<int>(c.batches.size()));
  EXPECT_EQ(count_of(l, "Vaciado del rodillo"), 6);
}
INSTANTIATE_TEST_SUITE_P(Notes, UnloadAll,
                         ::testing::Values(unload_case{250, {100, 100, 50}}, unload_case{100, {100}}));

TEST_F(ndp, ConfigureAnEmptyCassette) {
  ASSERT_EQ(open({"pos 1 EUGA 0 400 B Y"}), 0);
  EXPECT_EQ(RclConfigRodillos(1, 'I', "25A", 'B', 'Y'), 102);
  EXPECT_EQ(RclConfigRodillos(1, 'I', "20A", 'G', 'Y'), 102);
  EXPECT_EQ(RclConfigRodillos(1, 'I', "", 'B', 'Y'), 102);
  EXPECT_EQ(RclConfigRodillos(1, 'I', "2x0A", 'B', 'Y'), 102);
  EXPECT_EQ(RclConfigRodillos(1, 'I', std::string(40, '9').c_str(), 'B', 'Y'), 102);
  EXPECT_EQ(dev.letters(), "");
  EXPECT_EQ(RclConfigRodillos(1, 'I', "20A", 'B', 'Y'), 0);
  // The new code reaches the module in a session of each side.
  std::string side, with_code;
  for (const std::string &c : dev.commands()) {
    if (c[0] == 'O') side = c.substr(4, 1);
    if (c.find("EUEA") != std::string::npos && with_code.find(side) == std::string::npos) with_code += side;
  }
  EXPECT_EQ(with_code, "LR");
  EXPECT_NE(dev.position(1).find("EUEA"), std::string::npos) << dev.position(1);
  EXPECT_NE(dev.position(1).find(" Y"), std::string::npos) << dev.position(1);
}

TEST_F(ndp, ACassetteWithNotesIsNotReconfigured) {
  ASSERT_EQ(open({"pos 1 EUGA 1 400 B Y"}), 0);
  EXPECT_EQ(RclConfigRodillos(1, 'D', "20A", 'B', 'Y'), 103);
  EXPECT_EQ(index(), 203);
  for (const std::string &c : dev.commands()) EXPECT_EQ(c.find("EUEA"), std::string::npos) << c;
}

TEST_F(ndp, CassetteAndValueSwitchesCheckTheirLetters) {
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(RclActivarRodillo(1, 'G', 'Y'), 102);
  EXPECT_EQ(RclActivarRodillo(1, 'A', 'X'), 102);
  EXPECT_EQ(RclActivarValor(1, 50, 'X'), 102);
  EXPECT_EQ(dev.letters(), "");
  EXPECT_EQ(RclActivarRodillo(1, 'C', 'N'), 0);
  EXPECT_NE(dev.position(2).find(" N"), std::string::npos) << dev.position(2);
}

TEST_F(ndp, ValuesByCassetteLetter) {
  // CASHLINK reports every cassette A to F; a driver that names only some
  // leaves the others' records zeroed.
  nd_fake::use();
  nd_fake::cassette(0, "EUEA", 10, 'Y', 'A', 20);
  nd_fake::cassette(1, "EUGA", 20, 'Y', 'C', 50);
  nd_fake::cassette(2, "EUHA", 30, 'N', 'D', 100);
  uint8_t rec[6 * NDP_CASS];
  std::memset(rec, 0xAA, sizeof rec);
  EXPECT_EQ(RclEstadoValores(1, rec), 0);
  auto count = [&](int i) { return notedsp::nd_g16(rec + NDP_CASS * i + 6); };
  EXPECT_EQ(count(0), 10);
  EXPECT_EQ(count(2), 20);
  EXPECT_EQ(count(3), 30);
  EXPECT_EQ(rec[NDP_CASS * 3 + 8], 'N');
  EXPECT_EQ(rec[NDP_CASS * 3 + 9], 'D');
  EXPECT_EQ(notedsp::nd_g32(rec + NDP_CASS * 2 + 12), 50);
  const uint8_t zero[NDP_CASS] = {};
  for (int i : {1, 4, 5}) EXPECT_EQ(std::memcmp(rec + NDP_CASS * i, zero, NDP_CASS), 0) << i;
}

TEST_F(ndp, AccountingKeepsTheSidesApart) {
  ASSERT_EQ(open({"autotake 1"}), 0);
  int16_t n[6] = {0, 2, 0, 0, 0, 0};
  ASSERT_EQ(NdpMoveNotes(1, 'I', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 0);
  ASSERT_EQ(NdpDeliverNotes(1, 'I', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 0);
  uint8_t acct[6 * NDP_ACCT];
  EXPECT_EQ(RclEstadoContable(1, acct), 0);
  const uint8_t *b = acct + NDP_ACCT;  // the 50s
  EXPECT_EQ(notedsp::nd_g32(b + NDP_ACCT_VALUE), 50);
  EXPECT_EQ(notedsp::nd_g16(b + NDP_ACCT_DISP_LEFT), 2);
  EXPECT_EQ(notedsp::nd_g16(b + NDP_ACCT_DISP_RIGHT), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(b + NDP_ACCT_TEXT)), "EUGA");
}

TEST_F(ndp, DepositPlacesStoredNotesAndCountsTheOthers) {
  nd_fake::use();
  nd_fake::cassette(0, "EUEA", 10, 'Y', 'A', 20);
  nd_fake::cassette(1, "EUGA", 10, 'Y', 'B', 50);
  nd_fake::note(0, 20, 3);
  nd_fake::note(1, -50, 2);
  nd_fake::note(2, -10, 1);
  nd_fake::note(3, -50, 4);
  int16_t t, s, u;
  uint8_t pos[6 * NDP_POS], den[11 * NDP_POS];
  EXPECT_EQ(RclDepositar(1, 'I', &t, &s, &u, pos, den), 0);
  EXPECT_EQ(notedsp::nd_pos_value(pos, 0), 20);
  EXPECT_EQ(notedsp::nd_pos_count(pos, 0), 3);
  EXPECT_EQ(notedsp::nd_pos_count(pos, 1), 0);
  // (50, 2) and (50, 4) share the first slot; (10, 1) takes the next.
  EXPECT_EQ(notedsp::nd_pos_value(den, 0), 50);
  EXPECT_EQ(notedsp::nd_pos_count(den, 0), 6);
  EXPECT_EQ(notedsp::nd_pos_value(den, 1), 10);
  EXPECT_EQ(notedsp::nd_pos_count(den, 1), 1);
  EXPECT_EQ(u, 7);
  // A load has no denomination record: the count alone grows.
  nd_fake::f.list[0] = 0;
  std::memset(nd_fake::f.list, 0, sizeof nd_fake::f.list);
  nd_fake::note(0, -10, 4);
  EXPECT_EQ(RclCargaBilletes(1, 'D', &t, &s, &u, pos), 0);
  EXPECT_EQ(u, 4);
  EXPECT_EQ(RclDepositoForzado(1, 'Z', &t, &s, &u, pos, den), 102);
  EXPECT_EQ(u, 0);
}

TEST_F(ndp, CountByDenomination) {
  nd_fake::use();
  int16_t t = 9, s = 9, u = 9;
  uint8_t den[11 * NDP_POS];
  EXPECT_EQ(RclContarBilletes(1, 'X', &t, &s, &u, den), 102);
  EXPECT_EQ(t + s + u, 0);
  const int32_t preset[11] = {5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(notedsp::nd_pos_value(den, i), preset[i]);
    EXPECT_EQ(notedsp::nd_pos_count(den, i), 0);
  }
  EXPECT_TRUE(nd_fake::f.calls.empty());
  nd_fake::note(0, 25, 3);
  nd_fake::note(1, 20, 2);
  EXPECT_EQ(RclContarBilletes(1, 'I', &t, &s, &u, den), 0);
  int total = 0;
  for (int i = 0; i < 11; ++i) total += notedsp::nd_pos_count(den, i);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(notedsp::nd_pos_count(den, 2), 2);
}

TEST_F(ndp, CancelOfALoadThatIsNotRunning) {
  nd_fake::use();
  uint8_t pos[6 * NDP_POS];
  EXPECT_EQ(RclAnularCarga(1, 'I', pos), 0);
  EXPECT_EQ(std::count(nd_fake::f.calls.begin(), nd_fake::f.calls.end(), "cancelload"), 0);
  nd_fake::f.calls.clear();
  nd_fake::note(0, 50, 3);
  nd_fake::cassette(0, "EUGA", 10, 'Y', 'A', 50);
  EXPECT_EQ(RclAnularCarga(1, 'I', pos), 0);
  EXPECT_EQ(std::count(nd_fake::f.calls.begin(), nd_fake::f.calls.end(), "cancelload"), 1);
}

struct unload_code_case {
  int16_t code;
  int16_t result;
  uint16_t index;
};

TEST_F(ndp, UnloadCodesOfTheDriver) {
  for (const unload_code_case &c : {unload_code_case{57, 57, 104}, unload_code_case{55, 103, 104},
                                    unload_code_case{0, 0, 89}}) {
    SCOPED_TRACE(c.code);
    notedsp::nd_reset();
    nd_fake::use();
    nd_fake::cassette(0, "EUGA", 10, 'Y', 'A', 50);
    nd_fake::f.results["unload"] = {c.code};
    const auto req = positions({{50, 2}});
    uint8_t out[6 * NDP_POS];
    EXPECT_EQ(notedsp::RclDescarga(1, 'I', req.data(), out), c.result);
    EXPECT_EQ(index(), c.index);
  }
}

}  // namespace nd_rcl_test

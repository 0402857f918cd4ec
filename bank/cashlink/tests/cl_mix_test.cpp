// The note mix through CX80CalculateRequested against cashsim's cassettes:
// the greedy pass with its repair, the currency and enabled filters,
// algorithms 10 to 13, the CX70's recycling cassettes, the preferred
// quantities of the values file, the exchange by priority and the limit of
// 200 notes; and an amount paid out through the mix.
#include "cl_sim.h"

namespace cl_mix_test {

using namespace cl_sim;
using namespace cashlink;

using NoteMix = session;

struct mix_case {
  const char *what;
  std::vector<std::string> positions;
  int16_t algorithm;
  int32_t amount;
  int16_t rc;
  int32_t total;
  std::string notes;
};

void run(NoteMix &t, const mix_case &c, const std::vector<uint8_t> &prio = {}) {
  (void)t;
  std::vector<uint8_t> res(24 * CL_NOTE);
  int32_t total = -1;
  EXPECT_EQ(CX80CalculateRequested(c.algorithm, c.amount, prio.empty() ? nullptr : prio.data(), &total, res.data(),
                                   "EUR"),
            c.rc);
  EXPECT_EQ(total, c.total);
  EXPECT_EQ(shown(res), c.notes);
}

TEST_F(NoteMix, CasesOnACX80) {
  open({"positions 0", "pos 0 EUKA 0 400 A Y"});
  const mix_case cases[] = {
      {"7,000 from 2 x 5,000 and 10 x 2,000",
       {"pos 0 EUMA 2 400 A Y", "pos 1 EULA 10 400 B Y"}, 0, 7000, 0, 7000, "1 x 5000 EUR; 1 x 2000 EUR"},
      {"6,000 repaired to 3 x 2,000", {"pos 0 EUMA 5 400 A Y", "pos 1 EULA 5 400 B Y"}, 0, 6000, 0, 6000,
       "3 x 2000 EUR"},
      {"another currency and a disabled cassette never pay",
       {"pos 0 EUKA 10 400 A N", "pos 1 ESKA 10 400 B Y", "pos 2 EULA 10 400 C Y"}, 0, 4000, 0, 4000,
       "2 x 2000 EUR"},
      {"nor does the mixed-value position", {"pos 0 EU** 10 400 A Y", "pos 1 EULA 10 400 B Y"}, 0, 1000, 54, 0, ""},
      {"algorithms 10 to 13 on counts 0", {"pos 0 EUKA 10 400 A Y"}, 10, 1000, 54, 0, ""},
      {"20,000 with the default preferences",
       {"pos 0 EUKA 10 400 A Y", "pos 1 EULA 10 400 B Y", "pos 2 EUMA 10 400 C Y", "pos 3 EUNA 10 400 D Y"}, 3,
       20000, 0, 20000, "1 x 10000 EUR; 1 x 5000 EUR; 2 x 2000 EUR; 1 x 1000 EUR"},
      {"one of each first", {"pos 0 EUKA 10 400 A Y", "pos 1 EULA 10 400 B Y", "pos 2 EUMA 10 400 C Y"}, 2, 8000, 0,
       8000, "1 x 5000 EUR; 1 x 2000 EUR; 1 x 1000 EUR"},
      {"the limit of 200 notes", {"pos 0 EUKA 300 400 A Y"}, 0, 250000, 57, 200000, "200 x 1000 EUR"},
      {"an algorithm that does not exist", {"pos 0 EUKA 10 400 A Y"}, 7, 1000, 54, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    dev.ask("positions 0");
    for (const std::string &p : c.positions) dev.ask(p);
    run(*this, c);
  }
}

TEST_F(NoteMix, AlgorithmsTenToThirteenTakeTheCountsPassedIn) {
  open({"positions 0", "pos 0 EUMA 0 400 A Y", "pos 1 EULA 0 400 B Y"});
  std::vector<uint8_t> res = notes({{5000, 1, "EUR"}, {2000, 3, "EUR"}}, 24);
  int32_t total = 0;
  EXPECT_EQ(CX80CalculateRequested(10, 11000, nullptr, &total, res.data(), "EUR"), 0);
  EXPECT_EQ(total, 11000);
  EXPECT_EQ(shown(res), "1 x 5000 EUR; 3 x 2000 EUR");
}

TEST_F(NoteMix, OnlyTheRecyclingCassettesOfACX70) {
  open({"model CX70", "positions 0", "pos 0 EUKA 10 400 A Y", "pos 1 EULA 10 400 B Y", "pos 2 EUMA 10 400 8 Y"});
  ASSERT_EQ(iSCX70, 1);
  run(*this, {"5,000 without the 5,000 notes of cassette 8", {}, 0, 5000, 0, 5000, "2 x 2000 EUR; 1 x 1000 EUR"});
}

// The exchange by priority, worked by hand: 10,000 is first paid as
// 2 x 5,000; 2,000 notes have the higher priority, so the later record
// (5,000 x 2, worth 10,000) gives way to the earlier one: j = 5 notes of
// 2,000 leave 0, and the 5,000 notes go. With only 3 notes of 2,000 the
// exchange cannot be paid and the greedy mix stands.
TEST_F(NoteMix, TheExchangeByPriority) {
  open({"positions 0", "pos 0 EUMA 10 400 A Y", "pos 1 EULA 10 400 B Y"});
  std::vector<uint8_t> prio(8 * CL_PRIORITY);
  cl_put32(prio.data(), 2000);
  prio[4] = 5;
  cl_put32(prio.data() + CL_PRIORITY, 5000);
  prio[CL_PRIORITY + 4] = 1;
  run(*this, {"enough 2,000 notes", {}, 1, 10000, 0, 10000, "5 x 2000 EUR"}, prio);
  dev.ask("pos 1 EULA 3 400 B Y");
  run(*this, {"three 2,000 notes", {}, 1, 10000, 0, 10000, "2 x 5000 EUR"}, prio);
  run(*this, {"no priorities", {}, 1, 10000, 0, 10000, "2 x 5000 EUR"});
}

TEST_F(NoteMix, AnAmountIsPaidThroughTheMixAndItsFallbacks) {
  open({"positions 0", "pos 0 EUMA 2 400 A Y", "pos 1 EULA 10 400 B Y"}, "Currency=EUR\nAlgoritmo=0\n");
  std::vector<uint8_t> res(8 * CL_NOTE);
  int32_t total = 0;
  EXPECT_EQ(CX80DispenseAmount(7000, &total, res.data(), "EUR"), 0);
  EXPECT_EQ(total, 7000);
  EXPECT_EQ(shown(res), "1 x 5000 EUR; 1 x 2000 EUR");
  EXPECT_EQ(dev.position(0), "EUMA 1 400 A Y");
  EXPECT_EQ(CX80DispenseAmount(1000, &total, res.data(), "EUR"), 54);
  EXPECT_EQ(CX80DispenseAmount(1000, &total, res.data(), "eur"), 4);
  EXPECT_EQ(CX80DispAmountAlgoritm(5, 1000, &total, res.data(), "EUR"), 4);
  EXPECT_EQ(CX80DispAmountAlgoritm(12, 4000, &total, res.data(), "EUR"), 0);  // falls back to 0
  EXPECT_EQ(shown(res), "2 x 2000 EUR");
}

}  // namespace cl_mix_test

// Attribute runs: insertions, replacements and merges, text variables'
// runs, the typing toggles and the attribute command on a block.
#include "tse_fixture.h"

namespace tsetest {
namespace {

// The runs as "start-end:value" separated by blanks.
std::string runs() {
  std::string s;
  for (const Element *e = E->att.sent.next; e != &E->att.sent; e = e->next) {
    char b[48];
    std::snprintf(b, sizeof b, "%s%d-%d:%x", s.empty() ? "" : " ", e->start, e->end, e->att);
    s += b;
  }
  return s;
}

// A text "abcdefghij" with runs 0-2:0, 3-5:4, 6-end:0.
void ten() {
  const std::string t = "abcdefghij";
  std::vector<uint32_t> a(10, 0);
  a[3] = a[4] = a[5] = 4;
  ASSERT_EQ(tse_insert(0, reinterpret_cast<const uint8_t *>(t.data()), a.data(), 10), 10);
}

TEST_F(TseTest, RunsFollowInsertionsAndReplacements) {
  struct Case {
    const char *what;
    void (*op)();
    const char *runs;
    bool sound;  // insatt records positions ahead of their codes: the checker waits for those
  } cases[] = {
      {"start", [] {}, "0-2:0 3-5:4 6-11:0", true},
      {"the run's own value lengthens it", [] { insatt(4, 2, 4); }, "0-2:0 3-7:4 8-13:0", false},
      {"another value inside splits it in three", [] { insatt(4, 2, 0x20); },
       "0-2:0 3-3:4 4-5:20 6-7:4 8-13:0", false},
      {"at a run's start with the value before", [] { insatt(3, 1, 0); }, "0-3:0 4-6:4 7-12:0", false},
      {"the neighbours' value merges three runs", [] { rplatt(3, 3, 0); }, "0-11:0", true},
      {"a text variable keeps its own run", [] { rplatt(3, 3, 0x100000); insatt(3, 1, 0x100000); },
       "0-2:0 3-3:100000 4-6:100000 7-12:0", false},
      {"bits set on a stretch", [] { chg_atts(1, 2, 4, 0x20); }, "0-1:0 2-2:20 3-4:24 5-5:4 6-11:0", true},
      {"bits cleared", [] { chg_atts(0, 0, 11, 4); }, "0-11:0", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ten();
    c.op();
    EXPECT_EQ(runs(), c.runs);
    if (c.sound) {
      EXPECT_EQ(tse_check(), "");
    }
  }
}

TEST_F(TseTest, SubscriptOnClearsSuperscriptAndTheOtherWay) {
  doatt(477);
  EXPECT_EQ(doc_.att_toggles, 0x40u);
  doatt(476);
  EXPECT_EQ(doc_.att_toggles, 0x80u);
  doatt(477);
  EXPECT_EQ(doc_.att_toggles, 0x40u);
  doatt(325);
  doatt(497);
  EXPECT_EQ(doc_.att_toggles, 0x40u | 0x04 | 0x20);
  doatt(325);
  doatt(1);  // no toggle of its own
  EXPECT_EQ(doc_.att_toggles, 0x40u | 0x20);
}

TEST_F(TseTest, TogglesOnABlockKeepControlCodesAndTheBitsOutsideTheTypingOnes) {
  // "a", tab, "b": the tab keeps its value; 0x01, 0x02, 0x08 and the high
  // bits stay, bold and underline go, the toggles come.
  const std::string t = "a\x10" "b";
  std::vector<uint32_t> a = {0x0B | 0x04 | 0x20000, 0x24, 0x80 | 0x10000};
  ASSERT_EQ(tse_insert(0, reinterpret_cast<const uint8_t *>(t.data()), a.data(), 3), 3);
  doc_.att_toggles = 0x40;
  adj_attr(0, 2);
  EXPECT_EQ(getatt(0), 0x0Bu | 0x20000 | 0x40);
  EXPECT_EQ(getatt(1), 0x24u);
  EXPECT_EQ(getatt(2), 0x10000u | 0x40);
  EXPECT_EQ(E->modified, 1);
  EXPECT_EQ(tse_check(), "");
}

}  // namespace
}  // namespace tsetest

// The model graph: connector symbols recomputed from the lines below, and
// what each line sends to its row in graphic and in plain mode.
#include "zev_fixture.h"

namespace zev_test {

class ZevGraph : public ZevTest {};

TEST_F(ZevGraph, ASymbolContinuesOnlyWhileALineBelowUsesItsColumn) {
  start();
  DMM_CHAIN *c = chain(DMM_DIALOGUE, "main");
  step(c, 5, 1, "seq");          // '(' with sub-level
  step(c, 2, 2, "sel");          // '?' with sub-level
  DMM_STEP *a = step(c, 7, 3, "a");
  DMM_STEP *b = step(c, 7, 3, "b");
  DMM_STEP *note = comment(c, "between two steps");
  DMM_STEP *e = step(c, 9, 2, "e");
  DMM_STEP *last = step(c, 9, 2, "last");
  ASSERT_EQ(closeCode([] { dmm_96_display_chain(); }), -1);
  // Level 3 before another level 3: 'C'; before a level 2: '@'.
  EXPECT_EQ(sym(a).substr(0, 3), " 3C") << sym(a);
  EXPECT_EQ(sym(b).substr(0, 3), " 3@") << sym(b);
  // The comment line carries the column of the step below, nothing of its own.
  EXPECT_EQ(sym(note), " 3         ") << sym(note);
  EXPECT_EQ(sym(e).substr(0, 2), " C");
  EXPECT_EQ(sym(last).substr(0, 2), " @");
}

TEST_F(ZevGraph, PlainModeDrawsCharactersAndGraphicModeCodesWithTheirAttribute) {
  struct Case {
    bool plain;
    std::string cont, sep, last;
  };
  for (const Case &k : {Case{true, "|", "-", "+"}, Case{false, "C", "D", "@"}}) {
    if (k.plain) setenv("VEQ_OPT", "G", 1);
    start();
    DMM_CHAIN *c = chain(DMM_DIALOGUE, "main");
    step(c, 5, 1, "seq");
    DMM_STEP *a = step(c, 7, 2, "a");
    DMM_STEP *b = step(c, 7, 2, "b");
    ASSERT_EQ(closeCode([] { dmm_96_display_chain(); }), -1);
    auto r = rows();
    EXPECT_EQ(r[a->disp]["L1"], k.cont) << k.plain;
    EXPECT_EQ(r[a->disp]["s2"], k.sep);
    EXPECT_EQ(r[a->disp]["L2"], "D");
    EXPECT_EQ(r[b->disp]["L1"], k.last);
    // Column 0 continues nowhere below the sequence's own symbol.
    EXPECT_EQ(r[a->disp].count("L0") == 0 || r[a->disp]["L0"] == " ", true);
    // The attribute travels as item 0xC407, a 32-bit number high byte first.
    int attr19 = 0;
    for (const auto &q : d_.of(5, 0x1002)) attr19 += q.text.size() == 4 && q.text[3] == 19 ? 1 : 0;
    EXPECT_EQ(attr19 > 0, !k.plain) << "display attribute 19 only in graphic mode";
    TearDown();
    SetUp();
  }
}

TEST_F(ZevGraph, ALayoutHeadShowsLInPlainModeAndItsOwnLetterOtherwise) {
  for (bool plain : {true, false}) {
    if (plain) setenv("VEQ_OPT", "G", 1);
    start();
    DMM_CHAIN *c = chain(DMM_LAYOUT, "lay");
    step(c, 13, 1, "page");
    ASSERT_EQ(closeCode([] { dmm_96_display_chain(); }), -1);
    EXPECT_EQ(rows()[c->head.disp]["L0"], plain ? "L" : std::string(1, char(0xB6)));
    TearDown();
    SetUp();
  }
}

TEST_F(ZevGraph, DeletingTheOnlyChainLeavesNone) {
  start();
  DMM_CHAIN *c = chain(DMM_DIALOGUE, "main");
  step(c, 7, 1, "a");
  comment(c, "note");
  ASSERT_EQ(closeCode([] { dmm_96_display_chain(); }), -1);
  ASSERT_EQ(closeCode([] { dmm_95_del_graph(); }), -1);
  EXPECT_EQ(dmm_first, nullptr);
  EXPECT_EQ(dmm_curr, nullptr);
  EXPECT_EQ(d_.count(0x4008, 0x800), 3) << "every row removed";
}

}  // namespace zev_test

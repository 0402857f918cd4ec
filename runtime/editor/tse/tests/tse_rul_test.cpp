// Rulers and page layouts of a new text.
#include "tse_fixture.h"

namespace tsetest {
namespace {

Ruler section_ruler;
const Ruler *current() { return &section_ruler; }

TEST_F(TseTest, WithoutARulerSectionANewTextGetsTheDefaultRuler) {
  rle_rlinfo = nullptr;
  EXPECT_EQ(init_page_ruler(), 0);
  EXPECT_EQ(init_ruler(), 0);
  const Ruler &r = doc_.rulers[0];
  EXPECT_STREQ(r.rul_name, "Default");
  EXPECT_EQ(r.spacing, '2');
  EXPECT_EQ(r.ncols, 1);
  const Column &c = r.columns[0];
  EXPECT_EQ(c.left_col, 0);
  EXPECT_EQ(c.col_width, 77);
  ASSERT_EQ(c.ntabs, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.tabs[i], 4 + 10 * i);
  EXPECT_EQ(c.left_col + c.col_width + 1, 78);  // the section's width
  EXPECT_EQ(doc_.ruler_count, 1);
  EXPECT_EQ(doc_.rulers[1].rul_value, -1);
  // One ruler run, one page run (page 1), one pair (layout 0, none), used 3 times.
  ASSERT_NE(E->rl.sent.next, &E->rl.sent);
  EXPECT_EQ(E->rl.sent.next->next, &E->rl.sent);
  ASSERT_NE(E->pb.sent.next, &E->pb.sent);
  EXPECT_EQ(E->pb.sent.next->next, &E->pb.sent);
  EXPECT_EQ(E->pb.sent.next->page_no, 1);
  Element *pair = E->pb.sent.next->layouts;
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->layout1, 0);
  EXPECT_EQ(pair->layout2, -1);
  EXPECT_EQ(E->pr.sent.next, pair);
  EXPECT_EQ(pair->next, &E->pr.sent);
  EXPECT_EQ(doc_.layout.use_count, 3);
  // A4 (297 mm by 210 mm) in 1/1200 inch, within two units.
  EXPECT_NEAR(doc_.layout.height, 297.0 / 25.4 * 1200, 2.0);
  EXPECT_NEAR(doc_.layout.width, 210.0 / 25.4 * 1200, 2.0);
  // The same pair again leaves the counts and the pair.
  chg_pgrl(E->pb.sent.next, pair);
  EXPECT_EQ(doc_.layout.use_count, 3);
  EXPECT_EQ(E->pb.sent.next->layouts, pair);
  load("a\nb\x1f" "i");  // the runs follow the text
}

TEST_F(TseTest, ARulerOfTheRulerSectionIsCopied) {
  section_ruler = Ruler();
  section_ruler.columns[0].left_col = 5;
  section_ruler.columns[0].col_width = 60;
  section_ruler.spacing = '1';
  rle_rlinfo = current;
  EXPECT_EQ(init_ruler(), -1);
  rle_rlinfo = nullptr;
  section_ruler.columns[0].col_width = 20;  // a later change does not reach the text
  EXPECT_EQ(doc_.rulers[0].columns[0].col_width, 60);
  EXPECT_EQ(doc_.rulers[0].columns[0].left_col, 5);
  EXPECT_EQ(doc_.rulers[0].spacing, '1');
  EXPECT_EQ(doc_.ruler_count, 0);
  EXPECT_EQ(tse_check(), "");
}

}  // namespace
}  // namespace tsetest

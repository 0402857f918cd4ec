// Pages in list windows: when a page is displayed, the view window's size
// and place, the ruler toggle, clicks into other sections and the mapping
// of page rows to window lines.
#include "ssm_fixture.h"

#include "veq/slh.h"

namespace {

class SsmDisplay : public SsmTest {
 protected:
  // A page of a top section (2 rows), two body sections (3 and 4 rows) and
  // a bottom section (1 row), displayed.
  void showPage() {
    openDialogue();
    ASSERT_EQ(attach(1, 1, 2, 2, 1, 0, 20), 0);   // 1
    ASSERT_EQ(attach(1, 1, 3, 17, 1, 0, 20), 0);  // 2
    ASSERT_EQ(attach(1, 1, 4, 17, 1, 0, 20), 0);  // 3
    ASSERT_EQ(attach(1, 1, 1, 40, 1, 0x8000, 20), 0);  // 4, then display
  }
};

TEST_F(SsmDisplay, TheCellCopyShowsHeaderBodyAndFooterRowsOnTheirLines) {
  showPage();
  VTH_LS *ls = form()->lwin;
  ASSERT_NE(ls, nullptr);
  EXPECT_EQ(form()->lines, 10);
  EXPECT_EQ(ls->fixTop, 2);
  EXPECT_EQ(ls->fixBottom, 1);
  const char *want[] = {"1.0", "1.1", "2.0", "2.1", "2.2", "3.0", "3.1", "3.2", "3.3", "4.0"};
  for (int l = 0; l < 10; ++l) EXPECT_EQ(line(ls, l), want[l]) << l;
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(sect(s)->state, SSM_SHOWN);
}

TEST_F(SsmDisplay, RepaintingARectanglePaintsTheRowsOfTheSectionsInIt) {
  showPage();  // lines 0-1 section 1, 2-4 section 2, 5-8 section 3, 9 section 4
  SSM_FD *fd = form();
  const auto u = reinterpret_cast<intptr_t>(fd);
  const struct {
    int r0, r1, c0, c1;
    std::vector<std::string> calls;
  } cases[] = {
      {3, 6, 0, 99, {"displ 2 1 2", "displ 3 0 2"}},
      {0, 9, 0, 99, {"displ 1 0 2", "displ 2 0 3", "displ 3 0 4", "displ 4 0 1"}},
      {0, 9, 30, 40, {"displ 1 0 2", "displ 4 0 1"}},  // body sections only by their columns
      {9, 9, 0, 0, {"displ 4 0 1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.r0) + ".." + std::to_string(c.r1) + " columns " + std::to_string(c.c0));
    ssmtest::g_calls.clear();
    EXPECT_EQ(ssm_redisp(fd->lwin, c.r0, c.r1, c.c0, c.c1, u, 0, 0), 0);
    EXPECT_EQ(ssmtest::g_calls, c.calls);
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(sect(s)->state, SSM_SHOWN) << s;
  }
  // An editor's error stops the repaint and comes back.
  ssmtest::g_cfg[1].displ = 7;
  ssmtest::g_calls.clear();
  EXPECT_EQ(ssm_redisp(fd->lwin, 0, 9, 0, 99, u, 0, 0), 7);
  EXPECT_EQ(ssmtest::g_calls, (std::vector<std::string>{"displ 1 0 2"}));
  EXPECT_EQ(sect(1)->state, SSM_NOTSHOWN);
  ssmtest::g_cfg[1].displ = 0;
  // A hidden form paints nothing.
  fd->show = 0;
  ssmtest::g_calls.clear();
  EXPECT_EQ(ssm_redisp(fd->lwin, 0, 9, 0, 99, u, 0, 0), 0);
  EXPECT_TRUE(ssmtest::g_calls.empty());
  fd->show = 1;
}

TEST_F(SsmDisplay, EmptyPagesAndHiddenFormsAreNeverDisplayed) {
  openDialogue();
  ASSERT_EQ(attach(1, 0, 2, 17, 1, 0x8000), 0);  // a data section of width 0
  EXPECT_EQ(form()->lwin, nullptr);
  ASSERT_EQ(call(0x8002, 0x2000 | 0x40000000), 0);  // a hidden form
  const int hidden = hoi_pbu16(main_, HOI_FORM_NO);
  ASSERT_EQ(attach(1, 1, 2, 17, hidden, 0x8000, 20), 0);
  EXPECT_EQ(form()->lwin, nullptr);
  EXPECT_EQ(attached()->visible, 0);
  EXPECT_NE(attached()->sd_flags2 & SSM_SDF2_HIDDENFORM, 0);
  EXPECT_EQ(ssm_displ(dd(), 0), 0);
  EXPECT_EQ(form()->lwin, nullptr);
}

TEST_F(SsmDisplay, TheViewWindowTakesThePageSizeUnlessFormOrDialogueGiveOne) {
  showPage();
  SSM_FD *fd = form();
  EXPECT_EQ(fd->req_lines, 10 + 2 + 2);  // no push buttons yet: 2 rows
  EXPECT_EQ(fd->req_cols, 20 + 2);
  EXPECT_EQ(fd->fwin, fd->lwin);
  // Form sizes: -2 places the window at the first row and column; a
  // position of -2 at the bottom and right edges of the screen.
  struct Case {
    uint16_t lines, cols, row, col;
    int wantRow, wantCol, wantLines, wantCols;
  };
  const int sr = hoi_cddr()->psHeight > 0 ? hoi_cddr()->psHeight : prim_->visLines;
  const int sc = hoi_cddr()->psWidth > 0 ? hoi_cddr()->psWidth : prim_->visCols;
  const Case cases[] = {
      {0xFFFE, 0xFFFE, 5, 5, 0, 0, 6, 22},
      {8, 30, 0xFFFE, 0xFFFE, sr - 8 - 3, sc - 30, 8, 30},
      {8, 30, 3, 4, 2, 3, 8, 30},
  };
  for (const Case &c : cases) {
    hoi_pbput16(main_, HOI_SEC_LEN, c.lines);
    hoi_pbput16(main_, HOI_SEC_WIDTH, c.cols);
    hoi_pbput16(main_, HOI_CUR_ROW, c.row);
    hoi_pbput16(main_, HOI_CUR_COL, c.col);
    ASSERT_EQ(call(0x8002, 0x2000), 0);
    const int n = hoi_pbu16(main_, HOI_FORM_NO);
    ASSERT_EQ(attach(1, 1, 2, 17, n, 0x8000, 20), 0);
    SSM_FD *f = form();
    ASSERT_EQ(f->form_no, n);
    EXPECT_EQ(f->pos_row, c.wantRow) << c.lines;
    EXPECT_EQ(f->pos_col, c.wantCol) << c.lines;
    EXPECT_EQ(f->req_lines, c.wantLines) << c.lines;
    EXPECT_EQ(f->req_cols, c.wantCols) << c.lines;
  }
}

TEST_F(SsmDisplay, TogglingTheRulerTwiceRestoresThePage) {
  openDialogue(true);
  slh_switch(SLH_ON, 10);  // after the open, which switches every indicator off
  ssmtest::g_cfg[4].rulerOffset = 3;
  ASSERT_EQ(attach(1, 4, 2, 17, 1, 0, 20), 0);  // ruler
  ASSERT_EQ(attach(1, 1, 3, 17, 1, 0, 20), 0);
  ASSERT_EQ(attach(1, 1, 2, 17, 1, 0x8000, 20), 0);
  SSM_FD *fd = form();
  SSM_PD *pd = page();
  EXPECT_EQ(sect(2)->col, 3);  // the ruler's left offset
  EXPECT_EQ(pd->top_rows, 2);
  EXPECT_EQ(line(fd->lwin, 0), "1.0");
  ASSERT_EQ(ssm_abwi(sect(3), 1, 0), 1);
  const int before = fd->lwin->curRow;
  const std::string text = line(fd->lwin, before, 8);
  const int rows = pd->rows, lines = fd->lines;
  const int hidden = ssm_trul();
  EXPECT_EQ(hidden, before - 2);
  EXPECT_EQ(pd->top_rows, 0);
  EXPECT_EQ(pd->rows, rows - 2);
  EXPECT_EQ(fd->lines, lines - 2);
  EXPECT_EQ(line(fd->lwin, hidden, 8), text);
  EXPECT_EQ(slh_switch(SLH_QUERY, 10), 0);
  const int shown = ssm_trul();
  EXPECT_EQ(shown, before);
  EXPECT_EQ(pd->top_rows, 2);
  EXPECT_EQ(pd->rows, rows);
  EXPECT_EQ(fd->lines, lines);
  EXPECT_EQ(fd->lwin->curRow, before);
  EXPECT_EQ(line(fd->lwin, shown, 8), text);
  EXPECT_EQ(line(fd->lwin, 0), "1.0");
  // A plain dialogue has no ruler toggle.
  dd()->mode = HOI_DD_CALLER;
  EXPECT_EQ(ssm_trul(), -1);
}

TEST_F(SsmDisplay, AClickOnAnotherSectionAsksForItsAttachment) {
  showPage();
  int32_t l = 6, c = 4;  // line 6: row 1 of section 3
  vth_fifo(2, nullptr);
  vth_fifo(1, &l);
  vth_fifo(1, &c);
  SSM_SD *at = nullptr;
  int row = -1, col = -1;
  EXPECT_EQ(ssm_gpos(sect(2), &at, &row, &col), 1);
  EXPECT_EQ(at, sect(3));
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_SEQ_NO), 3);
  EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_ROW), 2);
  EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_COL), 5);
  // The position went back into the queue: section 3 takes it now.
  EXPECT_EQ(ssm_gpos(sect(3), &at, &row, &col), 0);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(ssm_gpos(sect(3), &at, &row, &col), 95);  // nothing queued
}

TEST_F(SsmDisplay, FooterRowsMapToTheWindowsLastLinesWhateverTheScroll) {
  showPage();
  SSM_FD *fd = form();
  SSM_PD *pd = page();
  for (int first : {0, 2, 5}) {
    pd->first = static_cast<uint16_t>(first);
    EXPECT_EQ(ssm_vtr(0, fd, pd, nullptr, 9), 9 + fd->lines - pd->rows) << first;
    EXPECT_EQ(ssm_vtr(0, fd, pd, nullptr, 1), 1) << first;  // header
  }
  pd->first = 2;
  EXPECT_EQ(ssm_vtr(0, fd, pd, nullptr, 5), 3);
  pd->first = 0;
}

TEST_F(SsmDisplay, ASectionMovesSidewaysToItsRulersOffset) {
  openDialogue(true);
  slh_switch(SLH_ON, 10);  // after the open, which switches every indicator off
  ssmtest::g_cfg[4].rulerOffset = 3;
  ASSERT_EQ(attach(1, 4, 1, 17, 1, 0, 20), 0);  // ruler
  ASSERT_EQ(attach(1, 5, 1), 0);                 // a bar keeps column 0
  ASSERT_EQ(attach(1, 1, 2, 17, 1, 0x8000, 10), 0);
  VTH_LS *ls = form()->lwin;
  EXPECT_EQ(sect(3)->col, 3);
  EXPECT_EQ(sect(2)->col, 0);
  EXPECT_EQ(line(ls, 2, 20), "   3.0");
  ssmtest::g_cfg[4].rulerOffset = 6;
  EXPECT_EQ(ssm_sdmove(sect(3)), 0);
  EXPECT_EQ(sect(3)->col, 6);
  EXPECT_EQ(line(ls, 2, 20), "      3.0");
  EXPECT_EQ(ssm_sdmove(sect(2)), 0);
  EXPECT_EQ(sect(2)->col, 0);
  slh_switch(SLH_OFF, 10);
}

}  // namespace

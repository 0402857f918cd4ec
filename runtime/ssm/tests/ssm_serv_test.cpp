// The display services the section editors draw and read keys with:
// growing and shrinking sections and moving the sections below, blocks,
// fixed rows, window size, key reads, and the answers without a window.
#include "ssm_fixture.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"

namespace {

class SsmServ : public SsmTest {
 protected:
  // Body sections 1 (3 rows, may grow to 10), 2 (2 rows), 3 (2 rows, fixed),
  // displayed.
  void showPage() {
    openDialogue();
    hoi_pbput16(main_, HOI_SEC_LEN, 16);  // a window of 12 lines
    hoi_pbput16(main_, HOI_SEC_WIDTH, 24);
    ASSERT_EQ(call(0x8002, 0x2000), 0);
    ASSERT_EQ(attach(1, 1, 3, 17, 1, 0, 20, 10), 0);
    ASSERT_EQ(attach(1, 1, 2, 17, 1, 0, 20), 0);
    exp_ = 2;
    ASSERT_EQ(attach(1, 1, 2, 17, 1, 0x8000, 20), 0);
    exp_ = 0;
    ls_ = form()->lwin;
    ASSERT_NE(ls_, nullptr);
  }
  std::vector<std::string> lines() {
    std::vector<std::string> all;
    for (int l = 0; l < form()->lines; ++l) all.push_back(line(ls_, l));
    return all;
  }
  VTH_LS *ls_ = nullptr;
};

TEST_F(SsmServ, WithoutAWindowDrawingDoesNothingAndKeyReadsEndTheInput) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 3, 17, 1, 0, 20, 10), 0);
  SSM_SD *sd = attached();
  EXPECT_EQ(ssm_geds(sd, 7, 0, "x", 0), 1);
  EXPECT_EQ(sd->rows, 3);
  EXPECT_EQ(ssm_blcl(sd, 0, 0, 2, 5), 1);
  EXPECT_EQ(ssm_abwi(sd, 9, 9), 1);
  uint8_t type = 0, value = 0;
  ssm_kack(sd, 0, 0, 0, 0, nullptr, &type, &value);
  EXPECT_EQ(type, 8);
  EXPECT_EQ(value, 5);
  type = value = 0;
  EXPECT_EQ(ssm_kgchar(sd, 0, 0, nullptr, nullptr, &type, &value), 0);
  EXPECT_EQ(type, 8);
  EXPECT_EQ(value, 5);
  VTH_FIELD record{};
  EXPECT_EQ(ssm_kadr(sd, &record, 0, 0, nullptr), &record);
  EXPECT_EQ(record.keyType, 8);
  EXPECT_EQ(record.keyValue, 5);
  uint8_t text[8] = {};
  EXPECT_EQ(ssm_bpcu(text, sd, 0, 0), text);
}

TEST_F(SsmServ, KeyReadsInAWindowReadTheKeyboardAtTheSectionsLines) {
  showPage();
  const uint8_t table[] = {0xC4, 8, 0, 4};  // every key event of type 8 ends a read
  uint8_t type = 0, value = 0;
  vth_evme_keyOp(8, 3);
  EXPECT_EQ(ssm_kgchar(sect(2), -225, sizeof table, table, nullptr, &type, &value), 0);
  EXPECT_EQ(type, 8);
  EXPECT_EQ(value, 3);
  vth_evme_keyOp(8, 4);
  EXPECT_EQ(ssm_kack(sect(3), 1, 0, -225, sizeof table, table, &type, &value), 1);
  EXPECT_EQ(value, 4);
  // Field input at row 1, column 2 of section 2: window line 4; the record
  // keeps the section's row and column.
  char text[16] = {};
  VTH_FIELD field{};
  field.text = text;
  field.bufSize = sizeof text;
  field.maxLength = 4;
  field.row = 1;
  field.col = 2;
  const uint8_t keys[] = {'a', 'b', 28, 8, 1};
  vth_pmkb(1, keys, sizeof keys, 1);
  EXPECT_EQ(ssm_kadr(sect(2), &field, -225, sizeof table, table), &field);
  EXPECT_EQ(std::string(text), "ab");
  EXPECT_EQ(field.keyType, 8);
  EXPECT_EQ(field.keyValue, 1);
  EXPECT_EQ(field.row, 1);
  EXPECT_EQ(field.col, 2);
  EXPECT_EQ(line(ls_, 4), "2.ab");
}

TEST_F(SsmServ, WritingBelowTheLastRowGrowsTheSectionAndMovesTheOthersDown) {
  showPage();
  EXPECT_EQ(lines(), (std::vector<std::string>{"1.0", "1.1", "1.2", "2.0", "2.1", "3.0", "3.1"}));
  EXPECT_EQ(ssm_geds(sect(1), 5, 0, "new", 0), 1);
  EXPECT_EQ(sect(1)->rows, 6);
  EXPECT_EQ(sect(2)->row, 6);
  EXPECT_EQ(sect(3)->row, 8);
  EXPECT_EQ(page()->rows, 10);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1.0", "1.1", "1.2", "", "", "new", "2.0", "2.1", "3.0", "3.1"}));
  // A row the section cannot grow to (its most rows are 10) writes nothing.
  EXPECT_EQ(ssm_geds(sect(1), 12, 0, "far", 0), 1);
  EXPECT_EQ(sect(1)->rows, 10);
  EXPECT_EQ(line(ls_, 10), "2.0");
  // A fixed section does not grow either.
  EXPECT_EQ(ssm_geds(sect(3), 2, 0, "out", 0), 1);
  EXPECT_EQ(sect(3)->rows, 2);
  EXPECT_EQ(line(ls_, 11), "2.1");
}

TEST_F(SsmServ, OneRowMoreAtTheEndMovesTheSectionsBelowByOneLine) {
  showPage();
  EXPECT_EQ(ssm_szh(sect(1), 1, -1), 1);
  EXPECT_EQ(sect(1)->rows, 4);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1.0", "1.1", "1.2", "", "2.0", "2.1", "3.0", "3.1"}));
  // Inserted in the middle: the rows from there move down inside the section.
  EXPECT_EQ(ssm_szh(sect(1), 2, 1), 1);
  EXPECT_EQ(sect(1)->rows, 6);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"1.0", "", "", "1.1", "1.2", "", "2.0", "2.1", "3.0", "3.1"}));
  EXPECT_EQ(ssm_szh(sect(1), 1, 7), -1);  // behind the section
  EXPECT_EQ(ssm_szh(sect(1), -1, 6), -1);
}

TEST_F(SsmServ, AFixedSectionKeepsItsRowsAndMovesItsLinesInside) {
  showPage();
  SSM_SD *fixed = sect(3);
  EXPECT_EQ(ssm_szh(fixed, 1, 0), 1);
  EXPECT_EQ(fixed->rows, 2);
  EXPECT_EQ(line(ls_, 5), "");
  EXPECT_EQ(line(ls_, 6), "3.0");  // 3.1 is lost below
  EXPECT_EQ(ssm_szh(fixed, -1, 0), 1);
  EXPECT_EQ(line(ls_, 5), "3.0");
  EXPECT_EQ(line(ls_, 6), "");
  // A section of at most 0 rows behaves alike.
  SSM_SD *two = sect(2);
  two->max_rows = 0;
  EXPECT_EQ(ssm_szh(two, 1, 0), 1);
  EXPECT_EQ(two->rows, 2);
  EXPECT_EQ(line(ls_, 4), "2.0");
  EXPECT_EQ(page()->rows, 7);
}

TEST_F(SsmServ, RemovingRowsTakesAtMostWhatRemains) {
  showPage();
  EXPECT_EQ(ssm_szh(sect(1), -5, 1), 1);  // from row 1: two remain there
  EXPECT_EQ(sect(1)->rows, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1.0", "2.0", "2.1", "3.0", "3.1"}));
  EXPECT_EQ(ssm_szh(sect(2), -9, -1), 1);  // at the end: at most its rows
  EXPECT_EQ(sect(2)->rows, 0);
  EXPECT_EQ(sect(3)->row, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1.0", "3.0", "3.1"}));
  EXPECT_EQ(page()->rows, 3);
  EXPECT_EQ(form()->lines, 3);
}

TEST_F(SsmServ, ClearingToTheEndCutsAGrowableSectionAndBlanksNothing) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 10, 17, 1, 0, 20, 20), 0);
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0x8000, 20), 0);
  ls_ = form()->lwin;
  EXPECT_EQ(ssm_adse(sect(1), 3, 0, 9, 19), 1);
  EXPECT_EQ(sect(1)->rows, 3);
  EXPECT_EQ(line(ls_, 2), "1.2");
  EXPECT_EQ(line(ls_, 3), "2.0");
  // A block inside the section is blanked.
  EXPECT_EQ(ssm_adse(sect(1), 1, 0, 1, 5), 1);
  EXPECT_EQ(line(ls_, 1), "");
  EXPECT_EQ(sect(1)->rows, 3);
}

TEST_F(SsmServ, FixedRowsMustStayWithinTwentyFour) {
  showPage();
  EXPECT_EQ(ssm_bord(sect(1), 20, 5), -1);
  EXPECT_EQ(page()->top_rows, 0);
  EXPECT_EQ(ssm_bord(sect(1), 20, 4), 1);
  EXPECT_EQ(page()->top_rows, 20);
  EXPECT_EQ(page()->bottom_rows, 4);
  EXPECT_EQ(form()->top_lines, 20);
  EXPECT_EQ(ls_->fixTop, 20);
  EXPECT_EQ(ls_->fixBottom, 4);
}

TEST_F(SsmServ, TheSameWindowSizeTwiceResizesOnce) {
  showPage();
  EXPECT_EQ(ssm_ewsize(sect(1), 6, 24), 0);
  const int sized = ls_->visLines;
  EXPECT_EQ(form()->req_lines, 6);
  vth_szwi(ls_, form()->pos_row, form()->pos_col, 4, 24);  // sized by other means
  const int other = ls_->visLines;
  ASSERT_NE(other, sized);
  EXPECT_EQ(ssm_ewsize(sect(1), 6, 24), 0);
  EXPECT_EQ(ls_->visLines, other);  // not resized again
  EXPECT_EQ(ssm_ewsize(sect(1), 7, 24), 0);
  EXPECT_EQ(ls_->visLines, sized + 1);
}

TEST_F(SsmServ, TextOfTheRootFormGoesOnThePrimaryWindowsLastLine) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 3, 17, 0, 0x8000, 20), 0);  // form 0: one row
  SSM_SD *sd = attached();
  EXPECT_EQ(sd->rows, 1);
  EXPECT_EQ(form()->lwin, prim_);
  EXPECT_EQ(line(prim_, vth_guir()), "1.0");
  EXPECT_EQ(ssm_geds(sd, 0, 4, "root", 0), 1);
  EXPECT_EQ(line(prim_, vth_guir()), "1.0 root");
  EXPECT_EQ(ssm_fzero(1, dd()), 1);
}

TEST_F(SsmServ, ThePrimaryWindowsRepaintRedrawsTheRootForm) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 3, 17, 0, 0x8000, 20), 0);
  const int last = vth_guir();
  pm_cellGridFill(prim_->client, last, 0, last, 99, ' ', 0);  // what the screen lost
  ssmtest::g_calls.clear();
  pm_invalidateRect(prim_->client, nullptr, 0);
  pm_updateWindow(prim_->client);
  EXPECT_EQ(ssmtest::g_calls, (std::vector<std::string>{"displ 1 0 1"}));
  EXPECT_EQ(line(prim_, last), "1.0");
}

TEST_F(SsmServ, BlocksAreClippedToTheSectionAndCursorCodesMapped) {
  showPage();
  EXPECT_EQ(ssm_blcl(sect(2), 0, 0, 9, 19), 1);  // cut to its two rows
  EXPECT_EQ(lines(), (std::vector<std::string>{"1.0", "1.1", "1.2", "", "", "3.0", "3.1"}));
  EXPECT_EQ(ssm_blcl(sect(2), 2, 0, 3, 5), 1);  // behind it: nothing
  uint8_t code[8] = {};
  EXPECT_EQ(ssm_bpcu(code, sect(3), 1, 2), code + 5);
  EXPECT_EQ(code[0], 28);
  EXPECT_EQ(code[1] | code[2] << 8, 6);  // line 6
  EXPECT_EQ(code[3] | code[4] << 8, 2);
  EXPECT_EQ(ssm_bpcu(code, sect(3), 2, 0), code);
  EXPECT_EQ(ssm_abwi(sect(3), 1, 3), 1);
  EXPECT_EQ(ls_->curRow, 6);
  EXPECT_EQ(ls_->curCol, 3);
  EXPECT_EQ(ssm_szw(sect(1), 5), 1);
  EXPECT_EQ(page()->cols, 25);
  ASSERT_EQ(attach(1, 0, 1, 2, 1, 0, 10), 0);  // a fixed data section
  EXPECT_EQ(ssm_szw(attached(), 5), -1);
  EXPECT_EQ(attached()->cols, 10);
}

}  // namespace

// Line drawing and indents through the key loop: the shapes chosen from
// the stroke and its neighbours, padding, the centred line, the tab stops
// of indent and exdent, and the room a padded line needs.
#include <string>

#include "tse_keys_fixture.h"

namespace tsetest {
namespace {

uint8_t at(int16_t line, int32_t off) { return tse_code(E->lines[line].start + off); }
int32_t line_len(int16_t line) { return E->lines[line + 1].start - E->lines[line].start - 1; }

TEST_F(TseRoad, StrokesDrawStraightPiecesAndJunctionsMixTheirStyles) {
  text("title\x1fH\n\x1fH\nend\x1f" "i");
  E->cur_line = 1;
  E->cur_col = E->cur_scol = 0;
  keys({kSingle, kRight, kRight, kRight, kLdrOff});
  EXPECT_EQ(at(1, 0), 133);
  EXPECT_EQ(at(1, 1), 133);
  EXPECT_EQ(at(1, 2), 133);
  EXPECT_EQ(E->cur_col, 3);
  EXPECT_EQ(tse_line_flags(1) & 0x80, 0x80);
  // Down from the middle cell in double style: the vertical arm doubles,
  // the horizontal ones stay single (right, double down, left: row 21).
  keys({kLeft, kLeft, kDouble, kDown, kLdrOff});
  EXPECT_EQ(at(1, 1), ldr_shapes[21].code);
  EXPECT_EQ(ldr_shapes[21].bits, 0x64);
  EXPECT_EQ(getatt(E->lines[1].start + 1) & 0x200000, 0u);
  EXPECT_EQ(E->cur_line, 2);
  // A lone double stroke up is an all-double vertical piece.
  EXPECT_EQ(D->line_mode, 0);
}

TEST_F(TseRoad, TheShapeTableAndTheNeighboursArms) {
  // Each row's code is 128 + its index for the single and mixed rows, the
  // double rows repeat the single codes with doubled arms.
  for (int r = 0; r < 32; ++r) EXPECT_EQ(ldr_shapes[r].code, 128 + r);
  for (int r = 0; r < 11; ++r) {
    EXPECT_EQ(ldr_shapes[32 + r].code, ldr_shapes[r].code);
    EXPECT_EQ(ldr_shapes[32 + r].bits, ldr_shapes[r].bits * 2);
  }
  text("\x81\x85\x1fH\nx\x1f" "i");  // 129 up-down, 133 right-left
  EXPECT_EQ(chk_wind(0, 16), 1);    // its down arm: our up arm
  EXPECT_EQ(chk_wind(0, 4), 0);
  EXPECT_EQ(chk_wind(1, 64), 4);
  EXPECT_EQ(chk_wind(3, 1), 0);     // no cell
  rplatt(0, 1, 0x200000);           // the all-double shape
  EXPECT_EQ(chk_wind(0, 16), 2);
}

TEST_F(TseRoad, DrawingRightOfAShortLinePadsItToTheColumnsWidth) {
  text("ab\x1fH\nnext\x1f" "i");
  E->cur_col = 2;
  E->cur_scol = 10;
  keys({kSingle, kRight, kLdrOff});
  EXPECT_EQ(line_len(0), tse_colwidth(0));
  EXPECT_EQ(at(0, 10), 133);
  EXPECT_EQ(at(0, 5), ' ');
  EXPECT_EQ(E->cur_col, 11);
  // At the right edge only the move is made.
  const int alarms = pm_headlessAlarms();
  E->cur_col = 2;
  E->cur_scol = static_cast<int16_t>(tse_colwidth(1) + tse_lmargin(1));
  E->cur_line = 1;
  keys({kSingle, kLeft, kLdrOff});
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_EQ(line_len(1), 4);
}

TEST_F(TseRoad, TheFirstCellInACentredLineEndsTheCentring) {
  text("\x1f" "2Centre\x1fH\nx\x1f" "i");
  ASSERT_EQ(at(0, 0), TSE_CENTRE);
  E->cur_col = E->cur_scol = 3;
  keys({kSingle, kRight, kLdrOff});
  EXPECT_EQ(at(0, 0), ' ');
  EXPECT_EQ(tse_line_flags(0) & 0x01, 0);
  EXPECT_EQ(at(0, 3), 133);
}

TEST_F(TseRoad, APaddedLineThatWouldNotFitOnlyMovesTheCursor) {
  std::string big = "ab\x1fH\n";
  for (int i = 0; i < 926; ++i) big += std::string(60, 'w') + " word\x1fH\n";  // 66 codes a line
  big += "\x1f" "i";
  load(big);
  ASSERT_GT(E->text_len + 70, TSE_BUF_MAX - TSE_RESERVE);
  ASSERT_LT(E->text_len, TSE_BUF_MAX - TSE_RESERVE);
  D->insert = 1;
  E->ww_request = 0;
  E->cur_line = 0;
  E->cur_col = 2;
  E->cur_scol = 30;
  const int32_t len = E->text_len;
  keys({kSingle, kRight, kLdrOff});
  EXPECT_EQ(E->text_len, len);
  EXPECT_EQ(tse_messages, std::vector<std::string>{"ts103"});
  EXPECT_EQ(E->cur_scol, 31);
}

TEST_F(TseRoad, IndentGoesToTheNextTabStopAndExdentBack) {
  text("abcdefghij klm\x1f" "i", 5);  // stops 4, 14, 24
  keys({kIndent});
  // Word wrap puts fillers in front of the mark up to its level: the text
  // behind it begins at the stop.
  ASSERT_EQ(codes(0, 14), std::string("abcde") + std::string(8, '\x01') + "\x1a" "f");
  const Element *r = get_element(E->ind, 13);
  EXPECT_EQ(r->ind_kind, 1);
  EXPECT_EQ(r->level, 14);
  EXPECT_EQ(get_element(E->ind, 0)->ind_kind, 2);
  keys({kIndent});
  ASSERT_EQ(at(0, 23), TSE_INDC);
  EXPECT_EQ(get_element(E->ind, 23)->level, 24);
  keys({kExdent});
  ASSERT_EQ(at(0, 13), TSE_INDC);
  EXPECT_EQ(get_element(E->ind, 13)->level, 14);
  // The stretch in front of the mark reaches the stop below: the mark goes.
  keys({kExdent});
  EXPECT_EQ(codes(0, 13), "abcdefghij klm");
  EXPECT_EQ(get_element(E->ind, 5)->ind_kind, 0);
}

TEST_F(TseRoad, ExdentAtTheFirstStopRemovesTheMark) {
  text("abc\x1f" "i", 0);
  keys({kIndent});
  ASSERT_EQ(codes(0, 3), "\x01\x01\x01\x1a");
  EXPECT_EQ(get_element(E->ind, 3)->level, 4);
  keys({kExdent});
  EXPECT_EQ(codes(0, 2), "abc");
  EXPECT_EQ(get_element(E->ind, 0)->level, 0);
  // Without a mark exdent is refused.
  const int alarms = pm_headlessAlarms();
  keys({kExdent});
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
}

TEST_F(TseRoad, TypingBehindAMarkOnTheLastLineOfALineDrawingLineStaysInItsIndent) {
  // An indent mark at the end of the text's last line (one with a decimal
  // tab), a line-drawing cell typed behind it (its line end becomes a
  // paragraph end), then a character in front of that line end: it
  // belongs to the mark's run.
  text("last\x1f" "812.5\x1f" "i", 0);
  ret_pos(E->text_len - 2, &E->cur_line, &E->cur_col, &E->cur_scol);
  keys({kIndent, ch(static_cast<char>(0x8D)), ch('+')});
  const int32_t mark = E->text_len - 5;
  ASSERT_EQ(tse_code(mark), TSE_INDC);
  EXPECT_EQ(codes(mark + 1, mark + 2), "\x8d+");
  const Element *r = get_element(E->ind, mark);
  EXPECT_EQ(r->ind_kind, 1);
  EXPECT_EQ(r->end, mark + 2);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, JoiningIndentRunsNeverCrossesAParagraphEnd) {
  load("ab\x1fH\ncd\x1fH\nef\x1f" "i");
  Element *first = E->ind.sent.next;
  ASSERT_NE(first, &E->ind.sent);
  for (Element *r = first; r != &E->ind.sent; r = r->next) r->para_end = 1;
  const int before = [] {
    int n = 0;
    for (Element *r = E->ind.sent.next; r != &E->ind.sent; r = r->next) ++n;
    return n;
  }();
  join_indents(E->ind, first, -1);
  int after = 0;
  for (Element *r = E->ind.sent.next; r != &E->ind.sent; r = r->next) ++after;
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace tsetest

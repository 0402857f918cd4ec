// Cursor and object movement: the free and the text-bound cursor against
// the lines' ruler columns, back tab, the word, sentence and paragraph
// scanners, and the moves receive makes for an rc of 20 to 26.
#include "tse_fixture.h"
#include "tse_ops_fixture.h"

namespace tsetest {
namespace {

class TseMove : public TseTest {
 protected:
  void SetUp() override {
    TseTest::SetUp();
    if (HasFatalFailure()) return;
    doc_.rulers[0].columns[0].col_width = 10;
    doc_.rulers[0].columns[0].ntabs = 3;
    doc_.rulers[0].columns[0].tabs[0] = 2;
    doc_.rulers[0].columns[0].tabs[1] = 6;
    doc_.rulers[0].columns[0].tabs[2] = 12;  // beyond the width
  }
  static void at(int16_t line, int16_t col, int16_t scol) {
    E->cur_line = line;
    E->cur_col = col;
    E->cur_scol = scol;
  }
  static void move(int32_t code) {
    D->cmd_code = code;
    if (code >= 1000) mov_object();
    else movement();
  }
  static std::tuple<int, int, int> cursor() { return {E->cur_line, E->cur_col, E->cur_scol}; }
};

TEST_F(TseMove, TheFreeCursorMovesRightOfTheTextUpToTheWidth) {
  load("abcdefghij\nab\x1f" "i");
  // Right of a line's text only the column moves, up to the width.
  at(1, 2, 2);
  move(267);
  EXPECT_EQ(cursor(), std::make_tuple(1, 2, 3));
  at(1, 2, 10);  // at the right edge of the text's last line: nothing
  move(267);
  EXPECT_EQ(cursor(), std::make_tuple(1, 2, 10));
  // At the right edge of a line with a next one: its start.
  at(0, 10, 10);
  move(267);
  EXPECT_EQ(cursor(), std::make_tuple(1, 0, 0));
  // Left at a line start: the previous line's right edge.
  move(262);
  EXPECT_EQ(cursor(), std::make_tuple(0, 10, 10));
  // Down from a long line to a short one keeps the column; the code
  // column goes to the line end.
  at(0, 7, 7);
  move(258);
  EXPECT_EQ(cursor(), std::make_tuple(1, 2, 7));
  move(268);
  EXPECT_EQ(cursor(), std::make_tuple(0, 7, 7));
  // The object keys without a scanner snap the column back to the code.
  at(1, 2, 7);
  move(1003);
  EXPECT_EQ(cursor(), std::make_tuple(1, 2, 2));
  at(1, 2, 7);
  move(1009);
  EXPECT_EQ(cursor(), std::make_tuple(1, 2, 2));
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseMove, TheTextBoundCursorStaysOnCodes) {
  load("abc\nde\x1f" "i");
  E->block_shown = 1;
  at(0, 3, 3);  // on the soft line end: the next line
  move(267);
  EXPECT_EQ(cursor(), std::make_tuple(1, 0, 0));
  move(262);  // back to the end of the line before
  EXPECT_EQ(cursor(), std::make_tuple(0, 3, 3));
}

TEST_F(TseMove, BackTabGoesToThePreviousStopOrTheLineBefore) {
  load("abcdefghij\nabcdefghij\x1f" "i");
  at(1, 8, 8);
  move(256);
  EXPECT_EQ(cursor(), std::make_tuple(1, 6, 6));
  move(256);
  EXPECT_EQ(cursor(), std::make_tuple(1, 2, 2));
  // No stop left of the cursor: the previous line's last stop below its
  // width (12 lies beyond it).
  move(256);
  EXPECT_EQ(cursor(), std::make_tuple(0, 6, 6));
  // Without stops below the width: the width itself.
  doc_.rulers[0].columns[0].ntabs = 1;
  doc_.rulers[0].columns[0].tabs[0] = 12;
  at(1, 1, 1);
  move(256);
  EXPECT_EQ(cursor(), std::make_tuple(0, 10, 10));
  // On the first line nothing.
  at(0, 1, 1);
  move(256);
  EXPECT_EQ(cursor(), std::make_tuple(0, 1, 1));
}

TEST_F(TseMove, AClickOutsideTheSectionEndsTheInputWithTheButtonThatLeftIt) {
  load("abc\x1f" "i");
  // Without a section of its own the click lies outside it.
  for (auto [value, answer] : {std::pair{27, 50}, std::pair{29, 52}}) {
    D->key_type = 8;
    D->key_val = value;
    at(0, 1, 1);
    move(273);
    EXPECT_EQ(D->cmd_class, 2010);
    EXPECT_EQ(D->cmd_code, 462);
    EXPECT_EQ(D->key_type, 3);
    EXPECT_EQ(D->key_val, answer);
    EXPECT_EQ(cursor(), std::make_tuple(0, 1, 1));
  }
}

TEST_F(TseMove, TheEndsOfTheWindowAndOfTheText) {
  load("one\ntwo two\nthree\nfour\x1f" "i");
  E->rows = 2;
  at(0, 1, 1);
  move(375);
  EXPECT_EQ(cursor(), std::make_tuple(1, 7, 7));
  move(371);
  EXPECT_EQ(cursor(), std::make_tuple(3, 4, 4));
  move(326);
  EXPECT_EQ(cursor(), std::make_tuple(0, 0, 0));
  move(321);
  EXPECT_EQ(cursor(), std::make_tuple(0, 0, 0));
}

TEST_F(TseMove, WordsSentencesAndParagraphs) {
  const struct {
    const char *what;
    int32_t code, from, to;
    uint8_t bound;
  } cases[] = {
      // "Ab cd. Ef 1.5 .x gh" paragraph end "Next par." ...
      {"next word from inside a word", 1000, 1, 3, 0},
      {"its end, text-bound", 1000, 1, 2, 1},
      {"previous word from inside a word", 1006, 4, 3, 0},
      {"previous word from a word start", 1006, 3, 0, 0},
      {"next sentence: a stop between a letter and a blank", 1001, 0, 7, 0},
      {"a stop between digits and one behind a blank do not end", 1001, 7, 20, 0},
      {"previous sentence", 1007, 12, 7, 0},
      {"next paragraph", 1002, 2, 20, 0},
      {"previous paragraph", 1008, 22, 20, 0},
      {"previous paragraph from the first", 1008, 5, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    load("Ab cd. Ef 1.5 .x gh\x1fH\nNext par.\x1f" "i");
    ASSERT_EQ(tse_code(19), TSE_PARA_END);
    E->block_shown = c.bound;
    int16_t l = 0, col = 0, scol = 0;
    ret_pos(c.from, &l, &col, &scol);
    at(l, col, scol);
    move(c.code);
    EXPECT_EQ(tse_pos(E->cur_line, E->cur_col), c.to);
  }
}

}  // namespace
}  // namespace tsetest

namespace {

class TseMoveOps : public tseops::TseOps {};

TEST_F(TseMoveOps, ReceiveMovesByAnObjectFirstAndCopiesAWordASentenceOrAParagraph) {
  ASSERT_EQ(newText(), 0);
  ASSERT_EQ(insert("One two. Three\x1fH\nFour five.\x1f" "i"), 0);
  // rc 26: the previous paragraph, then its line start.
  hoi_pbput16(main_, HOI_RC, 26);
  EXPECT_EQ(receive(2, 1, 0x4001), 0);
  EXPECT_EQ(pb16(HOI_CUR_ROW), 1);
  EXPECT_EQ(pb16(HOI_CUR_COL), 1);
  // rc 20: the next word.
  hoi_pbput16(main_, HOI_RC, 20);
  EXPECT_EQ(receive(1, 2, 0x4001), 0);
  EXPECT_EQ(pb16(HOI_CUR_COL), 5);
  // Copies of the unit at the cursor.
  hoi_pbput16(main_, HOI_RC, 0);
  hoi_pbput16(main_, HOI_CUR_ROW, 1);
  hoi_pbput16(main_, HOI_CUR_COL, 6);
  EXPECT_EQ(copy(0x0801), "two.\x1f" "i");  // a word ends at a white code
  EXPECT_EQ(copy(0x1001), "One two.\x1f" "i");
  EXPECT_EQ(copy(0x2001), "One two. Three\x1fH\n");
}

}  // namespace

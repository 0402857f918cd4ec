// The screen update on a grid of its own: scrolling that keeps the cursor
// line shown, one record per row (sections deeper than twenty rows), rows
// freed at the end blanked, and the overlay glyph at the cursor.
#include "tse_fixture.h"

namespace tsetest {
namespace {

struct Grid : Tse_Screen {
  std::vector<std::string> rows;
  int cur_row = -1, cur_col = -1;
  int puts = 0, scrolls = 0;
  void need(int r) {
    if (static_cast<int>(rows.size()) <= r) rows.resize(static_cast<size_t>(r) + 1, std::string(80, ' '));
  }
  void put(int row, int col, const std::vector<Tse_Cell> &cells) override {
    need(row);
    ++puts;
    for (size_t i = 0; i < cells.size() && col + i < 80; ++i)
      rows[static_cast<size_t>(row)][static_cast<size_t>(col) + i] = static_cast<char>(cells[i].glyph);
  }
  void blank(int r0, int c0, int r1, int c1) override {
    for (int r = r0; r <= r1; ++r) {
      need(r);
      for (int c = c0; c <= c1 && c < 80; ++c) rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = ' ';
    }
  }
  // Rows r0 .. r1 move by count: dir 0 up, 1 down; the rows uncovered are blank.
  bool scroll(int dir, int count, int r0, int c0, int r1, int c1) override {
    need(r1);
    ++scrolls;
    if (dir == 3) {  // right, within the columns
      for (int r = r0; r <= r1; ++r) {
        std::string &t = rows[static_cast<size_t>(r)];
        for (int c = c1; c >= c0 + count; --c) t[static_cast<size_t>(c)] = t[static_cast<size_t>(c - count)];
        for (int c = c0; c < c0 + count; ++c) t[static_cast<size_t>(c)] = ' ';
      }
    } else if (dir == 1) {
      for (int r = r1; r >= r0 + count; --r) rows[static_cast<size_t>(r)] = rows[static_cast<size_t>(r - count)];
      for (int r = r0; r < r0 + count; ++r) rows[static_cast<size_t>(r)] = std::string(80, ' ');
    } else {
      for (int r = r0; r <= r1 - count; ++r) rows[static_cast<size_t>(r)] = rows[static_cast<size_t>(r + count)];
      for (int r = r1 - count + 1; r <= r1; ++r) rows[static_cast<size_t>(r)] = std::string(80, ' ');
    }
    return true;
  }
  void cursor(int row, int col) override {
    cur_row = row;
    cur_col = col;
  }
  std::string text(int r) {
    need(r);
    std::string s = rows[static_cast<size_t>(r)];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

class TseScreen : public TseTest {
 protected:
  void SetUp() override {
    TseTest::SetUp();
    tse_screen = &grid_;
    D->reveal = 0;
  }
  void TearDown() override {
    tse_screen = nullptr;
    TseTest::TearDown();
  }
  // A text of n lines "line 0" ... each ending in a paragraph end.
  void lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\x1fH\n";
    load(s);
  }
  Grid grid_;
};

TEST_F(TseScreen, ACursorOneLineOffTheRowsShownScrollsByOne) {
  E->rows = 3;
  lines(6);
  E->edit_line = -2;
  disp_screen(0xFA);
  EXPECT_EQ(grid_.text(0), "line 0");
  EXPECT_EQ(grid_.text(2), "line 2");
  E->cur_line = 3;  // below the rows shown: it becomes the last text row
  grid_.puts = grid_.scrolls = 0;
  disp_screen(0xFA);
  EXPECT_EQ(E->top_line, 1);
  // The rows that only moved are moved, not drawn: one line is drawn.
  EXPECT_EQ(grid_.scrolls, 1);
  EXPECT_EQ(grid_.puts, 1);
  EXPECT_EQ(grid_.text(0), "line 1");
  EXPECT_EQ(grid_.text(2), "line 3");
  EXPECT_EQ(grid_.cur_row, 2);
  E->cur_line = 0;  // above them: the first text row
  grid_.puts = grid_.scrolls = 0;
  disp_screen(0xFA);
  EXPECT_EQ(grid_.scrolls, 1);
  EXPECT_EQ(grid_.puts, 1);
  EXPECT_EQ(E->top_line, 0);
  EXPECT_EQ(grid_.text(0), "line 0");
  EXPECT_EQ(grid_.text(2), "line 2");
  EXPECT_EQ(grid_.cur_row, 0);
}

TEST_F(TseScreen, ALineInsertedInTheWindowMovesTheLinesBelowIt) {
  E->rows = 4;
  lines(3);
  E->edit_line = -2;
  disp_screen(0x20);
  EXPECT_EQ(grid_.text(1), "line 1");
  // A line inserted in front of line 1: lines 1 and 2 move down a row.
  const std::string t = "new\x1f";
  std::vector<uint32_t> a(t.size(), 0);
  ASSERT_EQ(tse_insert(E->lines[1].start, reinterpret_cast<const uint8_t *>(t.data()), a.data(), 4), 4);
  grid_.puts = grid_.scrolls = 0;
  disp_screen(0x20);
  EXPECT_EQ(grid_.scrolls, 1);
  EXPECT_EQ(grid_.text(0), "line 0");
  EXPECT_EQ(grid_.text(1), "new");
  EXPECT_EQ(grid_.text(2), "line 1");
  EXPECT_EQ(grid_.text(3), "line 2");
  EXPECT_EQ(E->screen_lines[3].first, 3);
  EXPECT_EQ(E->screen_lines[3].second, E->lines[3].start);
}

TEST_F(TseScreen, OneTypedCodeMovesTheRestOfItsLineAndIsDrawnAlone) {
  E->rows = 2;
  load("abcd\x1f" "i");
  E->edit_line = -2;
  disp_screen(0x20);
  const uint8_t x = 'X';
  const uint32_t a = 0;
  ASSERT_EQ(tse_insert(2, &x, &a, 1), 1);
  E->edit_line = 0;
  E->edit_col = 2;
  grid_.puts = grid_.scrolls = 0;
  disp_screen(0xFA);
  EXPECT_EQ(grid_.text(0), "abXcd");
  EXPECT_EQ(grid_.scrolls, 1);
  EXPECT_EQ(grid_.puts, 1);
  EXPECT_EQ(E->edit_line, -1);
  disp_screen(0x20);  // nothing left to draw
  EXPECT_EQ(grid_.puts, 1);
}

TEST_F(TseScreen, EveryRowOfADeepSectionHasItsRecordAndFreedRowsAreBlanked) {
  E->rows = 30;
  lines(28);
  E->edit_line = -2;
  disp_screen(0x20);
  ASSERT_GE(E->screen_lines.size(), 30u);
  EXPECT_EQ(E->screen_lines[25].first, 25);
  EXPECT_EQ(grid_.text(27), "line 27");
  // The last lines removed: their rows are blanked and their records cleared.
  del_text(E->lines[26].start, E->text_len - 3);
  disp_screen(0x20);
  EXPECT_EQ(grid_.text(25), "line 25");
  EXPECT_EQ(grid_.text(27), "");
  EXPECT_EQ(E->screen_lines[27].first, -1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseScreen, TheCursorOverdrawsAHyphenationPointAVariableAndTheSlashMark) {
  E->rows = 2;
  load("abcdef\x1f" "i");
  ASSERT_TRUE(tse_set_att(1, 1, 0x20000));
  ASSERT_TRUE(tse_set_att(3, 1, 0x80000));
  ASSERT_TRUE(tse_set_att(5, 1, 0x01));
  E->edit_line = -2;
  E->cur_col = E->cur_scol = 1;
  disp_screen(0xFA);
  EXPECT_EQ(grid_.text(0), "a-cdef");
  EXPECT_EQ(E->glyph_ch, 'b');
  E->cur_col = E->cur_scol = 3;
  disp_screen(0xFA);  // the old cell comes back, the new one is overdrawn
  EXPECT_EQ(grid_.text(0), "abc%ef");
  E->cur_col = E->cur_scol = 5;
  disp_screen(0xFA);
  EXPECT_EQ(grid_.text(0), "abcde/");
  E->cur_col = E->cur_scol = 0;
  disp_screen(0xFA);  // a plain cell: nothing overdrawn
  EXPECT_EQ(grid_.text(0), "abcdef");
  EXPECT_EQ(E->glyph_ch, 0);
}

}  // namespace
}  // namespace tsetest

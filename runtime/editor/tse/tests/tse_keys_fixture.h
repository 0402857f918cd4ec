// Keys through the key loop's key seam on a text of its own, with a cell
// grid that keeps the reverse display, and a check run before every key.
#pragma once

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "tse_fixture.h"
#include "veq/pm.h"

namespace tsetest {

struct Key {
  int ch, type, value;
};
// Keys of the tables.
inline const Key kRight{0, 3, 1}, kLeft{0, 3, 2}, kDown{0, 8, 2}, kUp{0, 8, 1}, kBack{0, 3, 5},
    kAbort{0, 8, 7}, kCopy{0, 10, 22}, kMove{0, 10, 21}, kDelete{0, 10, 23}, kPaste{0, 10, 27},
    kUndelete{0, 10, 24}, kEndDef{0, 9, 18}, kAttr{0, 9, 6}, kBold{0, 9, 2}, kHyph{0, 10, 31},
    kHyphBlock{0, 9, 16}, kHyphCursor{0, 9, 19}, kHyphAll{0, 9, 20}, kHyphEnd{0, 10, 32},
    kHyphPut{0, 10, 33}, kHyphNext{0, 10, 34}, kHyphPoint{0, 10, 5}, kIndent{0, 10, 2}, kExdent{0, 10, 7},
    kSingle{0, 10, 42}, kDouble{0, 10, 43}, kLdrOff{0, 10, 36};
inline Key ch(char c) { return {static_cast<uint8_t>(c), 0, 0}; }

// A grid of glyphs and reverse marks.
struct Rev_Grid : Tse_Screen {
  static constexpr int kCols = 100;
  std::vector<std::string> rows;
  std::vector<std::vector<bool>> rev;
  void need(int r) {
    if (static_cast<int>(rows.size()) <= r) {
      rows.resize(static_cast<size_t>(r) + 1, std::string(kCols, ' '));
      rev.resize(static_cast<size_t>(r) + 1, std::vector<bool>(kCols, false));
    }
  }
  void put(int row, int col, const std::vector<Tse_Cell> &cells) override {
    need(row);
    for (size_t i = 0; i < cells.size() && col + static_cast<int>(i) < kCols; ++i) {
      rows[static_cast<size_t>(row)][static_cast<size_t>(col) + i] = static_cast<char>(cells[i].glyph);
      // A cell drawn with attribute 0x10 shows reversed, as in the window.
      rev[static_cast<size_t>(row)][static_cast<size_t>(col) + i] = (cells[i].att & 0x10) != 0;
    }
  }
  void blank(int r0, int c0, int r1, int c1) override {
    for (int r = r0; r <= r1; ++r) {
      need(r);
      for (int c = c0; c <= c1 && c < kCols; ++c) {
        rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = ' ';
        rev[static_cast<size_t>(r)][static_cast<size_t>(c)] = false;
      }
    }
  }
  bool scroll(int, int, int, int, int, int) override { return false; }
  void reverse(int kind, int row, int c0, int c1) override {
    need(row);
    for (int c = std::max(c0, 0); c <= c1 && c < kCols; ++c) rev[static_cast<size_t>(row)][static_cast<size_t>(c)] = kind == 1;
  }
  std::set<std::pair<int, int>> reversed() const {
    std::set<std::pair<int, int>> s;
    for (size_t r = 0; r < rev.size(); ++r)
      for (size_t c = 0; c < rev[r].size(); ++c)
        if (rev[r][c]) s.insert({static_cast<int>(r), static_cast<int>(c)});
    return s;
  }
};

class TseRoad : public TseTest {
 protected:
  void SetUp() override {
    TseTest::SetUp();
    self_ = this;
    tse_key_source = scripted;
    tse_screen = &grid_;
  }
  void TearDown() override {
    tse_key_source = nullptr;
    tse_screen = nullptr;
    self_ = nullptr;
    TseTest::TearDown();
  }
  // Loads a stored text into a window of rows rows and puts the cursor at
  // a position; insert mode.
  void text(const std::string &stored, int32_t cursor = 0, int16_t rows = 8) {
    if (E->text_len > 2) {  // a text of its own each time
      TseTest::TearDown();
      TseTest::SetUp();
    }
    load(stored);
    E->rows = rows;
    D->insert = 1;
    D->cmd_mode = 0;
    D->mode_depth = 0;
    E->ww_request = 0;
    E->modified = 0;
    ret_pos(cursor, &E->cur_line, &E->cur_col, &E->cur_scol);
  }
  // Runs the keys through the key loop (the transmit key ends it).
  void keys(const std::vector<Key> &k) {
    keys_ = k;
    next_ = 0;
    fault_.clear();
    edit();
    EXPECT_EQ(fault_, "");
    EXPECT_EQ(tse_check(), "");
  }
  // The cells a block from a to b covers on the grid.
  static std::set<std::pair<int, int>> block_cells(int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    std::set<std::pair<int, int>> s;
    for (int32_t p = a; p <= b; ++p) {
      int16_t l = 0, c = 0, sc = 0;
      ret_pos(p, &l, &c, &sc);
      s.insert({E->header_rows + E->lines[l].row - E->lines[E->top_line].row, sc});
    }
    return s;
  }
  static int32_t cursor() { return tse_pos(E->cur_line, E->cur_col); }

  std::function<void()> before_key;  // run before every key is read
  struct At_End {
    int32_t mode;
    int16_t hyph_line, line, col;
    int32_t range[4];
  } at_end_{};
  Rev_Grid grid_;
  std::vector<Key> keys_;
  size_t next_ = 0;
  std::string fault_;

 private:
  static int scripted(uint8_t *type, uint8_t *value) {
    TseRoad *t = self_;
    if (t->fault_.empty()) t->fault_ = tse_check();
    if (t->before_key) t->before_key();
    if (t->next_ >= t->keys_.size()) {
      // What the keys left, before the transmit key ends the loop.
      t->at_end_ = {D->cmd_mode, E->hyph_line, E->cur_line, E->cur_col,
                    {E->hyph_range[0], E->hyph_range[1], E->hyph_range[2], E->hyph_range[3]}};
      *type = 8;
      *value = 5;
      return 0;
    }
    const Key k = t->keys_[t->next_++];
    *type = static_cast<uint8_t>(k.type);
    *value = static_cast<uint8_t>(k.value);
    return k.ch;
  }
  static inline TseRoad *self_ = nullptr;
};

}  // namespace tsetest

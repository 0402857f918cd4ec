// Tool windows: header lines that never scroll, a body that scrolls over a
// longer document, and the input box.
#include <string>
#include <utility>
#include <vector>

#include "tdb_fixture.h"
#include "veq/slh.h"

namespace {

// Writes "L<n>" for every document line asked for and notes the requests.
struct Doc {
  std::vector<std::pair<int32_t, int32_t>> asked;
};

int drawDoc(int32_t first, int32_t last, int32_t, int32_t, TDB_WIN *w, intptr_t, intptr_t) {
  static_cast<Doc *>(w->user)->asked.emplace_back(first, last);
  for (int32_t l = first; l <= last; ++l) {
    const std::string t = "L" + std::to_string(l);
    tdb_wdispl(w, l, 0, t.c_str(), 0);
  }
  return 0;
}

class TdbWin : public TdbWinTest {
 protected:
  // 2 header lines and 10 rows.
  TDB_WIN *open(Doc &doc) {
    TDB_WIN *w = tdb_wopen("Tool", 1, 2, 2, 10, 40, 2, drawDoc, &doc, 10);
    EXPECT_NE(w, nullptr);
    return w;
  }
  std::vector<std::string> rows(TDB_WIN *w) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < w->rows; ++i) r.push_back(row(w->window, i, 10));
    return r;
  }
};

TEST_F(TdbWin, OpeningDrawsEveryLineAndCountsTheBody) {
  Doc doc;
  TDB_WIN *w = open(doc);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(doc.asked.empty());
  EXPECT_EQ(doc.asked.front(), std::make_pair(0, 9));
  EXPECT_EQ(w->used, 8);
  EXPECT_EQ(w->top, 2);
  EXPECT_EQ(rows(w), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"}));
  tdb_wclose(w);
}

TEST_F(TdbWin, AFarLineBlanksTheBodyAndRedrawsItFromTheLineUp) {
  Doc doc;
  TDB_WIN *w = open(doc);
  ASSERT_NE(w, nullptr);
  // Line 40 lies below the body: writing it shows nothing.
  tdb_wdispl(w, 40, 0, "far", 0);
  EXPECT_EQ(rows(w)[9], "L9");
  doc.asked.clear();
  EXPECT_EQ(tdb_wshow(w, 40, 0), 0);
  EXPECT_EQ(w->top, 40 - 8 + 1);
  ASSERT_EQ(doc.asked.size(), 1u);
  EXPECT_EQ(doc.asked[0], std::make_pair(33, 41));
  EXPECT_EQ(rows(w), (std::vector<std::string>{"L0", "L1", "L33", "L34", "L35", "L36", "L37", "L38", "L39",
                                               "L40"}))
      << "the header lines stay";
  // A header line shows the first body line: back to the top.
  doc.asked.clear();
  tdb_wshow(w, 1, 0);
  EXPECT_EQ(w->top, 2);
  ASSERT_EQ(doc.asked.size(), 1u);
  EXPECT_EQ(doc.asked[0], std::make_pair(2, 10));
  EXPECT_EQ(rows(w)[2], "L2");
  EXPECT_EQ(rows(w)[9], "L9");
  tdb_wclose(w);
}

TEST_F(TdbWin, TheLineBelowTheBodyScrollsOneLine) {
  Doc doc;
  TDB_WIN *w = open(doc);
  ASSERT_NE(w, nullptr);
  doc.asked.clear();
  tdb_wshow(w, 10, 0);
  EXPECT_EQ(w->top, 3);
  ASSERT_EQ(doc.asked.size(), 1u);
  EXPECT_EQ(doc.asked[0], std::make_pair(10, 11));
  const auto r = rows(w);
  EXPECT_EQ(r[0], "L0");
  EXPECT_EQ(r[2], "L3");
  EXPECT_EQ(r[8], "L9");
  EXPECT_EQ(r[9], "L10");
  // And one line up scrolls back by one.
  doc.asked.clear();
  tdb_wshow(w, 2, 0);
  EXPECT_EQ(w->top, 2);
  ASSERT_EQ(doc.asked.size(), 1u);
  EXPECT_EQ(doc.asked[0], std::make_pair(2, 3));
  EXPECT_EQ(rows(w)[2], "L2");
  EXPECT_EQ(rows(w)[9], "L9");
  // Visible lines do not move the body.
  doc.asked.clear();
  tdb_wshow(w, 5, 0);
  EXPECT_TRUE(doc.asked.empty());
  tdb_wclose(w);
}

int drawNothing(int32_t, int32_t, int32_t, int32_t, TDB_WIN *w, intptr_t, intptr_t) {
  ++*static_cast<int *>(w->user);
  return 0;
}

TEST_F(TdbWin, AnEmptyBodyNeverScrolls) {
  int calls = 0;
  TDB_WIN *w = tdb_wopen("Empty", 1, -1, -1, 10, 40, 2, drawNothing, &calls, 10);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(w->used, 0);
  tdb_wshow(w, 40, 0);
  tdb_wshow(w, 0, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(w->top, 2);
  tdb_wclose(w);
}

TEST_F(TdbWin, ABlankedRectangleFollowsTheBody) {
  Doc doc;
  TDB_WIN *w = open(doc);
  ASSERT_NE(w, nullptr);
  tdb_wshow(w, 10, 0);  // top 3
  tdb_wblcl(w, 4, 0, 5, 5);
  const auto r = rows(w);
  EXPECT_EQ(r[2], "L3");
  EXPECT_EQ(r[3], "");
  EXPECT_EQ(r[4], "");
  EXPECT_EQ(r[5], "L6");
  tdb_wblcl(w, 0, 0, 0, 5);
  EXPECT_EQ(row(w->window, 0, 10), "") << "header lines are blanked where they stand";
  tdb_wclose(w);
}

class TdbInput : public TdbWinTest {
 protected:
  // Type-ahead in the key buffer. A debugger read sets aside type-ahead
  // that starts with a character, so every script starts with a key
  // (3, 1: cursor right, which the field takes itself).
  static void type(const std::string &text) { vth_keybuf(text.c_str(), 0, 0); }
  static void key(int t, int v) { vth_keybuf(nullptr, t, v); }
  void SetUp() override {
    TdbWinTest::SetUp();
    slh_switch(SLH_OFF, 2);  // overwrite mode
  }
};

TEST_F(TdbInput, AcceptedTextReplacesTheInitialOne) {
  char text[128] = "old.log";
  key(3, 9);  // to the start
  type("new");
  key(8, 5);
  EXPECT_EQ(tdb_input(nullptr, "Output file: ", text), 0);
  EXPECT_STREQ(text, "new.log");
}

TEST_F(TdbInput, EndingKeys) {
  const struct {
    std::vector<std::pair<int, int>> keys;
    int rc;
    const char *text;
  } cases[] = {
      {{{8, 15}}, 3, "keep.log"},       // cancel
      {{{3, 24}}, 3, "keep.log"},       // cancel
      {{{13, 1}}, 3, "keep.log"},       // another key type
      {{{8, 26}}, 0, "zzep.log"},       // accept
      {{{8, 3}}, 0, "zzep.log"},        // accept
      {{{8, 17}}, 0, "zzep.log"},       // accept
      {{{8, 7}, {8, 5}}, 0, "keep.log"},  // reset, then accept
      {{{8, 9}, {8, 15}}, 3, "keep.log"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keys[0].first << "/" << c.keys[0].second);
    char text[128] = "keep.log";
    key(3, 9);
    type("zz");
    for (auto [t, v] : c.keys) key(t, v);
    EXPECT_EQ(tdb_input("Box", "File: ", text), c.rc);
    EXPECT_STREQ(text, c.text);
    vth_kbclr();
  }
}

TEST_F(TdbInput, NoMoreThan99CharactersAreTaken) {
  char text[128] = "";
  key(3, 9);
  type(std::string(120, 'x'));
  key(8, 5);
  EXPECT_EQ(tdb_input(nullptr, "File: ", text), 0);
  EXPECT_EQ(std::string(text), std::string(99, 'x'));
  // An initial text of 99 characters is shown whole and given back.
  std::string initial(99, 'a');
  initial[98] = 'z';
  char text2[128] = {};
  std::copy(initial.begin(), initial.end(), text2);
  key(8, 5);
  EXPECT_EQ(tdb_input(nullptr, "File: ", text2), 0);
  EXPECT_EQ(std::string(text2), initial);
}

TEST_F(TdbInput, NoOperatorCancels) {
  char text[128] = "keep";
  EXPECT_EQ(tdb_input(nullptr, "File: ", text), 3);
  EXPECT_STREQ(text, "keep");
}

}  // namespace

// Position updates: runs and remembered positions after insertions and
// deletions, the paragraph end put back in front of a centred line, and a
// block's ends adjusted so that no text variable is cut.
#include "tse_fixture.h"

namespace tsetest {
namespace {

int32_t insert(int32_t pos, const std::string &t) {
  std::vector<uint32_t> a(t.size(), 0);
  return tse_insert(pos, reinterpret_cast<const uint8_t *>(t.data()), a.data(), static_cast<int32_t>(t.size()));
}

// The reference runs as "start-end:flags" in order.
std::string refs() {
  std::string s;
  for (const Element *e = E->ref.sent.next; e != &E->ref.sent; e = e->next)
    s += std::to_string(e->start) + "-" + std::to_string(e->end) + ":" + std::to_string(e->ref_flags) + " ";
  return s;
}

TEST_F(TseTest, CodesInsertedAtAVariablesFirstCodeGoInFrontOfIt) {
  load("ab\x1f" "1N\x1f=cd\x1f" "i");
  EXPECT_EQ(refs(), "0-1:0 2-4:98 5-8:0 ");
  ASSERT_EQ(insert(2, "xy"), 2);
  EXPECT_EQ(refs(), "0-3:0 4-6:98 7-10:0 ");
  EXPECT_EQ(tse_check(), "");
  // At the very start of the text a plain run of their own is made.
  TearDown();
  SetUp();
  load("\x1f" "1N\x1f=cd\x1f" "i");
  ASSERT_EQ(insert(0, "z"), 1);
  EXPECT_EQ(refs(), "0-0:0 1-3:98 4-7:0 ");
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, RememberedPositionsMoveWithInsertionsAndDeletions) {
  load("abcdefghij\x1f" "i");
  E->offs[1].pos[0] = 3;
  E->offs[1].pos[1] = 9;
  E->offs[2].pos[0] = 1;
  ASSERT_EQ(insert(2, "XY"), 2);
  EXPECT_EQ(E->offs[1].pos[0], 5);  // behind the insertion
  EXPECT_EQ(E->offs[1].pos[1], 11);
  EXPECT_EQ(E->offs[2].pos[0], 1);  // in front of it
  EXPECT_EQ(E->offs[2].pos[1], -1);  // not set stays so
  del_text(4, 7);                    // "YcDe" with the mark at 5 inside
  EXPECT_EQ(E->offs[1].pos[0], 4);   // inside: to the deletion's start
  EXPECT_EQ(E->offs[1].pos[1], 7);   // behind: back by the count
  EXPECT_EQ(E->offs[2].pos[0], 1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, DeletingTheParagraphEndBeforeACentredLinePutsOneBack) {
  load("ab\x1fH\n\x1f" "2cd\x1fH\n");
  EXPECT_EQ(codes(), std::string("ab\x1f\x04" "cd\x1f\n\x15"));
  del_text(2, 2);
  EXPECT_EQ(codes(), std::string("ab\x1f\x04" "cd\x1f\n\x15"));
  EXPECT_EQ(E->nlines, 4);
  EXPECT_EQ(tse_check(), "");
  // Before a plain line the two paragraphs join.
  TearDown();
  SetUp();
  load("ab\x1fH\ncd\x1fH\n");
  del_text(2, 2);
  EXPECT_EQ(codes(), std::string("abcd\x1f\n\x15"));
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, IndentRunsFollowDeletedMarksAndParagraphEnds) {
  // An indented paragraph and a plain one: the plain one joins the indent
  // when the paragraph end between them goes.
  load("\x1f" "3004Sav\x1fH\nplain\x1f" "i");
  ASSERT_EQ(get_element(E->ind, 0)->ind_kind, 1);
  ASSERT_EQ(get_element(E->ind, 5)->ind_kind, 0);
  del_text(4, 4);
  const Element *r = get_element(E->ind, 0);
  EXPECT_EQ(r->ind_kind, 1);
  EXPECT_EQ(r->level, 4);
  // The last line end and the closing code stay plain, as a stored text
  // reads them.
  EXPECT_EQ(r->end, E->text_len - 3);
  EXPECT_EQ(get_element(E->ind, E->text_len - 1)->ind_kind, 0);
  EXPECT_EQ(tse_check(), "");
  // Deleting the indent mark removes the indent.
  del_text(0, 0);
  EXPECT_EQ(get_element(E->ind, 0)->ind_kind, 0);
  EXPECT_EQ(get_element(E->ind, 0)->level, 0);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, ADeletedReferenceLowersItsCountAndThePlainRunsJoin) {
  load("ab\x1f" "1N\x1f=cd\x1f" "i");
  Element *d = find_dcl("N");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->refs, 1);
  del_text(2, 4);
  EXPECT_EQ(d->refs, 0);
  EXPECT_EQ(refs(), "0-5:0 ");
  EXPECT_EQ(tse_check(), "");
}

// The indent runs as "start-end:kind/level/para_end" in order.
std::string indents() {
  std::string s;
  for (const Element *e = E->ind.sent.next; e != &E->ind.sent; e = e->next)
    s += std::to_string(e->start) + "-" + std::to_string(e->end) + ":" + std::to_string(e->ind_kind) + "/" +
         std::to_string(e->level) + "/" + std::to_string(e->para_end) + " ";
  return s;
}

TEST_F(TseTest, DeletionsKeepOrJoinIndentsByTheLinesAroundThem) {
  struct Case {
    const char *name;
    const char *stored;
    int32_t first, last;
    std::string codes_after;
    const char *indents_after;
  };
  const std::string ind = "\x1a";
  const Case cases[] = {
      // The paragraph end in front of an indented paragraph is put back.
      {"end before a mark", "\x1f" "3004ab\x1fH\n\x1f" "3004cd\x1fH\n", 2, 3,
       ind + "a\x1f" + ind + "cd\x1f\n\x15", "0-2:1/4/1 3-6:1/4/1 7-8:0/0/0 "},
      // With the mark deleted too, the second paragraph joins the first's
      // indent.
      {"end and mark", "\x1f" "3004ab\x1fH\n\x1f" "3004cd\x1fH\n", 2, 4,
       ind + "acd\x1f\n\x15", "0-4:1/4/1 5-6:0/0/0 "},
      // A hard line end at the join becomes the paragraph end.
      {"hard end at the join", "ab\x1f" "5\nxy\x1fH\n\x1f" "2cd\x1fH\n", 3, 5,
       "ab\x1f\x04" "cd\x1f\n\x15", "0-8:0/0/0 "},
      // The stretch in front of a mark keeps a paragraph of its own.
      {"before a mark's stretch", "ab\x1fH\nxy\x1f" "3002cd\x1fH\n", 1, 3,
       "a\x1f" "y" + ind + "cd\x1f\n\x15", "0-1:0/0/1 2-2:2/0/0 3-6:1/2/1 7-8:0/0/0 "},
      // Plain paragraphs join.
      {"plain", "ab\x1fH\ncd\x1fH\n", 1, 2, "acd\x1f\n\x15", "0-5:0/0/0 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    load(c.stored);
    del_text(c.first, c.last);
    EXPECT_EQ(codes(), c.codes_after);
    EXPECT_EQ(indents(), c.indents_after);
    EXPECT_EQ(E->offs[3].pos[0], -1);
    EXPECT_EQ(tse_check(), "");
    // What is written reads back the same.
    const std::string w = whole();
    TearDown();
    SetUp();
    load(w);
    EXPECT_EQ(codes(), c.codes_after);
  }
}

// A text of three pages (0-9, 10-19, 20 to the end); the second and third
// pages use a second layout pair.
class TsePages : public TseTest {
 protected:
  void SetUp() override {
    TseTest::SetUp();
    load("0123456789ABCDEFGHIJklmnopqrst\x1f" "i");
    ASSERT_EQ(init_page_ruler(), 0);
    p0_ = E->pr.sent.next;
    p1_ = pr_malloc(0, -1);
    ASSERT_NE(p1_, nullptr);
    el_link(&E->pr.sent, p1_, p1_);
    Element *first = E->pb.sent.next;
    first->end = 9;
    Element *two = pb_malloc(10, 19, 2, 4, nullptr), *three = pb_malloc(20, E->text_len - 1, 3, 4, nullptr);
    ASSERT_TRUE(two != nullptr && three != nullptr);
    el_link(first, two, two);
    el_link(two, three, three);
    chg_pgrl(two, p1_);
    chg_pgrl(three, p1_);
    ASSERT_EQ(D->layout.use_count, 5);
    ASSERT_EQ(tse_check(), "");
  }
  // The page runs as "start-end:page" with the pair (0 or 1).
  std::string pages() const {
    std::string s;
    for (const Element *e = E->pb.sent.next; e != &E->pb.sent; e = e->next)
      s += std::to_string(e->start) + "-" + std::to_string(e->end) + ":" + std::to_string(e->page_no) +
           (e->layouts == p0_ ? "a " : e->layouts == p1_ ? "b " : "? ");
    return s;
  }
  Element *p0_ = nullptr, *p1_ = nullptr;
};

TEST_F(TsePages, DeletingAcrossPagesRenumbersTheFollowingOnes) {
  struct Case {
    int32_t first, last;
    const char *pages_after;
    int32_t use_count;
  };
  const Case cases[] = {
      {2, 4, "0-6:1a 7-16:2b 17-28:3b ", 5},      // inside one page: nothing renumbered
      {10, 19, "0-9:1a 10-21:2a ", 4},            // a whole page: the layouts in front handed on
      {5, 14, "0-9:1a 10-21:2a ", 4},             // into the second page: joined with the first
      {5, 25, "0-10:1a ", 3},                     // into the third: the last two pages go
      {5, 19, "0-16:1a ", 3},                     // to the second page's end: the third takes the front
      {0, 9, "0-9:1a 10-21:2a ", 4},              // the first page whole: the second becomes page 1
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    TearDown();
    SetUp();
    del_text(c.first, c.last);
    EXPECT_EQ(pages(), c.pages_after);
    EXPECT_EQ(D->layout.use_count, c.use_count);
    EXPECT_EQ(tse_check(), "");
  }
}

TEST_F(TseTest, ADeletedExpandedValueTurnsBackIntoItsReference) {
  const std::string stored = "ab\x1fM\x1f" "1N\x1f=xyz\x1f" "1N\x1f=\x1fQcd\x1f" "i";
  load(stored);
  ASSERT_EQ(refs(), "0-1:0 2-4:97 5-8:0 ");
  Element *d = find_dcl("N");
  ASSERT_NE(d, nullptr);
  // The name written behind the begin marker and again in front of the end
  // marker is one use of the declaration.
  ASSERT_EQ(d->refs, 1);
  const int32_t uses = d->refs;
  del_text(2, 4);
  EXPECT_EQ(codes(), std::string("ab\x0bN\x0c" "cd\n\x15"));
  EXPECT_EQ(refs(), "0-1:0 2-4:98 5-8:0 ");
  EXPECT_EQ(d->refs, uses);
  EXPECT_EQ(getatt(3) & 0x100000, 0x100000u);
  EXPECT_EQ(tse_check(), "");
  // In the readable mode the value simply goes.
  TearDown();
  SetUp();
  load(stored);
  D->ascii_mode = 1;
  del_text(2, 4);
  EXPECT_EQ(codes(), std::string("abcd\n\x15"));
  EXPECT_EQ(find_dcl("N")->refs, uses - 1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, AReferencePutBackAtAnIndentedJoinStaysInItsParagraph) {
  // An indented paragraph, one that begins with an expanded value, a
  // centred line. Deleting from "b" through the value and the paragraph end
  // in front of the centred line joins the first two paragraphs; the value
  // comes back as its reference at the join, inside the indented paragraph,
  // and the paragraph end in front of the centred line is put back.
  load("\x1f" "3002ab\x1fH\n\x1fM\x1f" "1N\x1f=val\x1f" "1N\x1f=\x1fQ z\x1fH\n\x1f" "2C\x1fH\nend\x1f" "i");
  ASSERT_EQ(codes(0, 11), std::string("\x1a" "ab\x1fval z\x1f\x04" "C"));
  del_text(2, 9);
  EXPECT_EQ(codes(0, 9), std::string("\x1a" "a\x0bN\x0c\x1f\x04" "C\x1f" "e"));
  ASSERT_EQ(tse_check(), "");
  const Element *r = get_element(E->ind, 0);
  EXPECT_EQ(r->ind_kind, 1);
  EXPECT_EQ(r->end, 5);  // through the paragraph end put back
  // Written, the indent's end follows its paragraph end, not the codes in
  // front of the reference; read back, the same bytes.
  const std::string once = whole();
  EXPECT_GT(once.find("\x1fJ002"), once.find("\x1fH")) << once;
  TearDown();
  SetUp();
  load(once);
  EXPECT_EQ(whole(), once);
}

TEST_F(TseTest, EveryFormOfAVariableIsOneUseOfItsDeclaration) {
  const struct {
    const char *stored;
    int32_t uses;
  } cases[] = {
      {"a\x1f" "1N\x1f=b\x1f" "i", 1},                                            // reference without markers
      {"a\x1fM\x1f" "1N\x1f=v\x1f" "1N\x1f=\x1fQb\x1f" "i", 1},                     // expanded value
      {"a\x1fT\x1f" "1N\x1f=\x1f" "1N\x1f=\x1f" "1N\x1f=\x1fUb\x1f" "i", 1},          // reference with markers
      {"a\x1fM\x1f" "1N\x1f=v\nw\x1f" "1N\x1f=\x1fQb\x1f" "i", 1},                  // value over two lines
      {"\x1f" "1N\x1f= \x1fM\x1f" "1N\x1f=v\x1f" "1N\x1f=\x1fQ\x1f" "i", 2},        // two variables
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    TearDown();
    SetUp();
    load(c.stored);
    const Element *d = find_dcl("N");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->refs, c.uses);
    // Deleting the whole text gives every use back.
    D->ascii_mode = 1;
    del_text(0, E->text_len - 3);
    EXPECT_EQ(d->refs, 0);
    EXPECT_EQ(tse_check(), "");
  }
}

TEST_F(TseTest, AnyDeletionLeavesAConsistentModelThatWritesStably) {
  // Indented, centred and plain paragraphs, a hard line end, fill cells,
  // attributes, a reference and an expanded value.
  const std::string stored =
      "\x1f" "2Head\x1fH\nab\x1f" "5\ncd \x1e ef\x1d gh\x1fH\n\x1f" "3004ind\x1f" "9x\x1fH\n"
      "xy\x1f" "3002mark\x1fH\nv \x1f" "1Name\x1f= w \x1fM\x1f" "1N\x1f=val\x1f" "1N\x1f=\x1fQ z\x1fS003\x1fH\n"
      "\x1f" "2Centre\x1fH\nlast\x1f" "i";
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string steps;
    TearDown();
    SetUp();
    load(stored);
    for (int k = 0; k < 3 && E->text_len > 3; ++k) {
      const int32_t a = static_cast<int32_t>(next(static_cast<uint32_t>(E->text_len - 2)));
      const int32_t b = a + static_cast<int32_t>(next(12));
      steps += " " + std::to_string(a) + ".." + std::to_string(b);
      del_text(a, b);
      ASSERT_EQ(tse_check(), "") << "round " << round << steps;
      ASSERT_EQ(E->offs[3].pos[0], -1);
    }
    const std::string once = whole();
    TearDown();
    SetUp();
    load(once);
    EXPECT_EQ(whole(), once) << "round " << round << steps;
  }
}

TEST_F(TseTest, BlockEndsAreAdjustedByKind) {
  // a b [11 N 12: a variable, protected] c d 31 e f 10 21
  load("ab\x1e" "7\x1f" "1N\x1f=\x1d" "7cd\x1fH\nef\x1f" "i");
  ASSERT_EQ(codes(), std::string("ab\x0bN\x0c" "cd\x1f" "ef\n\x15"));
  ASSERT_EQ(getatt(3), 0x100000u);
  struct Case {
    int kind;
    int32_t first, last;
    int result;
    int32_t first_out, last_out;
    const char *message;
  };
  const Case cases[] = {
      {0, -3, 50, 0, 0, 9, ""},      // clamped to the text
      {0, 5, 3, 0, 5, 3, ""},        // empty: go on
      {1, 5, 3, 1, 5, 3, ""},        // empty: nothing to do
      {1, 1, 5, 0, 1, 5, ""},
      {2, 0, 50, 0, 0, 9, ""},
      {4, 3, 6, 2, 2, 6, "ts113"},   // starts on the variable: to its first code
      {4, 5, 6, 0, 5, 6, ""},
      {5, 3, 6, 2, 3, 6, "ts113"},   // cuts the variable at its front
      {6, 3, 6, 2, 3, 6, "ts114"},
      {5, 0, 3, 2, 0, 3, "ts114"},   // cuts it at its back
      {6, 0, 3, 2, 0, 3, "ts113"},
      {5, 2, 4, 0, 2, 4, ""},        // the whole variable
      {6, 0, 4, 0, 0, 4, ""},
      {7, 3, 3, 0, 2, 4, ""},        // widened to the whole variable
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
    tse_messages.clear();
    int32_t f = c.first, l = c.last;
    EXPECT_EQ(adj_txt_block(&f, &l, c.kind), c.result);
    EXPECT_EQ(f, c.first_out);
    EXPECT_EQ(l, c.last_out);
    EXPECT_EQ(tse_messages.empty() ? "" : tse_messages.back(), std::string(c.message));
  }
}

}  // namespace
}  // namespace tsetest

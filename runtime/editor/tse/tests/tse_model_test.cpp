// The document model: the empty text, the gap buffer, growth of the shared
// buffer and line table, lines and runs kept consistent by insertions and
// deletions, element pools and their failures.
#include "tse_fixture.h"
#include "veq/slh.h"

namespace tsetest {
namespace {

TEST_F(TseTest, ANewTextIsALineEndAndTheClosingCode) {
  EXPECT_EQ(E->text_len, 2);
  EXPECT_EQ(E->nlines, 2);
  EXPECT_EQ(codes(), std::string("\x0a\x15"));
  EXPECT_EQ(E->lines[0].start, 0);
  EXPECT_EQ(E->lines[1].start, 1);
  EXPECT_EQ(E->lines[2].start, 2);
  EXPECT_EQ(E->lines[3].start, -1);
  EXPECT_EQ(E->lines[1].flags, 0x100);
  EXPECT_EQ(E->gap_start, 2);
  EXPECT_EQ(E->gap_end, E->buf_size - 1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, TheGapMovesAndNeverPassesTheLastCode) {
  const std::string t = "ab\ncd";
  std::vector<uint32_t> a(t.size(), 0);
  ASSERT_EQ(tse_insert(0, reinterpret_cast<const uint8_t *>(t.data()), a.data(), 5), 5);
  ASSERT_EQ(tse_check(), "");
  setgap(0, 1);
  EXPECT_EQ(E->gap_start, 1);
  EXPECT_EQ(codes(), std::string("ab\ncd\n\x15"));
  setgap(1, 999);
  EXPECT_EQ(E->gap_start, E->text_len - 1);
  EXPECT_EQ(codes(), std::string("ab\ncd\n\x15"));
  EXPECT_EQ(tse_check(), "");
  int16_t l = 9, c = 9;
  ret_line(4, &l, &c);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(c, 1);
  ret_line(-5, &l, &c);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(c, 0);
  E->cur_line = 1;
  E->cur_col = 2;
  ret_line(E->text_len, &l, &c);  // behind the text: the cursor
  EXPECT_EQ(l, 1);
  EXPECT_EQ(c, 2);
}

TEST_F(TseTest, TheBufferGrowsInStepsUpTo61440ThenRefuses) {
  while (tse_bufsize() < 57344) ASSERT_EQ(remem_edbuf(), 0);
  EXPECT_EQ(tse_bufsize(), 57344);
  ASSERT_EQ(remem_edbuf(), 0);
  EXPECT_EQ(tse_bufsize(), 61440);
  EXPECT_EQ(E->buf_limit, 61440 - 256);
  EXPECT_EQ(remem_edbuf(), 1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, TheLineTableGrowsBy40To2560AndRoomEndsAtLine2551) {
  int16_t sizes = 0;
  while (remem_lintab() == 0) {
    ++sizes;
    ASSERT_EQ(tse_linsize() % 40, 0);
  }
  EXPECT_EQ(tse_linsize(), 2560);
  EXPECT_EQ(sizes, 63);
  E->nlines = 2550;
  EXPECT_EQ(enough_space(), 1);
  E->nlines = 2551;
  EXPECT_EQ(enough_space(), 0);
  E->nlines = 2;
}

TEST_F(TseTest, LinesOfInsertedTextAreEnteredAndRemovedAgain) {
  const std::string t = "one\x11two\x1fthree";
  std::vector<uint32_t> a(t.size(), 0);
  ASSERT_EQ(tse_insert(0, reinterpret_cast<const uint8_t *>(t.data()), a.data(),
                       static_cast<int32_t>(t.size())),
            static_cast<int32_t>(t.size()));
  ASSERT_EQ(tse_check(), "");
  EXPECT_EQ(E->nlines, 4);
  EXPECT_EQ(E->lines[1].start, 4);
  EXPECT_EQ(E->lines[2].start, 8);
  del_text(2, 5);  // "e", the hard line end, "tw"
  ASSERT_EQ(tse_check(), "");
  EXPECT_EQ(codes(), std::string("ono\x1fthree\n\x15"));
  EXPECT_EQ(E->nlines, 3);
}

TEST_F(TseTest, ALineInsertedBeforeTheLaidOutRangeMarksItDirty) {
  E->clean_first = 2;
  E->clean_last = 3;
  const std::string t = "a\nb\nc\n";
  std::vector<uint32_t> a(t.size(), 0);
  tse_insert(0, reinterpret_cast<const uint8_t *>(t.data()), a.data(), 6);
  EXPECT_EQ(E->dirty_before, 1);
  E->dirty_after = 0;
  E->clean_first = 0;
  E->clean_last = 0;
  tse_insert(E->text_len - 2, reinterpret_cast<const uint8_t *>("x\n"), a.data(), 2);
  EXPECT_EQ(E->dirty_after, 1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, GetElementOutsideEveryRunGivesTheFirstAndKeepsTheCursor) {
  ASSERT_TRUE(tse_set_att(1, 1, 4));  // runs 0, 1, 2 ...
  Element *cur = get_element(E->att, 1);
  EXPECT_EQ(cur->att, 4u);
  EXPECT_EQ(get_element(E->att, -3), E->att.sent.next);
  EXPECT_EQ(E->att.cur, cur);
  EXPECT_EQ(get_element(E->att, 5000), E->att.sent.prev);  // behind: the last run
  EXPECT_EQ(E->att.cur, cur);
}

bool fail_always() { return true; }

TEST_F(TseTest, AFailedRefillLocksInputAndRefillsNothingUntilUnlocked) {
  El_Pool &p = tse_pool(FR_ATT);
  std::vector<Element *> taken;
  while (p.avail > p.low) taken.push_back(el_malloc(FR_ATT));
  tse_alloc_fails = fail_always;
  Element *e = el_malloc(FR_ATT);
  ASSERT_NE(e, nullptr);  // from what the pool still held
  taken.push_back(e);
  ASSERT_FALSE(tse_messages.empty());
  EXPECT_EQ(tse_messages.back(), "ts116");
  EXPECT_NE(E->inp_mode & 2, 0);
  tse_alloc_fails = nullptr;
  const int32_t before = p.avail;
  taken.push_back(el_malloc(FR_ATT));
  EXPECT_EQ(p.avail, before - 1);  // locked: no refill
  E->inp_mode &= static_cast<uint8_t>(~2);
  taken.push_back(el_malloc(FR_ATT));
  EXPECT_EQ(p.avail, p.chunk - 1);
  for (Element *x : taken) el_free(FR_ATT, x, x);
}

TEST_F(TseTest, AnEmptyPoolThatCannotRefillAnswersNone) {
  El_Pool &p = tse_pool(FR_PB);
  std::vector<Element *> taken;
  tse_alloc_fails = fail_always;
  while (p.avail > 0) taken.push_back(el_malloc(FR_PB));
  EXPECT_EQ(el_malloc(FR_PB), nullptr);
  EXPECT_EQ(tse_messages.back(), "ts117");
  tse_alloc_fails = nullptr;
  for (Element *e : taken) el_free(FR_PB, e, e);
}

TEST_F(TseTest, TheSwitchRestoresDAndEOnEveryPath) {
  Doc_Descr other;
  Edit_Env *env = E;
  try {
    Tse_Switch s(&other, nullptr);
    EXPECT_EQ(D, &other);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(D, &doc_);
  EXPECT_EQ(E, env);
}

}  // namespace
}  // namespace tsetest

namespace tsetest {
namespace {

TEST_F(TseTest, DelcharRemovesCodesAtALineAndColumnButNeverTheLastTwo) {
  load("ab\x1e cd\x1d ef\x1fH\nxyz\x1f" "i");
  ASSERT_EQ(codes(), std::string("abcdef\x1fxyz\n\x15"));
  E->offs[2].pos[0] = 4;
  _delchar(2, 0, 1);  // "bc"
  EXPECT_EQ(codes(), std::string("adef\x1fxyz\n\x15"));
  EXPECT_EQ(E->lines[1].start, 5);
  EXPECT_EQ(E->offs[2].pos[0], 2);
  EXPECT_EQ(getatt(1) & 0x04, 0x04u);  // "d" stays bold, "e" not
  EXPECT_EQ(getatt(2) & 0x04, 0u);
  EXPECT_EQ(tse_check(), "");
  EXPECT_EQ(whole(), "a\x1e d\x1d ef\x1fH\nxyz\x1f" "i");
  // Up to the line end in front of the closing code: nothing.
  _delchar(2, 1, 2);
  EXPECT_EQ(codes(), std::string("adef\x1fxyz\n\x15"));
  _delchar(1, 1, 2);
  EXPECT_EQ(codes(), std::string("adef\x1fxy\n\x15"));
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseTest, StatusIndicatorsFollowTheTypingTogglesByTheBitsAsked) {
  auto on = [](int i) { return slh_switch(SLH_QUERY, i); };
  for (int i : {2, 4, 5, 6, 7}) slh_switch(SLH_OFF, i);
  D->att_toggles = 0x04 | 0x20 | 0x40;  // bold, underline, superscript
  D->insert = 1;
  statline(32);  // after each command: no indicator changes
  for (int i : {2, 4, 5, 6, 7}) EXPECT_EQ(on(i), 0) << i;
  statline(1);
  EXPECT_EQ(on(5), 1);
  EXPECT_EQ(on(4), 0);
  statline(47);
  EXPECT_EQ(on(2), 1);
  EXPECT_EQ(on(4), 1);
  EXPECT_EQ(on(6), 1);
  EXPECT_EQ(on(7), 0);
  // Subscript wins over superscript; insert off turns indicator 2 off.
  D->att_toggles = 0x80 | 0x40;
  D->insert = 0;
  statline(47);
  EXPECT_EQ(on(6), 0);
  EXPECT_EQ(on(7), 1);
  EXPECT_EQ(on(5), 0);
  EXPECT_EQ(on(4), 0);
  EXPECT_EQ(on(2), 0);
  for (int i : {2, 4, 5, 6, 7}) slh_switch(SLH_OFF, i);
}

}  // namespace
}  // namespace tsetest

// Circular lists, counted lists, queues and stacks.
#include <vector>

#include <gtest/gtest.h>

#include "../com_pkg.h"
#include "veq/bind.h"
#include "veq/lst.h"

namespace {

struct Rec {
  COM_LINK link;
  char name;
};

// Names in walk order, checking the backward links on the way.
std::string walk(COM_LINK *head) {
  std::string s;
  for (COM_LINK *p = head->next; p != head; p = p->next) {
    EXPECT_EQ(p->next->prev, p);
    EXPECT_EQ(p->prev->next, p);
    s += reinterpret_cast<Rec *>(p)->name;
  }
  return s;
}

TEST(ComLink, LinkUnlinkRelink) {
  COM_LINK head;
  Rec a{{}, 'A'}, b{{}, 'B'}, d{{}, 'D'};
  EXPECT_EQ(com_ilink(&head), &head);
  EXPECT_EQ(walk(&head), "");
  EXPECT_EQ(com_link(&head, &a.link), &head);
  com_link(&head, &b.link);
  EXPECT_EQ(walk(&head), "BA");
  com_relink(&a.link, &d.link);
  EXPECT_EQ(walk(&head), "BD");
  EXPECT_EQ(com_unlink(&d.link), &b.link);
  EXPECT_EQ(walk(&head), "B");
  EXPECT_EQ(com_unlink(&b.link), &head);
  EXPECT_EQ(head.next, &head);
  EXPECT_EQ(head.prev, &head);
}

// The lst, que and stk packages use the library's own context.
class Lists : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
};

std::vector<LST_VALUE> values(LST *l) {
  std::vector<LST_VALUE> v;
  if (lst_size(l) == 0) return v;
  v.push_back(lst_first(l));
  while (true) {
    LST_VALUE x = lst_offset(l, 1);
    if (x == 0) break;
    v.push_back(x);
  }
  return v;
}

TEST_F(Lists, FollowAndPrecedeInsertAroundTheCurrentNode) {
  LST *l = lst_new();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(lst_size(l), 0);
  EXPECT_EQ(lst_follow(l, 10), 1);
  EXPECT_EQ(lst_follow(l, 30), 2);
  EXPECT_EQ(lst_precede(l, 20), 3);  // before 30, becomes current
  EXPECT_EQ(lst_offset(l, 0), 20);
  lst_first(l);
  EXPECT_EQ(lst_precede(l, 5), 4) << "before the first: the new first";
  EXPECT_EQ(lst_first(l), 5);
  EXPECT_EQ(lst_last(l), 30);
  lst_follow(l, 40);
  EXPECT_EQ(lst_last(l), 40) << "after the last: the new last";
  EXPECT_EQ(values(l), (std::vector<LST_VALUE>{5, 10, 20, 30, 40}));
  lst_delete(l);
}

TEST_F(Lists, OffsetOffTheEndKeepsTheCurrentNode) {
  LST *l = lst_new();
  for (LST_VALUE v : {1, 2, 3, 4}) lst_follow(l, v);
  EXPECT_EQ(lst_offset(l, 1), 0) << "on the last node";
  EXPECT_EQ(lst_offset(l, 0), 4);
  EXPECT_EQ(lst_offset(l, -3), 1);
  EXPECT_EQ(lst_offset(l, -1), 0);
  EXPECT_EQ(lst_offset(l, 2), 3);
  EXPECT_EQ(lst_offset(l, 5), 0);
  EXPECT_EQ(lst_offset(l, 0), 3);
  lst_delete(l);
}

TEST_F(Lists, RemoveMakesTheSuccessorOrPredecessorCurrent) {
  LST *l = lst_new();
  for (LST_VALUE v : {1, 2, 3}) lst_follow(l, v);
  lst_first(l);
  lst_offset(l, 1);
  EXPECT_EQ(lst_remove(l), 2);
  EXPECT_EQ(lst_offset(l, 0), 3) << "the successor";
  EXPECT_EQ(lst_remove(l), 3);
  EXPECT_EQ(lst_offset(l, 0), 1) << "the predecessor, now last";
  EXPECT_EQ(lst_last(l), 1);
  EXPECT_EQ(lst_remove(l), 1);
  EXPECT_EQ(lst_size(l), 0);
  EXPECT_EQ(lst_remove(l), 0);
  EXPECT_EQ(lst_first(l), 0);
  EXPECT_EQ(lst_last(l), 0);
  EXPECT_EQ(lst_follow(l, 9), 1) << "an emptied list takes new nodes";
  EXPECT_EQ(values(l), (std::vector<LST_VALUE>{9}));
  lst_delete(l);
}

TEST_F(Lists, NullHandlesAnswerZero) {
  EXPECT_EQ(lst_follow(nullptr, 1), 0);
  EXPECT_EQ(lst_precede(nullptr, 1), 0);
  EXPECT_EQ(lst_remove(nullptr), 0);
  EXPECT_EQ(lst_first(nullptr), 0);
  EXPECT_EQ(lst_last(nullptr), 0);
  EXPECT_EQ(lst_offset(nullptr, 0), 0);
  EXPECT_EQ(lst_size(nullptr), 0);
  lst_delete(nullptr);
  EXPECT_EQ(que_push(nullptr, 1), 0);
  EXPECT_EQ(que_pull(nullptr), 0);
  EXPECT_EQ(que_first(nullptr), 0);
  EXPECT_EQ(que_size(nullptr), 0);
  que_delete(nullptr);
  EXPECT_EQ(stk_push(nullptr, 1), 0);
  EXPECT_EQ(stk_pop(nullptr), 0);
  EXPECT_EQ(stk_top(nullptr), 0);
  stk_delete(nullptr);
}

TEST_F(Lists, ValuesArePointerSized) {
  LST *l = lst_new();
  int x = 0;
  lst_follow(l, reinterpret_cast<LST_VALUE>(&x));
  EXPECT_EQ(reinterpret_cast<int *>(lst_first(l)), &x);
  lst_delete(l);
}

TEST_F(Lists, QueueHolds64AndWrapsAround) {
  QUE *q = que_new();
  ASSERT_NE(q, nullptr);
  for (LST_VALUE v = 1; v <= 64; ++v) ASSERT_EQ(que_push(q, v), 1);
  EXPECT_EQ(que_push(q, 65), 0);
  EXPECT_EQ(que_size(q), 64);
  for (LST_VALUE v = 1; v <= 10; ++v) EXPECT_EQ(que_pull(q), v);
  for (LST_VALUE v = 65; v <= 74; ++v) ASSERT_EQ(que_push(q, v), 1) << "slots past 63 wrap to 0";
  EXPECT_EQ(que_push(q, 75), 0);
  EXPECT_EQ(que_first(q), 11);
  for (LST_VALUE v = 11; v <= 74; ++v) ASSERT_EQ(que_pull(q), v);
  EXPECT_EQ(que_size(q), 0);
  EXPECT_EQ(que_pull(q), 0);
  EXPECT_EQ(que_first(q), 0);
  for (LST_VALUE v = 100; v < 140; ++v) que_push(q, v);
  for (LST_VALUE v = 100; v < 140; ++v) ASSERT_EQ(que_pull(q), v) << "refilled: push order";
  que_delete(q);
}

TEST_F(Lists, StackPopsInReverseOrder) {
  STK *s = stk_new();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stk_push(s, 1), 1);
  EXPECT_EQ(stk_push(s, 2), 2);
  EXPECT_EQ(stk_push(s, 3), 3);
  EXPECT_EQ(stk_top(s), 3);
  EXPECT_EQ(stk_pop(s), 3);
  EXPECT_EQ(stk_push(s, 4), 3) << "a push after a pop follows the new top";
  EXPECT_EQ(stk_pop(s), 4);
  EXPECT_EQ(stk_pop(s), 2);
  EXPECT_EQ(stk_pop(s), 1);
  EXPECT_EQ(stk_pop(s), 0);
  EXPECT_EQ(stk_top(s), 0);
  stk_delete(s);
}

}  // namespace

// The lists of the basic classes: the circular list with its current
// position and second cursor, and the first-in first-out list with its
// iterator; their codes at the ends, out of range and when empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "veq/bcl.h"
#include "veq/bind.h"

namespace {

void *item(intptr_t v) { return reinterpret_cast<void *>(v); }

// The items from the first node to the last, walked by a cursor.
std::vector<intptr_t> items(bclList &l) {
  std::vector<intptr_t> v;
  bclLCursor c(l, 0);
  if (l.count() == 0) return v;
  do v.push_back(reinterpret_cast<intptr_t>(c.get()));
  while (c.fwd() == 0);
  return v;
}

// A list of n items 1..n, the last one current.
void fill(bclList &l, int n) {
  for (int i = 1; i <= n; ++i) ASSERT_EQ(l.linkin(item(i)), 0);
}

TEST(BclList, LinkinAndLinkout) {
  bclList l;
  ASSERT_EQ(l.linkin(item(1)), 0);
  EXPECT_EQ(l.count(), 1);
  EXPECT_EQ(l.where(), 1);
  // The only node is its own next and previous node.
  EXPECT_EQ(l.fwd(), BCL_NOFURTHER);
  EXPECT_EQ(l.bkwd(), BCL_NOFURTHER);
  EXPECT_EQ(l.start(), 0);
  EXPECT_EQ(l.get(), item(1));
  EXPECT_EQ(l.end(), 0);
  EXPECT_EQ(l.get(), item(1));

  // The last node of three: the second becomes current and the tail.
  bclList three;
  fill(three, 3);
  EXPECT_EQ(three.linkout(), item(3));
  EXPECT_EQ(three.get(), item(2));
  EXPECT_EQ(three.where(), 2);
  EXPECT_EQ(three.count(), 2);
  EXPECT_EQ(three.fwd(), BCL_NOFURTHER);
  EXPECT_EQ(items(three), (std::vector<intptr_t>{1, 2}));

  // A node that is not the tail: its next node is current at the same place.
  bclList four;
  fill(four, 4);
  four.position(2L);
  EXPECT_EQ(four.linkout(), item(2));
  EXPECT_EQ(four.get(), item(3));
  EXPECT_EQ(four.where(), 2);
  EXPECT_EQ(items(four), (std::vector<intptr_t>{1, 3, 4}));

  // Behind the current node, which becomes the tail when it was the tail.
  four.position(1L);
  four.linkin(item(7));
  EXPECT_EQ(four.where(), 2);
  four.end();
  four.linkin(item(9));
  EXPECT_EQ(four.where(), 5);
  EXPECT_EQ(items(four), (std::vector<intptr_t>{1, 7, 3, 4, 9}));
  // Before the first node: the new node is the first.
  four.position(0L);
  four.linkin(item(5));
  EXPECT_EQ(four.where(), 1);
  EXPECT_EQ(items(four), (std::vector<intptr_t>{5, 1, 7, 3, 4, 9}));
  four.end();
  EXPECT_EQ(four.get(), item(9));

  // The only node out: empty; once more: 0 and error 60.
  EXPECT_EQ(l.linkout(), item(1));
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.where(), 0);
  EXPECT_EQ(l.error(), 0);
  EXPECT_EQ(l.linkout(), nullptr);
  EXPECT_EQ(l.error(), BCL_EMPTY);
}

TEST(BclList, MovingAndPositioning) {
  bclList l;
  const struct {
    const char *what;
    int got, want;
  } empty[] = {
      {"start", l.start(), BCL_EMPTY},  {"end", l.end(), BCL_EMPTY},
      {"fwd", l.fwd(), BCL_NOFURTHER},  {"bkwd", l.bkwd(), BCL_NOFURTHER},
      {"position 0", l.position(0), 0}, {"position 1", l.position(1), BCL_RANGE},
      {"position of an item", l.position(item(1)), BCL_RANGE},
  };
  for (const auto &c : empty) EXPECT_EQ(c.got, c.want) << "empty list: " << c.what;
  EXPECT_EQ(l.get(), nullptr);
  EXPECT_EQ(l.error(), BCL_EMPTY);
  bclList e2;
  EXPECT_EQ(e2.update(item(4)), nullptr);
  EXPECT_EQ(e2.error(), BCL_EMPTY);

  fill(l, 4);
  EXPECT_EQ(l.fwd(), BCL_NOFURTHER) << "at position = count";
  l.start();
  EXPECT_EQ(l.bkwd(), BCL_NOFURTHER) << "at position 1";
  l.position(3L);
  EXPECT_EQ(l.position(5L), BCL_RANGE);
  EXPECT_EQ(l.position(-1L), BCL_RANGE);
  EXPECT_EQ(l.where(), 3) << "out of range leaves the current node";
  EXPECT_EQ(l.get(), item(3));
  EXPECT_EQ(l.position(0L), 0);
  EXPECT_EQ(l.where(), 0);
  EXPECT_EQ(l.get(), item(4)) << "before the first node the tail is current";
  EXPECT_EQ(l.fwd(), 0);
  EXPECT_EQ(l.get(), item(1));
  EXPECT_EQ(l.position(item(2)), 0);
  EXPECT_EQ(l.where(), 2);
  EXPECT_EQ(l.position(item(8)), BCL_RANGE);
  EXPECT_EQ(l.where(), 4) << "a missing item leaves the last node current";
  EXPECT_EQ(l.update(item(6)), item(4));
  EXPECT_EQ(l.get(), item(6));
  // Moves do not touch the error code.
  EXPECT_EQ(l.error(), BCL_EMPTY);
}

TEST(BclList, CursorMovesWithoutTheList) {
  bclList l;
  fill(l, 3);
  l.position(2L);
  bclLCursor fromCurrent(l, 1), fromFirst(l, 0);
  EXPECT_EQ(fromCurrent.get(), item(2));
  EXPECT_EQ(fromFirst.get(), item(1));
  EXPECT_EQ(fromFirst.bkwd(), BCL_NOFURTHER);
  EXPECT_EQ(fromCurrent.fwd(), 0);
  EXPECT_EQ(fromCurrent.fwd(), BCL_NOFURTHER);
  EXPECT_EQ(fromCurrent.update(item(9)), item(3));
  EXPECT_EQ(fromFirst.end(), 0);
  EXPECT_EQ(fromFirst.get(), item(9));
  EXPECT_EQ(fromFirst.start(), 0);
  EXPECT_EQ(fromFirst.where(), 1);
  EXPECT_EQ(l.where(), 2) << "the list's own position stays";
  EXPECT_EQ(l.get(), item(2));

  bclList empty;
  bclLCursor c(empty, 0);
  EXPECT_EQ(c.get(), nullptr);
  EXPECT_EQ(empty.error(), BCL_EMPTY);
  EXPECT_EQ(c.start(), BCL_EMPTY);
  EXPECT_EQ(c.end(), BCL_EMPTY);
  EXPECT_EQ(c.fwd(), BCL_NOFURTHER);
}

// Owned items go back to the module's memory with the list's nodes; the
// list can be used again.
TEST(BclList, CleanupReleasesOwnedItems) {
  ASSERT_NE(comOpenDll(), nullptr);
  bclList owned(1);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(owned.linkin(com_mem(24)), 0);
    EXPECT_EQ(owned.count(), 5);
    owned.cleanup();
    EXPECT_EQ(owned.count(), 0);
    EXPECT_EQ(owned.where(), 0);
    EXPECT_EQ(owned.start(), BCL_EMPTY);
  }
  // A list that does not own its items leaves them alone.
  void *kept = com_mem(8);
  {
    bclList borrowed(kept, 0);
    EXPECT_EQ(borrowed.count(), 1);
    EXPECT_EQ(borrowed.error(), 0);
  }
  static_cast<char *>(kept)[0] = 'k';  // still ours
  com_free(kept);
}

TEST(BclSList, FirstInFirstOut) {
  bclSList l;
  l.append(item(1));
  l.append(item(2));
  l.insert(item(3));
  bclSListIterator it(l);
  EXPECT_EQ(it(), item(3));
  EXPECT_EQ(it(), item(1));
  EXPECT_EQ(it(), item(2));
  EXPECT_EQ(it(), nullptr) << "past the tail";
  EXPECT_EQ(it(), item(3)) << "and from the head again";
  EXPECT_EQ(l.get(), item(3));
  EXPECT_EQ(l.get(), item(1));
  EXPECT_EQ(l.get(), item(2));
  EXPECT_EQ(l.error(), 0);
  EXPECT_EQ(l.get(), nullptr);
  EXPECT_EQ(l.error(), BCL_SEMPTY);
  bclSListIterator none(l);
  EXPECT_EQ(none(), nullptr);
  EXPECT_EQ(none(), nullptr);

  bclSList one(item(4), 0);
  EXPECT_EQ(one.error(), 0);
  EXPECT_EQ(one.get(), item(4));
  EXPECT_TRUE(one.empty());

  ASSERT_NE(comOpenDll(), nullptr);
  bclSList owned(1);
  for (int i = 0; i < 3; ++i) owned.append(com_mem(16));
  owned.cleanup();
  EXPECT_TRUE(owned.empty());
  owned.append(com_mem(16));
}

}  // namespace

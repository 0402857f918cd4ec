// The first context of a process brings the library's own context with it.
// Kept in a program of its own so that no other test opens a context first.
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "../com_pkg.h"
#include "mem_probe.h"
#include "veq/com.h"
#include "veq/lst.h"

namespace {

// Length of the circular list through rec, head included.
int cycleLength(COM_LINK *rec) {
  int n = 1;
  for (COM_LINK *p = rec->next; p != rec; p = p->next) ++n;
  return n;
}

using veqtest::blocksInUse;

TEST(ComFirstOpen, FirstCallCreatesTwoContextsSecondOne) {
  COM_DLL *a = comxOpenDll();
  ASSERT_NE(a, nullptr);
  // a at the front, then the library's own context, then the list head.
  EXPECT_EQ(cycleLength(&a->link), 3);
  auto *own = reinterpret_cast<COM_DLL *>(a->link.next);
  EXPECT_EQ(own->pid, getpid());
  EXPECT_NE(own->slot[COM_SLOT_COM], nullptr) << "the library's context has its packages";
  EXPECT_EQ(a->slot[COM_SLOT_COM], nullptr) << "comxOpenDll leaves the slots empty";

  COM_DLL *b = comxOpenDll();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(cycleLength(&b->link), 4);
  EXPECT_EQ(b->link.next, &a->link);

  EXPECT_EQ(comxCloseDll(b), nullptr);
  EXPECT_EQ(comxCloseDll(a), nullptr);
  EXPECT_EQ(cycleLength(&own->link), 2) << "the library's own context stays";
}

// Runs after the test above when the whole program runs in one process.
TEST(ComFirstOpen, SetDllHandleChangesTheLibrarysOwnContext) {
  COM_DLL *ctx = comxOpenDll();
  ASSERT_NE(comOpenAll(ctx), nullptr);
  LST *before = lst_new();
  EXPECT_EQ(comremem(ctx, before, 8), nullptr) << "taken from the library's own context";
  EXPECT_EQ(comxSetDllHandle(ctx), ctx);
  COM_GSTATE *st = comGstate(ctx);
  size_t base = blocksInUse(st);
  LST *after = lst_new();
  ASSERT_NE(after, nullptr);
  for (LST_VALUE v : {1, 2, 3}) lst_follow(after, v);
  EXPECT_EQ(blocksInUse(st), base + 4) << "now taken from ctx";
  lst_delete(after);
  EXPECT_EQ(blocksInUse(st), base) << "the nodes go with the list";
  STK *s = stk_new();
  stk_push(s, 1);
  stk_push(s, 2);
  stk_delete(s);
  QUE *q = que_new();
  que_push(q, 1);
  que_delete(q);
  EXPECT_EQ(blocksInUse(st), base);
  // The process ends here: the library's own context is not closed.
}

}  // namespace

// The control messages of a "VeqGraphControl" child of a dialog, sent as
// the dialog-box runtime sends them: the host's line and item, formats and
// scopes, insertion only after a description, item contents, selection
// arrays, user data, suspended painting, the notifications, and senders
// that pass nulls, negative counts and absurd sizes.
#include <cstring>

#include "ged_ctl_fixture.h"

namespace {

using namespace gedctl;

class MsgTest : public ControlTest {};

TEST_F(MsgTest, TheCurrentLineTakesOnlyIndexesOfTheGraph) {
  makeControl();
  ASSERT_EQ(insertSample(), 1);
  const long count = sendL(GEDM_QUERYLINECOUNT);
  ASSERT_EQ(count, 6) << "the head and five steps";
  struct Case {
    long index;
    long reply;
    long lineAfter;
  };
  const Case cases[] = {
      {2, 1, 2}, {count, 0, 2}, {-3, 0, 2}, {-1, 1, -1}, {-2, 1, -2}, {0, 1, 0}, {count - 1, 1, count - 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sendL(GEDM_SETCURRENTLINE, 0, static_cast<PM_MP>(c.index)), c.reply) << c.index;
    EXPECT_EQ(sendL(GEDM_QUERYCURRENTLINE), c.lineAfter) << c.index;
  }
}

TEST_F(MsgTest, ValueSetsAndTheirDefaults) {
  makeControl();
  EXPECT_EQ(send(GEDM_QUERYCURRENTITEMID, 0, 0), 0xFFFFu) << "no item set yet";
  EXPECT_EQ(send(GEDM_QUERYDATAFORMAT, 0, 0), 0u);
  struct Case {
    uint32_t set, query;
    PM_MP value;
    PM_MR reply, after;
  };
  const Case cases[] = {
      {GEDM_SETDATAFORMAT, GEDM_QUERYDATAFORMAT, 1, 1, 1},  {GEDM_SETDATAFORMAT, GEDM_QUERYDATAFORMAT, 5, 0, 1},
      {GEDM_SETDATAFORMAT, GEDM_QUERYDATAFORMAT, 8, 1, 8},  {GEDM_SETDATAFORMAT, GEDM_QUERYDATAFORMAT, 2, 0, 8},
      {GEDM_SETSELSCOPE, GEDM_QUERYSELSCOPE, 3, 1, 3},      {GEDM_SETSELSCOPE, GEDM_QUERYSELSCOPE, 5, 0, 3},
      {GEDM_SETSELSCOPE, GEDM_QUERYSELSCOPE, 4, 1, 4},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(send(c.set, c.value, 0), c.reply) << std::hex << c.set << " " << c.value;
    EXPECT_EQ(send(c.query, 0, 0), c.after) << std::hex << c.set << " " << c.value;
  }
  // Numbers the set leaves out answer 0 and change nothing.
  EXPECT_EQ(send(0x1003, 1, 1), 0u);
  EXPECT_EQ(send(0x1004, 1, 1), 0u);
  EXPECT_EQ(send(GEDM_QUERYSELSCOPE, 0, 0), 4u);
}

TEST_F(MsgTest, InsertionNeedsTheHostsDescriptionFirst) {
  makeControl(false);
  EXPECT_EQ(insertSample(), 0) << "no GEDM_CUSTOMIZE yet";
  EXPECT_EQ(sendL(GEDM_QUERYLINECOUNT), 0);
  send(GEDM_CUSTOMIZE, 0, reinterpret_cast<PM_MP>(gedDefaultDescription().c_str()));
  EXPECT_EQ(insertSample(), 1);
  EXPECT_EQ(sendL(GEDM_QUERYLINECOUNT), 6);
  // With lines and a description accepted, another description is ignored
  // and the lists stay.
  gedWinLists *lists = window()->Lists();
  send(GEDM_CUSTOMIZE, 0, reinterpret_cast<PM_MP>("Other:class=leaf;nid=9@"));
  EXPECT_EQ(window()->Lists(), lists);
  EXPECT_EQ(sendL(GEDM_QUERYLINECOUNT), 6);
}

TEST_F(MsgTest, ItemContentsAreCheckedInOrder) {
  makeControl();
  tagSETITEMCONTENTS rec{0, 1, 7, "text"};
  EXPECT_EQ(sendL(GEDM_SETITEMCONTENTS, 0, reinterpret_cast<PM_MP>(&rec)), 2) << "line 0 of an empty graph";
  ASSERT_EQ(insertSample(), 1);
  struct Case {
    int32_t line;
    uint32_t item;
    uint8_t format;
    long reply;
  };
  // The sample's steps carry field 3 (a comment); none has field 9.
  const Case cases[] = {
      {99, 3, 7, 1}, {-3, 3, 7, 1}, {1, 9, 7, 2}, {1, 3, 5, 3}, {1, 0, 7, 4}, {1, 3, 0, 4}, {1, 3, 7, 0},
  };
  for (const Case &c : cases) {
    tagSETITEMCONTENTS r{c.line, c.item, c.format, "changed"};
    EXPECT_EQ(sendL(GEDM_SETITEMCONTENTS, 0, reinterpret_cast<PM_MP>(&r)), c.reply)
        << c.line << "/" << c.item << "/" << int(c.format);
  }
  // The last case left line 1, item 3 and format 7 current.
  ASSERT_EQ(sendL(GEDM_QUERYITEMTEXTLENGTH), 7);
  char text[8] = {};
  EXPECT_EQ(sendL(GEDM_QUERYITEMTEXT, 0, reinterpret_cast<PM_MP>(text)), 1);
  EXPECT_STREQ(text, "changed");
}

TEST_F(MsgTest, SelectionArraysAndScopes) {
  makeControl();
  ASSERT_EQ(insertSample(), 1);
  send(GEDM_SETSELSCOPE, 3, 0);
  hold(VK_CTRL, true);
  for (long i : {1, 2, 4}) {
    gedGraphStep *s = graph().At(i);
    click(control, s->x + 2, s->y + 2);
  }
  hold(VK_CTRL, false);
  ASSERT_EQ(sendL(GEDM_QUERYSELECTCOUNT), 3);
  int32_t all[8] = {};
  ASSERT_EQ(sendL(GEDM_QUERYSELECTARRAY, 8, reinterpret_cast<PM_MP>(all)), 3);
  int32_t slots[4] = {-7, -7, -7, -7};
  EXPECT_EQ(sendL(GEDM_QUERYSELECTARRAY, 2, reinterpret_cast<PM_MP>(slots)), 2);
  EXPECT_EQ(slots[0], all[0]);
  EXPECT_EQ(slots[1], all[1]);
  EXPECT_EQ(slots[2], -7) << "no more than the slots given";
  // Scope 4: a click selects nothing more.
  send(GEDM_SETSELSCOPE, 4, 0);
  gedGraphStep *s = graph().At(5);
  click(control, s->x + 2, s->y + 2);
  EXPECT_EQ(sendL(GEDM_QUERYSELECTCOUNT), 3);
  send(GEDM_SETCURRENTLINE, 0, 5);
  EXPECT_EQ(sendL(GEDM_QUERYLINESELECTED), 0);
}

TEST_F(MsgTest, SendersArePassedNoFurtherThanTheMessageDefines) {
  makeControl();
  ASSERT_EQ(insertSample(), 1);
  send(GEDM_SETCURRENTLINE, 0, 1);
  send(GEDM_SETCURRENTITEMID, 0, 0);
  int32_t slots[2] = {};
  struct Case {
    const char *what;
    uint32_t msg;
    PM_MP mp1, mp2;
    long reply;
  };
  const Case cases[] = {
      {"negative user data size", GEDM_SETUSERDATASIZE, 0, static_cast<PM_MP>(-5), 0},
      {"oversized user data size", GEDM_SETUSERDATASIZE, 0, 0x7FFFFFFF, 0},
      {"select array without array", GEDM_QUERYSELECTARRAY, 2, 0, 0},
      {"select array, negative count", GEDM_QUERYSELECTARRAY, static_cast<PM_MP>(-1),
       reinterpret_cast<PM_MP>(slots), 0},
      {"item select array without array", GEDM_QUERYITEMSELECTARRAY, 2, 0, 0},
      {"query all without buffer", GEDM_QUERYALL, 0, 0, 0},
      {"item text without buffer", GEDM_QUERYITEMTEXT, 0, 0, 0},
      {"item contents without record", GEDM_SETITEMCONTENTS, 0, 0, 1},
      {"insert without contents", GEDM_INSERT, 0, 0, 0},
      {"replace without contents", GEDM_REPLACE, 0, 0, 0},
      {"unknown delete type", GEDM_DELETE, 7, 0, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(sendL(c.msg, c.mp1, c.mp2), c.reply) << c.what;
  // A size announced, then no data: refused, the size stays.
  ASSERT_EQ(sendL(GEDM_SETUSERDATASIZE, 0, 4), 1);
  EXPECT_EQ(sendL(GEDM_SETUSERDATA, 0, 0), 0);
  EXPECT_EQ(sendL(GEDM_QUERYUSERDATASIZE), 4);
  // Bad contents, levels beyond the graph, texts of any length change
  // nothing that a packet cannot hold.
  send(GEDM_SETDATAFORMAT, 1, 0);
  EXPECT_EQ(sendL(GEDM_INSERT, 0, reinterpret_cast<PM_MP>("")), 0);
  EXPECT_EQ(sendL(GEDM_INSERT, 0, reinterpret_cast<PM_MP>("not tagged")), 0);
  EXPECT_EQ(sendL(GEDM_QUERYLINECOUNT), 6);
  const std::string longText(100000, 'x');
  tagSETITEMCONTENTS rec{1, 3, 7, longText.c_str()};
  EXPECT_EQ(sendL(GEDM_SETITEMCONTENTS, 0, reinterpret_cast<PM_MP>(&rec)), 0);
  EXPECT_EQ(sendL(GEDM_QUERYITEMTEXTLENGTH), 100000);
}

TEST_F(MsgTest, UserDataIsCopiedAndHandedBackByAddress) {
  makeControl();
  ASSERT_EQ(insertSample(), 1);
  EXPECT_EQ(send(GEDM_QUERYUSERDATA, 0, 0), 0u) << "no current line yet";
  send(GEDM_SETCURRENTLINE, 0, 2);
  send(GEDM_SETCURRENTITEMID, 0, 0);
  ASSERT_EQ(sendL(GEDM_SETUSERDATATYPE, 0, 5), 1);
  ASSERT_EQ(sendL(GEDM_SETUSERDATASIZE, 0, 6), 1);
  char data[] = "abcde";
  ASSERT_EQ(sendL(GEDM_SETUSERDATA, 0, reinterpret_cast<PM_MP>(data)), 1);
  std::strcpy(data, "zzzzz");
  auto *held = reinterpret_cast<const char *>(send(GEDM_QUERYUSERDATA, 0, 0));
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held, "abcde") << "a copy, the control's own";
  EXPECT_EQ(sendL(GEDM_QUERYUSERDATATYPE), 5);
  EXPECT_EQ(sendL(GEDM_QUERYUSERDATASIZE), 6);
}

// Counts the control's paint messages on their way in.
PM_WNDPROC g_inner = nullptr;
int g_paints = 0;
PM_MR countPaints(PM_HWND w, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_PAINT) ++g_paints;
  return g_inner(w, msg, mp1, mp2);
}

TEST_F(MsgTest, SuspendedPaintingCollectsAndRepaintsOnce) {
  makeControl();
  ASSERT_EQ(insertSample(), 1);
  pm_updateWindow(control);
  g_inner = pm_subclassWindow(control, countPaints);
  g_paints = 0;
  EXPECT_EQ(sendL(GEDM_SUSPENDPAINT, 1, 0), 0);
  send(GEDM_SETCURRENTLINE, 0, 1);
  send(GEDM_COLLAPSELINE, 0, 0);
  pm_updateWindow(control);
  send(GEDM_TREELINESOFF, 0, 0);
  pm_updateWindow(control);
  EXPECT_GE(window()->Collected(), 1);
  const int whileSuspended = g_paints;
  EXPECT_EQ(sendL(GEDM_SUSPENDPAINT, 0, 1), 0);
  EXPECT_EQ(g_paints, whileSuspended + 1) << "the collected areas painted at once, together";
  EXPECT_EQ(window()->Collected(), 0);
  PM_RECT left{};
  EXPECT_EQ(pm_queryUpdateRect(control, &left), 0) << "nothing left to paint";
  pm_updateWindow(control);
  EXPECT_EQ(g_paints, whileSuspended + 1);
  pm_subclassWindow(control, g_inner);
}

TEST_F(MsgTest, PastTheTableAllIsDueWhenPaintingResumes) {
  makeControl();
  send(GEDM_SUSPENDPAINT, 1, 0);
  for (int i = 0; i < gedWindow::kRectangles + 5; ++i) {
    PM_RECT r{i % 400, 0, i % 400 + 1, 1};
    pm_invalidateRect(control, &r, 0);
    pm_updateWindow(control);
  }
  EXPECT_EQ(window()->Collected(), gedWindow::kRectangles);
  EXPECT_TRUE(window()->AllDue());
  send(GEDM_SUSPENDPAINT, 0, 1);
  EXPECT_EQ(window()->Collected(), 0);
  EXPECT_FALSE(window()->AllDue());
}

TEST_F(MsgTest, NotificationsCarryTheControlId) {
  makeControl();
  ASSERT_EQ(insertSample(), 1);
  pm_setFocus(control);
  clearSeen();
  // Down moves the current step: GEDN_SELECT.
  key(control, VK_HOME);
  key(control, VK_DOWN);
  // Space without a host: GEDN_DCLICK.
  key(control, VK_SPACE);
  // Collapsing and expanding the condition.
  send(GEDM_SETCURRENTLINE, 0, 3);
  EXPECT_EQ(sendL(GEDM_QUERYLINEEXPANDED), 0) << "the sample holds it collapsed";
  EXPECT_EQ(sendL(GEDM_EXPANDLINE), 1);
  EXPECT_EQ(sendL(GEDM_QUERYLINEEXPANDED), 1);
  EXPECT_EQ(sendL(GEDM_COLLAPSELINE), 1);
  EXPECT_EQ(sendL(GEDM_QUERYLINEEXPANDED), 0);
  pm_setFocus(dialog);
  pm_setFocus(control);
  const auto seen = notes();
  std::vector<int> codes;
  for (auto [id, code] : seen) {
    EXPECT_EQ(id, static_cast<int>(kControlId)) << code;
    codes.push_back(code);
  }
  for (int code : {GEDN_SELECT, GEDN_DCLICK, GEDN_SETFOCUS, GEDN_KILLFOCUS, GEDN_EXPANDING, GEDN_EXPANDED,
                   GEDN_COLLAPSING, GEDN_COLLAPSED})
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

}  // namespace

// Debugger sessions with the real graph editor and form handler on the
// compiled sample: when a node waits for the developer and what the wait
// answers, interruption by the runtime's menu key, cascaded windows, the
// session's list, and a session without the form handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dec_int.h"
#include "pm_fixture.h"
#include "veq/bind.h"
#include "veq/ged_ctl.h"
#include "veq/pm_ctl.h"

namespace {

// The node items of a graph program in the order the interpreter runs
// them (constructors other than a node's data, Nid 0).
void collect(SDP_ADM *r, std::vector<const SDP_ITEM *> &out) {
  for (SDP_ITEM *it = sdp_current(r); it; it = sdp_next(r, 2)) {
    if (!sdp_constr(it) || sdp_nid(it) == 0) continue;
    out.push_back(it);
    if (sdp_nrdlev(r)) {
      collect(r, out);
      sdp_erdlev(r);
    }
  }
}

dec_nsk_Adm *g_interrupt = nullptr;
PM_MR interrupter(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  // The runtime's menu key during a wait.
  if (msg == WM_USER + 1 && g_interrupt) return static_cast<PM_MR>(dec_nsk_event(g_interrupt, 3));
  return pm_defWindowProc(h, msg, mp1, mp2);
}

class DecTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    ASSERT_NE(comOpenDll(), nullptr);
    program = sdp_bread((std::string(VEQ_STAGE_DIR) + "/objects/graphs").c_str(), "posting.DX");
    ASSERT_NE(program, nullptr);
    SDP_ADM *r = sdp_oprd(nullptr, graph());
    collect(r, nodes);
    sdp_close(r);
    ASSERT_EQ(nodes.size(), 6u);
    parent = top(0, 0, pm_querySysValue(SV_CXSCREEN), pm_querySysValue(SV_CYSCREEN));
    pm_registerClass(hab, "DecInterrupt", interrupter, 0, 0);
    helper = pm_createWindow(PM_HWND_OBJECT, "DecInterrupt", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr,
                             nullptr);
  }
  void TearDown() override {
    if (session) dec_ses_delete(session);
    if (helper) pm_destroyWindow(helper);
    if (parent) pm_destroyWindow(parent);
    if (program) sdp_close(program);
    unsetenv("VEQ_LIBPATH");
    PmTest::TearDown();
  }
  const SDP_ITEM *graph() { return reinterpret_cast<const SDP_ITEM *>(sdp_buffer(program)); }
  dec_nsk_Adm *open(const char *title = "ledger.post") {
    if (!session) session = dec_ses_new(comOpenDll(), hab, parent, 0);
    return session ? dec_nsk_new(session, graph(), title) : nullptr;
  }
  PM_HWND client(dec_nsk_Adm *d) { return pm_windowFromId(dec_nsk_window(d), FID_CLIENT); }
  // A command button pressed during the next wait.
  void press(dec_nsk_Adm *d, uint16_t command) { pm_postMsg(client(d), WM_COMMAND, command, 0); }
  // Takes back what no wait consumed (so a missing wait cannot hang the
  // test and its input cannot reach a later one).
  int discard() {
    int n = 0;
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ++n;
    return n;
  }
  // The top-left corner of the debugger's frame in the parent.
  std::pair<long, long> corner(dec_nsk_Adm *d) {
    PM_SWP swp{};
    pm_queryWindowPos(dec_nsk_window(d), &swp);
    PM_RECT pr{};
    pm_queryWindowRect(parent, &pr);
    return {swp.x, (pr.yTop - pr.yBottom) - (swp.y + swp.cy)};
  }

  SDP_ADM *program = nullptr;
  std::vector<const SDP_ITEM *> nodes;
  PM_HWND parent = 0, helper = 0;
  dec_ses_Adm *session = nullptr;
};

TEST_F(DecTest, NodesWaitAfterStepsAndBreakpointsOnly) {
  dec_nsk_Adm *d = open();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(session->dll.Loaded());
  char title[64] = {};
  pm_queryWindowText(dec_nsk_window(d), title, sizeof title);
  EXPECT_STREQ(title, "ledger.post") << "the routine's reference";
  // No breakpoint, no flag: on at once (the pressed button stays unread).
  press(d, 1005);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[0]), 105);
  EXPECT_EQ(discard(), 1) << "no wait";
  // A breakpoint on the second node: it waits; step into there.
  EXPECT_EQ(dec_nsk_onStep(d, nodes[1]), 105);
  pm_sendMsg(client(d), WM_COMMAND, 1002, 0);
  press(d, 1003);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[1]), 102);
  // After 102 the next node waits without a breakpoint: go.
  press(d, 1006);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[2]), 105);
  // After 105 it does not.
  press(d, 1005);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[3]), 105);
  EXPECT_EQ(discard(), 1);
  // Step (107) waits at the next node too; the debugger off ends it.
  press(d, 1008);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[1]), 107);
  press(d, 1005);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[4]), 104);
  EXPECT_EQ(dec_nsk_delete(d), 1);
}

TEST_F(DecTest, TheMenuKeyDuringAWaitAnswers3AndTheNextNodeWaits) {
  dec_nsk_Adm *d = open();
  ASSERT_NE(d, nullptr);
  g_interrupt = d;
  EXPECT_EQ(dec_nsk_onStep(d, nodes[2]), 105);
  pm_sendMsg(client(d), WM_COMMAND, 1002, 0);  // a breakpoint
  pm_postMsg(helper, WM_USER + 1, 0, 0);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[2]), 3);
  EXPECT_TRUE(d->stopAfterInterrupt);
  EXPECT_FALSE(d->stopNext);
  // The next node waits whatever its breakpoint.
  press(d, 1006);
  EXPECT_EQ(dec_nsk_onStep(d, nodes[5]), 105);
  EXPECT_FALSE(d->stopAfterInterrupt);
  g_interrupt = nullptr;
  dec_nsk_delete(d);
}

TEST_F(DecTest, DebuggerWindowsCascadeAndGoBack) {
  dec_nsk_Adm *first = open("first");
  ASSERT_NE(first, nullptr);
  const long sw = pm_querySysValue(SV_CXSCREEN), sh = pm_querySysValue(SV_CYSCREEN);
  EXPECT_EQ(corner(first), std::make_pair(sw / 16, sh / 16));
  dec_nsk_Adm *second = open("second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(corner(second), std::make_pair(sw / 16 + 10, sh / 16 + 20));
  EXPECT_EQ(session->debuggers.count(), 2);
  EXPECT_EQ(dec_nsk_delete(second), 1);
  EXPECT_EQ(session->x, sw / 16 + 10) << "the next window goes where the second was";
  dec_nsk_Adm *third = open("third");
  EXPECT_EQ(corner(third), std::make_pair(sw / 16 + 10, sh / 16 + 20));
  // Out of its session's list: 0, and destroyed all the same.
  ASSERT_TRUE(session->Unlink(third));
  const PM_HWND frame = dec_nsk_window(third);
  EXPECT_EQ(dec_nsk_delete(third), 0);
  EXPECT_FALSE(pm_isWindow(0, frame));
  // The session's delete takes the rest.
  const PM_HWND left = dec_nsk_window(first);
  EXPECT_EQ(dec_ses_delete(session), 1);
  session = nullptr;
  EXPECT_FALSE(pm_isWindow(0, left));
}

TEST_F(DecTest, UserPointersAndTheSessionsWindow) {
  dec_nsk_Adm *d = open();
  ASSERT_NE(d, nullptr);
  int a = 0, b = 0;
  EXPECT_EQ(dec_ses_setUserPointer(session, &a), session);
  EXPECT_EQ(dec_ses_userPointer(session), &a);
  EXPECT_EQ(dec_nsk_setUserPointer(d, &b), d);
  EXPECT_EQ(dec_nsk_userPointer(d), &b);
  EXPECT_EQ(dec_ses_window(session), 0u) << "never made";
  dec_nsk_delete(d);
}

TEST_F(DecTest, WithoutTheFormHandlerTheSessionIsMadeAndItsCallbacksAnswer0) {
  dec_dll_Callb alone(comOpenDll(), hab, "veqnosuchbfh$$.dll");
  EXPECT_FALSE(alone.Loaded());
  // A library without the seven entries is let go again.
  dec_dll_Callb other(comOpenDll(), hab, "veqged$$.dll");
  EXPECT_FALSE(other.Loaded());
  EXPECT_EQ(other.frmUnpack, nullptr);
  const GTC_CB *b = alone.Block();
  const GTC_HOST host = reinterpret_cast<GTC_HOST>(&alone);
  EXPECT_EQ(b->create(host, 4), 0);
  EXPECT_EQ(b->copy(host, 1234), 0);
  EXPECT_EQ(b->remove(host, 1234), 0);
  EXPECT_EQ(b->pack(host, 0, nullptr), 0);
  EXPECT_EQ(b->unpack(host, nullptr, nullptr, 0), 0);
  EXPECT_EQ(b->consist(host, 0), 0);
  EXPECT_EQ(b->exchange(host, nullptr), reinterpret_cast<intptr_t>(comOpenDll())) << "the context without a record";
  // The notification procedures answer their codes; a click answers none.
  EXPECT_EQ(b->exit(host), 1);
  EXPECT_EQ(b->cancel(host), 2);
  EXPECT_EQ(b->menu(host), 3);
  EXPECT_EQ(b->click(host), 0);
  EXPECT_EQ(b->dclick(host), 5);
  EXPECT_EQ(b->help, nullptr);
}

TEST(DecDescription, TwentyOneLinesJoined) {
  const std::string d = dec_description();
  size_t lines = 0;
  for (char c : d) lines += c == '@';
  EXPECT_EQ(lines, 21u);
  EXPECT_LT(d.size(), 8196u);
  EXPECT_EQ(d.rfind("Defstruc:class=leaf;bitmap=veqged$$.struct;field=Comment;nid=8@"), d.size() - 63);
}

}  // namespace

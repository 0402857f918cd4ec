// The tool bar: attach orders, detach and replace with their callbacks,
// roles and their buffer names, and the layout around the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veq/pm_ctl.h"
#include "veq/vth_key.h"
#include "veq/vth_tbar.h"
#include "vth_fixture.h"

namespace {

struct TbarCalls {
  std::vector<std::string> seen;
};
TbarCalls *g_tbarCalls = nullptr;

void tbarRecord(void *userData) { g_tbarCalls->seen.push_back(static_cast<const char *>(userData)); }

class VthTbarTest : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    if (HasFatalFailure()) return;
    g_tbarCalls = &calls_;
    saved_ = vth_tbar_setCurrent(vth_tbar_new());
    ASSERT_NE(vth_tbar_current(), nullptr);
  }
  void TearDown() override {
    vth_tbar_delete(vth_tbar_setCurrent(saved_));
    g_tbarCalls = nullptr;
    for (PM_HWND w : windows_) pm_destroyWindow(w);
    VthTest::TearDown();
  }

  PM_HWND window(int32_t cx, int32_t cy) {
    PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, cx, cy, 0, PM_HWND_TOP, 0, nullptr,
                                nullptr);
    windows_.push_back(w);
    return w;
  }

  // The windows of the list from the first element on, as letters of `names`.
  std::string order(const std::vector<std::pair<PM_HWND, char>> &names) {
    std::string out;
    VTH_TBAR_EL *first = vth_tbar_current()->first;
    if (first == nullptr) return out;
    VTH_TBAR_EL *e = first;
    do {
      for (const auto &n : names)
        if (n.first == e->window) out += n.second;
      EXPECT_EQ(e->next->prev, e);
      e = e->next;
    } while (e != first && out.size() < 20);
    return out;
  }

  int attach(PM_HWND w, PM_HWND ref, int kind, int mode, const char *user) {
    return vth_tbar_attach(w, ref, kind, mode, tbarRecord, const_cast<char *>(user), nullptr, 0, 0, nullptr);
  }

  TbarCalls calls_;
  VTH_TBAR *saved_ = nullptr;
  std::vector<PM_HWND> windows_;
};

TEST_F(VthTbarTest, InsertModesAndDetachKeepTheRingWhole) {
  PM_HWND a = window(10, 10), b = window(10, 10), c = window(10, 10), d = window(10, 10), e = window(10, 10),
          stray = window(10, 10);
  const std::vector<std::pair<PM_HWND, char>> names{{a, 'a'}, {b, 'b'}, {c, 'c'}, {d, 'd'}, {e, 'e'}};
  EXPECT_EQ(vth_tbar_istoolbar(), 0);
  ASSERT_EQ(attach(a, 0, 0, 3, "a"), 0);
  ASSERT_EQ(attach(b, 0, 0, 0, "b"), 0);  // front
  EXPECT_EQ(order(names), "ba");
  ASSERT_EQ(attach(c, a, 0, 1, "c"), 0);  // in front of a, and first: b follows a round the ring
  EXPECT_EQ(order(names), "cab");
  ASSERT_EQ(attach(d, b, 0, 2, "d"), 0);  // behind b
  EXPECT_EQ(order(names), "cabd");
  // A reference window without an element: mode 1 at the front, 2 at the end.
  ASSERT_EQ(attach(e, stray, 0, 2, "e"), 0);
  EXPECT_EQ(order(names), "cabde");
  EXPECT_EQ(vth_tbar_detach(e), 1);
  ASSERT_EQ(attach(e, stray, 0, 1, "e"), 0);
  EXPECT_EQ(order(names), "ecabd");
  // An unknown mode attaches nothing.
  EXPECT_EQ(attach(stray, 0, 0, 7, "x"), 7);
  EXPECT_EQ(order(names), "ecabd");
  EXPECT_EQ(vth_tbar_detach(stray), 0);

  // Detaching the first makes the next one first; the last leaves none.
  EXPECT_EQ(vth_tbar_detach(e), 1);
  EXPECT_EQ(order(names), "cabd");
  for (PM_HWND w : {c, b, d}) EXPECT_EQ(vth_tbar_detach(w), 1);
  EXPECT_EQ(order(names), "a");
  EXPECT_EQ(vth_tbar_detach(a), 1);
  EXPECT_EQ(vth_tbar_current()->first, nullptr);
  EXPECT_EQ(vth_tbar_istoolbar(), 0);
  EXPECT_EQ((calls_.seen), (std::vector<std::string>{"e", "e", "c", "b", "d", "a"}));
}

TEST_F(VthTbarTest, ReplaceCallsTheOldCallbackOnceAndDeleteCallsEveryOne) {
  PM_HWND a = window(10, 10), b = window(10, 10), c = window(10, 10);
  void *admA = reinterpret_cast<void *>(0x1234), *admC = reinterpret_cast<void *>(0x5678);
  ASSERT_EQ(vth_tbar_attach(a, 0, 0, 3, tbarRecord, const_cast<char *>("old"), &admA, 4, 5, nullptr), 0);
  ASSERT_EQ(attach(b, 0, 1, 3, "b"), 0);
  vth_tbar_setvisible(a);
  EXPECT_EQ(vth_tbar_isvisible(a), 1);
  VTH_TBAR_EL *el = vth_tbar_replace(a, c, tbarRecord, const_cast<char *>("new"), &admC, 6, 7, &admC);
  ASSERT_NE(el, nullptr);
  EXPECT_EQ(calls_.seen, std::vector<std::string>{"old"});
  EXPECT_EQ(vth_tbar_isvisible(c), 0);
  EXPECT_EQ(el->shown, 1);
  EXPECT_EQ(vth_tbar_getdxbid(c), 6);
  EXPECT_EQ(vth_tbar_getobjbid(c), 7);
  EXPECT_EQ(vth_tbar_gettlvUpdateHook(c), &admC);
  EXPECT_EQ(vth_tbar_getobjbid(a), 0);
  EXPECT_EQ(vth_tbar_replace(a, b, nullptr, nullptr, nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(vth_tbar_getFirstAdm(), admC);
  EXPECT_EQ(vth_tbar_getadm(const_cast<char *>("new")), admC);
  EXPECT_EQ(vth_tbar_getNextAdm(admC), nullptr);  // b has none: its adm is null
  EXPECT_EQ(vth_tbar_getLastAdm(), nullptr);

  calls_.seen.clear();
  EXPECT_EQ(vth_tbar_delete(vth_tbar_setCurrent(vth_tbar_new())), 0);
  EXPECT_EQ(calls_.seen, (std::vector<std::string>{"new", "b"}));
  EXPECT_EQ(vth_tbar_delete(nullptr), -1);
}

TEST_F(VthTbarTest, RolesKeepTheirNamesAndGoWithTheirElement) {
  PM_HWND a = window(10, 10), b = window(10, 10), none = window(10, 10);
  ASSERT_EQ(attach(a, 0, 0, 3, "a"), 0);
  ASSERT_EQ(attach(b, 0, 0, 3, "b"), 0);
  const int softkeysBefore = vth_tbar_setSoftkey(0);
  EXPECT_EQ(vth_tbar_issoftkey(), 0);
  EXPECT_EQ(vth_tbar_set(a, VTH_TBAR_SOFTKEY, "skbuf"), 1);
  EXPECT_EQ(vth_tbar_issoftkey(), 1);
  EXPECT_STREQ(vth_tbar_getsoftkeyname(), "skbuf");
  EXPECT_EQ(vth_tbar_set(a, VTH_TBAR_SOFTKEY, ""), 1);  // an empty text keeps the name
  EXPECT_STREQ(vth_tbar_getsoftkeyname(), "skbuf");
  EXPECT_EQ(vth_tbar_set(b, VTH_TBAR_STATUS, "a much longer status buffer name"), 1);
  EXPECT_STREQ(vth_tbar_getstatusname(), "a much longer status buffer name");
  EXPECT_EQ(vth_tbar_set(b, VTH_TBAR_MESSAGE, "msg"), 1);
  EXPECT_EQ(vth_tbar_set(b, VTH_TBAR_GUIDANCE, nullptr), 1);
  EXPECT_EQ(vth_tbar_getguidancename(), nullptr);
  EXPECT_EQ(vth_tbar_isguidance(), 1);
  EXPECT_EQ(vth_tbar_set(b, 9, "x"), 9);
  EXPECT_EQ(vth_tbar_set(none, VTH_TBAR_STATUS, "x"), 0);

  // Detaching gives up the roles and their names; the others stay.
  EXPECT_EQ(vth_tbar_detach(a), 1);
  EXPECT_EQ(vth_tbar_issoftkey(), 0);
  EXPECT_EQ(vth_tbar_getsoftkeyname(), nullptr);
  EXPECT_EQ(vth_tbar_isstatus(), 1);
  EXPECT_STREQ(vth_tbar_getmessagename(), "msg");
  EXPECT_EQ(vth_tbar_detach(b), 1);
  EXPECT_EQ(vth_tbar_isstatus() + vth_tbar_ismessage() + vth_tbar_isguidance(), 0);
  vth_tbar_setSoftkey(softkeysBefore);
}

TEST_F(VthTbarTest, WithoutARecordEverythingIsEmpty) {
  VTH_TBAR *mine = vth_tbar_setCurrent(nullptr);
  PM_HWND a = window(10, 10);
  EXPECT_EQ(attach(a, 0, 0, 0, "a"), -1);
  EXPECT_EQ(vth_tbar_detach(a), 0);
  EXPECT_EQ(vth_tbar_set(a, 0, "x"), 0);
  EXPECT_EQ(vth_tbar_istoolbar(), 0);
  EXPECT_EQ(vth_tbar_getsoftkeyname(), nullptr);
  EXPECT_EQ(vth_tbar_getFirstAdm(), nullptr);
  EXPECT_EQ(vth_tbar_getsoftkeyqel(), nullptr);
  vth_tbar_setCurrent(mine);
}

TEST_F(VthTbarTest, LayoutPlacesOneElementPerEdgeAroundTheFrame) {
  // Frame 100..500 x 50..350 (bottom-left origin); offsets l 2, b 3, r 4, t 5.
  struct Case {
    int kind;
    int32_t cx, cy;
    PM_RECT want;
  } cases[] = {
      {VTH_TBAR_TOP, 400, 20, {102, 325, 502, 345}},    // top offset 5 -> 25
      {VTH_TBAR_LEFT, 30, 100, {102, 225, 132, 325}},   // under the top element; left 2 -> 32
      {VTH_TBAR_RIGHT, 40, 60, {456, 265, 496, 325}},   // right 4 -> 44
      {VTH_TBAR_BOTTOM, 200, 15, {132, 53, 332, 68}},   // right of the left element
      {VTH_TBAR_TOP, 100, 10, {132, 315, 232, 325}},    // below the first top one
  };
  std::vector<PM_HWND> ws;
  for (const Case &c : cases) {
    ws.push_back(window(c.cx, c.cy));
    ASSERT_EQ(attach(ws.back(), 0, c.kind, 3, "x"), 0);
  }
  const PM_RECT frame{100, 50, 500, 350};
  PM_RECT got[5]{};
  ASSERT_EQ(vth_tbar_layout(vth_tbar_current()->first, &frame, 2, 3, 4, 5, got, 5), 5);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].xLeft, cases[i].want.xLeft);
    EXPECT_EQ(got[i].yBottom, cases[i].want.yBottom);
    EXPECT_EQ(got[i].xRight, cases[i].want.xRight);
    EXPECT_EQ(got[i].yTop, cases[i].want.yTop);
  }

  // A hidden element takes no room; the move puts the others in place.
  vth_tbar_hide(ws[0]);
  PM_HWND frameWin = window(400, 300);
  pm_setWindowPos(frameWin, PM_HWND_TOP, 100, 50, 400, 300, SWP_MOVE | SWP_SIZE);
  EXPECT_EQ(vth_tbar_move(vth_tbar_current()->first, frameWin, 0, 0, 0, 0), 0);
  PM_SWP swp{};
  pm_queryWindowPos(ws[1], &swp);
  EXPECT_EQ(swp.x, 100);
  EXPECT_EQ(swp.y, 250);
  EXPECT_EQ(swp.cx, 30);
  EXPECT_EQ(swp.cy, 100);
  pm_queryWindowPos(ws[4], &swp);
  EXPECT_EQ(swp.x, 130);
  EXPECT_EQ(swp.y, 340);
}

}  // namespace

// Windows and messages of the operating-system layer on the window manager
// (headless): rectangles wherever a window lies, centred text, the window
// position rule, the desktop handle, points on a child's edge, keyboard
// messages, subclassing, properties, the loop and window timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "veq/osd_win.h"
#include "veq/pm.h"
#include "pm_fixture.h"
#include "veq/pm_gpi.h"

namespace {

struct Seen {
  PM_HWND hwnd;
  uint32_t msg;
  PM_MP mp1, mp2;
};
std::vector<Seen> g_seen;  // messages of the "OsdRec" class (test thread only)

PM_MR recProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  g_seen.push_back({h, msg, mp1, mp2});
  if (msg == WM_USER + 7) return mp1 + mp2;  // a result for the send test
  return osd_win_defProc(h, msg, mp1, mp2);
}

// Paints the client white with "HI" centred in it.
PM_MR textProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_PAINT) return osd_win_defProc(h, msg, mp1, mp2);
  PM_RECT update, client;
  PM_HPS ps = osd_win_beginPaint(h, &update);
  osd_win_getClientRect(h, &client);
  pm_gpiFillRect(ps, &client, CLR_WHITE);
  osd_win_drawText(ps, "HI", -1, DT_CENTER | DT_VCENTER, &client);
  osd_win_endPaint(h, &update, ps);
  return 0;
}

PM_WNDPROC g_previous = nullptr;
std::vector<uint32_t> g_subSeen;
PM_MR subProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  g_subSeen.push_back(msg);
  if (msg == WM_USER + 9) return 99;  // kept from the window's own procedure
  return osd_win_callWindowProc(g_previous, h, msg, mp1, mp2);
}

class OsdWin : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(osd_win_registerClass(hab, "OsdRec", 0, recProc), 1);
    ASSERT_EQ(osd_win_registerClass(hab, "OsdText", 0, textProc), 1);
    g_seen.clear();
    g_subSeen.clear();
  }
  PM_HWND make(PM_HWND parent, int32_t x, int32_t y, int32_t cx, int32_t cy,
               const char *cls = "OsdRec", uint32_t style = WS_VISIBLE) {
    return osd_win_create(cls, "text", style, x, y, cx, cy, parent, 0, PM_HWND_TOP, 1);
  }
  // Dispatches what is queued now.
  void drain() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) osd_win_dispatchMessage(hab, &m);
  }
  std::vector<uint32_t> seenMsgs(PM_HWND h) {
    std::vector<uint32_t> v;
    for (auto &s : g_seen)
      if (s.hwnd == h) v.push_back(s.msg);
    return v;
  }
};

bool sameRect(const PM_RECT &a, const PM_RECT &b) {
  return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

TEST_F(OsdWin, ClientAndWindowRectanglesWhereverTheWindowLies) {
  const PM_POINT places[] = {{0, 0}, {300, 200}, {37, 411}};
  for (PM_POINT at : places) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
    PM_HWND w = make(PM_HWND_DESKTOP, at.x, at.y, 200, 100);
    ASSERT_NE(w, 0u);
    PM_RECT r;
    ASSERT_EQ(osd_win_getClientRect(w, &r), 1);
    EXPECT_TRUE(sameRect(r, PM_RECT{0, 0, 200, 100}));
    ASSERT_EQ(osd_win_getWindowRect(w, &r), 1);
    EXPECT_TRUE(sameRect(r, PM_RECT{at.x, at.y, at.x + 200, at.y + 100}));
    // A child's window rectangle is in screen position too.
    PM_HWND c = make(w, 10, 20, 50, 30);
    ASSERT_EQ(osd_win_getWindowRect(c, &r), 1);
    EXPECT_TRUE(sameRect(r, PM_RECT{at.x + 10, at.y + 20, at.x + 60, at.y + 50}));
    PM_POINT p{5, 6};
    ASSERT_EQ(osd_win_windowToScreen(c, &p), 1);
    EXPECT_EQ(p.x, at.x + 15);
    EXPECT_EQ(p.y, at.y + 26);
    ASSERT_EQ(osd_win_mapPoint(PM_HWND_DESKTOP, c, &p), 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    osd_win_destroy(w);
  }
  PM_RECT r{};
  EXPECT_EQ(osd_win_getClientRect(0x7ff0beef, &r), 0);
  EXPECT_EQ(osd_win_getWindowRect(0x7ff0beef, &r), 0);
}

// The bounding box of the dark pixels of a window (xLeft > xRight when none).
PM_RECT darkBox(PM_HWND w, int32_t cx, int32_t cy) {
  PM_RECT box{cx, cy, -1, -1};
  for (int32_t y = 0; y < cy; ++y)
    for (int32_t x = 0; x < cx; ++x) {
      uint32_t px = pm_headlessPixel(w, x, y);
      if (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF) < 384) {
        box.xLeft = std::min(box.xLeft, x);
        box.xRight = std::max(box.xRight, x);
        box.yBottom = std::min(box.yBottom, y);
        box.yTop = std::max(box.yTop, y);
      }
    }
  return box;
}

TEST_F(OsdWin, CentredTextLandsInTheMiddleWhereverTheWindowLies) {
  std::vector<uint32_t> first;
  for (PM_POINT at : {PM_POINT{0, 0}, PM_POINT{512, 333}}) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
    PM_HWND w = make(PM_HWND_DESKTOP, at.x, at.y, 200, 100, "OsdText");
    ASSERT_NE(w, 0u);
    ASSERT_EQ(osd_win_invalidateRect(w, nullptr), 1);
    ASSERT_EQ(osd_win_update(w), 1);
    PM_RECT box = darkBox(w, 200, 100);
    ASSERT_LE(box.xLeft, box.xRight) << "no text drawn";
    EXPECT_NEAR((box.xLeft + box.xRight) / 2.0, 99.5, 2.0);
    EXPECT_NEAR((box.yBottom + box.yTop) / 2.0, 49.5, 4.0);
    EXPECT_LT(box.xRight - box.xLeft, 40);
    // The very same pixels in both places.
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x) pixels.push_back(pm_headlessPixel(w, x, y));
    if (first.empty())
      first = pixels;
    else
      EXPECT_TRUE(first == pixels);
    osd_win_destroy(w);
  }
}

TEST_F(OsdWin, SetWindowPosOnlyReordersAndHides) {
  PM_HWND a = make(PM_HWND_DESKTOP, 10, 20, 200, 100);
  PM_HWND b = make(PM_HWND_DESKTOP, 30, 40, 120, 80);
  ASSERT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), b);
  EXPECT_NE(osd_win_setWindowPos(b, PM_HWND_BOTTOM, 555, 666, 77, 88), 0);
  PM_SWP swp;
  ASSERT_EQ(pm_queryWindowPos(b, &swp), 1);
  EXPECT_EQ(swp.x, 30);
  EXPECT_EQ(swp.y, 40);
  EXPECT_EQ(swp.cx, 120);
  EXPECT_EQ(swp.cy, 80);
  EXPECT_EQ(osd_win_isVisible(b), 0);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_BOTTOM), b);
  EXPECT_NE(osd_win_setWindowPos(b, PM_HWND_TOP, 0, 0, 0, 0), 0);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), b);
  EXPECT_NE(osd_win_bringToTop(a), 0);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), a);
  EXPECT_EQ(osd_win_setWindowPos(0x7ff0beef, PM_HWND_TOP, 0, 0, 0, 0), 0);
}

TEST_F(OsdWin, IsWindowAsksTheOwningAnchorBlock) {
  EXPECT_EQ(osd_win_isWindow(PM_HWND_DESKTOP), 1);
  PM_HWND w = make(PM_HWND_DESKTOP, 0, 0, 50, 50);
  EXPECT_EQ(osd_win_isWindow(w), 1);
  // A window of another thread is a window too.
  PM_HWND other = 0;
  bool made = false, done = false;
  std::mutex m;
  std::condition_variable cv;
  std::thread t([&] {
    PM_HAB h = pm_initialize();
    pm_createMsgQueue(h, 0);
    PM_HWND o = osd_win_create("OsdRec", "", 0, 0, 0, 10, 10, PM_HWND_OBJECT, 0, PM_HWND_TOP, 1);
    std::unique_lock l(m);
    other = o;
    made = true;
    cv.notify_all();
    cv.wait(l, [&] { return done; });
    l.unlock();
    pm_destroyMsgQueue(h);
    pm_terminate(h);
  });
  {
    std::unique_lock l(m);
    cv.wait(l, [&] { return made; });
  }
  EXPECT_NE(other, 0u);
  EXPECT_EQ(osd_win_isWindow(other), 1);
  {
    std::lock_guard l(m);
    done = true;
  }
  cv.notify_all();
  t.join();
  EXPECT_EQ(osd_win_isWindow(other), 0);  // gone with its thread's queue
  osd_win_destroy(w);
  EXPECT_EQ(osd_win_isWindow(w), 0);
  EXPECT_EQ(osd_win_isWindow(0), 0);
  EXPECT_EQ(osd_win_isWindow(0x7ff0beef), 0);
}

TEST_F(OsdWin, PointInChildWindowCountsAllFourEdges) {
  PM_HWND parent = make(PM_HWND_DESKTOP, 100, 100, 300, 200);
  PM_HWND child = make(parent, 50, 40, 60, 30);
  struct Case {
    PM_POINT pt;
    int want;
  } cases[] = {
      {{110, 50}, 1},  // right edge
      {{111, 50}, 0},  {{50, 40}, 1},  // bottom-left corner
      {{110, 70}, 1},  // top-right corner
      {{80, 71}, 0},   {{49, 55}, 0}, {{80, 39}, 0}, {{80, 55}, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(osd_win_pointInChildWindow(parent, child, &c.pt), c.want)
        << c.pt.x << "," << c.pt.y;
  PM_POINT p{80, 55};
  EXPECT_EQ(osd_win_pointInChildWindow(parent, 0x7ff0beef, &p), 0);
}

TEST_F(OsdWin, KeyboardMessageFunctions) {
  struct Case {
    PM_MP mp1, mp2;
    int32_t getVK, inputChar, virtualKey;
  } cases[] = {
      {KC_CHAR, 0x00200041, 0x20, 0x41, 0},
      {KC_CHAR, 0x41, 0x41, 0x41, 0},
      {KC_VIRTUALKEY, 0x00160000, 0x16, 0, 0x16},
      {KC_VIRTUALKEY | KC_CHAR, 0x00160041, 0x16, 0x41, 0x16},
      {KC_CTRL, 0x0041, 0x41, 0x41, 0},
      {KC_ALT, 0x1261, 0x1261, 0x61, 0},
      {KC_SHIFT | KC_SCANCODE, 0x0041, 0, 0, 0},
      // Only the low byte of mp1 holds the flags looked at.
      {0x2A010000 | KC_SCANCODE, 0x00200041, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mp1 << " " << c.mp2);
    EXPECT_EQ(osd_win_wMKeyDownGetVK(c.mp1, c.mp2), c.getVK);
    EXPECT_EQ(osd_win_getInputChar(c.mp1, c.mp2), c.inputChar);
    EXPECT_EQ(osd_win_getVirtualKey(c.mp1, c.mp2), c.virtualKey);
  }
  PM_MP mp1 = KC_VIRTUALKEY | KC_SCANCODE | PM_MP{0x2A} << 24, mp2 = 0x00160000;
  EXPECT_EQ(osd_win_wMKeyDownSetVK(&mp1, &mp2, 0x0D), PM_MP{0x0D});
  EXPECT_EQ(mp1, KC_CHAR | KC_SCANCODE | PM_MP{0x2A} << 24);
  EXPECT_EQ(mp2, PM_MP{0x0D});
  EXPECT_EQ(osd_win_getInputChar(mp1, mp2), 0x0D);
}

TEST_F(OsdWin, MessagesAndTheLoop) {
  PM_HWND w = make(PM_HWND_DESKTOP, 0, 0, 50, 50, "OsdRec", 0);
  g_seen.clear();
  EXPECT_EQ(osd_win_sendMessage(w, WM_USER + 7, 3, 4), PM_MR{7});
  EXPECT_NE(osd_win_postMessage(w, WM_USER + 1, 1, 0), 0);
  EXPECT_NE(osd_win_postMessage(w, WM_USER + 2, 2, 0), 0);
  EXPECT_EQ(osd_win_postMessage(0x7ff0beef, WM_USER, 0, 0), 0);
  PM_QMSG m;
  for (uint32_t want : {WM_USER + 1, WM_USER + 2}) {
    ASSERT_EQ(osd_win_getMessage(hab, &m), 1);
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.msg, want);
    EXPECT_EQ(osd_win_translateMessage(&m), 0);
    osd_win_dispatchMessage(hab, &m);
  }
  EXPECT_EQ(seenMsgs(w), (std::vector<uint32_t>{WM_USER + 7, WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(osd_win_callWindowProc(recProc, w, WM_USER + 7, 10, 5), PM_MR{15});
  // WM_CLOSE's default posts WM_QUIT, which ends the loop.
  osd_win_postMessage(w, WM_CLOSE, 0, 0);
  ASSERT_EQ(osd_win_getMessage(hab, &m), 1);
  osd_win_dispatchMessage(hab, &m);
  EXPECT_EQ(osd_win_getMessage(hab, &m), 0);
  EXPECT_EQ(m.msg, WM_QUIT);

  char name[16];
  EXPECT_EQ(osd_win_getClassName(w, name, sizeof name), 1);
  EXPECT_STREQ(name, "OsdRec");
  EXPECT_EQ(osd_win_getClassName(0x7ff0beef, name, sizeof name), 0);
  EXPECT_EQ(osd_win_registerClass(hab, "NoProc", 0, nullptr), 0);
}

TEST_F(OsdWin, SubclassSeesMessagesFirstAndPassesThemOn) {
  PM_HWND w = make(PM_HWND_DESKTOP, 0, 0, 50, 50, "OsdRec", 0);
  g_previous = osd_win_setSubClass(w, subProc);
  ASSERT_EQ(g_previous, recProc);
  EXPECT_EQ(osd_win_getWindowProc(w), subProc);
  g_seen.clear();
  EXPECT_EQ(osd_win_sendMessage(w, WM_USER + 7, 1, 2), PM_MR{3});
  EXPECT_EQ(osd_win_sendMessage(w, WM_USER + 9, 0, 0), PM_MR{99});
  EXPECT_EQ(g_subSeen, (std::vector<uint32_t>{WM_USER + 7, WM_USER + 9}));
  EXPECT_EQ(seenMsgs(w), (std::vector<uint32_t>{WM_USER + 7}));
  EXPECT_EQ(osd_win_removeSubClass(w, g_previous), subProc);
  EXPECT_EQ(osd_win_getWindowProc(w), recProc);
  osd_win_sendMessage(w, WM_USER + 9, 0, 0);
  EXPECT_EQ(g_subSeen.size(), 2u);
}

TEST_F(OsdWin, PropertiesLiveInTheWordsTheClassReserves) {
  int a = 0, b = 0;
  // A class of this layer has no window words.
  PM_HWND plain = make(PM_HWND_DESKTOP, 0, 0, 10, 10, "OsdRec", 0);
  EXPECT_EQ(osd_win_addProperty(plain, 0, &a), 0);
  EXPECT_EQ(osd_win_getProperty(plain, 0), nullptr);
  ASSERT_EQ(pm_registerClass(hab, "OsdWords", recProc, 0, 8), 1);
  PM_HWND w = make(PM_HWND_DESKTOP, 0, 0, 10, 10, "OsdWords", 0);
  EXPECT_EQ(osd_win_addProperty(w, 0, &a), 1);
  EXPECT_EQ(osd_win_addProperty(w, 4, &b), 1);
  EXPECT_EQ(osd_win_getProperty(w, 0), &a);
  EXPECT_EQ(osd_win_getProperty(w, 4), &b);
  EXPECT_EQ(osd_win_removeProperty(w, 0), 1);
  EXPECT_EQ(osd_win_getProperty(w, 0), nullptr);
  EXPECT_EQ(osd_win_getProperty(w, 4), &b);
  EXPECT_EQ(osd_win_addProperty(w, 8, &a), 0);
}

int collect(PM_HWND child, void *user) {
  static_cast<std::vector<PM_HWND> *>(user)->push_back(child);
  return 0;  // the answer does not end the enumeration
}

TEST_F(OsdWin, EnumChildWindowsVisitsEachChildTopFirst) {
  PM_HWND p = make(PM_HWND_DESKTOP, 0, 0, 100, 100);
  PM_HWND c1 = make(p, 0, 0, 10, 10), c2 = make(p, 20, 0, 10, 10), c3 = make(p, 40, 0, 10, 10);
  make(c1, 0, 0, 5, 5);  // a grandchild is not visited
  std::vector<PM_HWND> seen;
  EXPECT_EQ(osd_win_enumChildWindows(p, collect, &seen), 1);
  EXPECT_EQ(seen, (std::vector<PM_HWND>{c3, c2, c1}));
  EXPECT_EQ(osd_win_enumChildWindows(0x7ff0beef, collect, &seen), 0);
}

TEST_F(OsdWin, TextStateAndFocus) {
  PM_HWND w = make(PM_HWND_DESKTOP, 0, 0, 100, 100, "OsdRec", 0);
  ASSERT_EQ(osd_win_setText(w, "Hello"), 1);
  EXPECT_EQ(osd_win_getTextLength(w), 5);
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(osd_win_getText(w, buf, 3), 3);  // 3 characters and a NUL
  EXPECT_STREQ(buf, "Hel");
  EXPECT_EQ(buf[4], 'x');

  EXPECT_EQ(osd_win_isVisible(w), 0);
  osd_win_show(w);
  EXPECT_NE(osd_win_isVisible(w), 0);
  osd_win_hide(w);
  EXPECT_EQ(osd_win_isVisible(w), 0);
  osd_win_showNoActive(w);
  EXPECT_NE(osd_win_isVisible(w), 0);

  osd_win_disable(w);
  EXPECT_EQ(osd_win_isEnabled(w), 0);
  EXPECT_EQ(osd_win_isDisabled(w), 1);
  osd_win_enable(w);
  EXPECT_NE(osd_win_isEnabled(w), 0);
  EXPECT_EQ(osd_win_isDisabled(w), 0);

  EXPECT_EQ(osd_win_IsIconic(w), 0);
  uint32_t before = osd_win_getWindowStyle(w);
  EXPECT_EQ(osd_win_setWindowStyle(w, before | WS_MINIMIZED), before);
  EXPECT_EQ(osd_win_IsIconic(w), 1);

  PM_HWND c = make(w, 0, 0, 10, 10);
  EXPECT_EQ(osd_win_getParentHandle(c), w);
  EXPECT_EQ(osd_win_getParentHandle(w), PM_HWND_DESKTOP);
  EXPECT_NE(osd_win_setFocus(c), 0);
  EXPECT_EQ(osd_win_getFocus(), c);
  PM_HWND other = make(PM_HWND_DESKTOP, 0, 0, 10, 10);
  EXPECT_NE(osd_win_activate(other), 0);
  EXPECT_EQ(pm_queryActiveWindow(), other);
}

TEST_F(OsdWin, PointerAndMouseMessages) {
  PM_HWND w = make(PM_HWND_DESKTOP, 300, 200, 200, 100);
  PM_HWND c = make(w, 10, 20, 50, 30);
  PM_HWND inner = make(c, 0, 0, 20, 20);
  ASSERT_EQ(pm_setPointerPos(350, 260), 1);
  PM_POINT p;
  ASSERT_EQ(osd_win_getCursorPos(w, &p), 1);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 60);
  EXPECT_EQ(osd_win_getCursorPos(0x7ff0beef, &p), 0);

  PM_POINT onChild{15, 25}, onNothing{150, 80};
  EXPECT_EQ(osd_win_childWindowFromPoint(w, &onChild), c);  // one level only
  EXPECT_NE(osd_win_childWindowFromPoint(w, &onChild), inner);
  EXPECT_EQ(osd_win_childWindowFromPoint(w, &onNothing), w);

  g_seen.clear();
  EXPECT_EQ(osd_win_leftButtonClick(c, 7, 9), 1);
  drain();
  std::vector<Seen> got;
  for (auto &s : g_seen)
    if (s.hwnd == c && (s.msg == WM_BUTTON1DOWN || s.msg == WM_BUTTON1UP)) got.push_back(s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, WM_BUTTON1DOWN);
  EXPECT_EQ(got[1].msg, WM_BUTTON1UP);
  for (auto &s : got) {
    EXPECT_EQ(s.mp1, PM_MP{7 | 9 << 16});
    EXPECT_EQ(s.mp2, PM_MP{0});
  }
  EXPECT_EQ(osd_win_leftButtonClick(0x7ff0beef, 1, 1), 0);

  PM_POINT q;
  osd_win_wmButtonDownPoint(&q, 0xFFFE0005u, 0);
  EXPECT_EQ(q.x, 5);
  EXPECT_EQ(q.y, 0xFFFE);  // taken as unsigned
}

TEST_F(OsdWin, TextExtentOfTheWindowPresentationSpace) {
  PM_HWND w = make(PM_HWND_DESKTOP, 0, 0, 200, 100);
  PM_HPS ps = osd_win_getWindowDC(w);
  ASSERT_NE(ps, 0u);
  PM_FONTMETRICS fm;
  ASSERT_EQ(pm_gpiQueryFontMetrics(ps, &fm), 1);
  int32_t ext[2] = {-1, -1};
  ASSERT_EQ(osd_win_getTextExtent(ps, "ABC", 3, ext), 1);
  EXPECT_EQ(ext[0], 3 * fm.avgCharWidth);  // the default font is monospaced
  EXPECT_EQ(ext[1], 0);
  EXPECT_EQ(osd_win_getTextExtentWidth(ps, "ABCD", -1), 4 * fm.avgCharWidth);
  PM_RECT r{0, 0, 200, 100};
  EXPECT_EQ(osd_win_drawText(ps, "ABCD", -1, DT_LEFT, &r), 4);
  EXPECT_EQ(osd_win_releaseWindowDC(w, ps), 1);
}

TEST_F(OsdWin, ColourAndBrushOperationsDoNothing) {
  EXPECT_EQ(osd_win_getBkBrush(1), 0);
  EXPECT_EQ(osd_win_setBkBrush(1, 5), 0);
  EXPECT_EQ(osd_win_setTextColor(1, 5), 0);
  EXPECT_EQ(osd_win_setBackColor(1, 5), 0);
  EXPECT_EQ(osd_win_setBackMode(1, 2), 0);
  EXPECT_EQ(osd_win_getSystemColor(3), 0);
}

TEST_F(OsdWin, WindowTimersFireAtTheirPeriod) {
  PM_HWND w = make(PM_HWND_DESKTOP, 0, 0, 10, 10, "OsdRec", 0);
  constexpr uint32_t kPeriod = 20;
  auto start = std::chrono::steady_clock::now();
  ASSERT_NE(osd_timer_set(hab, w, 5, kPeriod), 0u);
  PM_QMSG m;
  int ticks = 0;
  while (ticks < 5) {
    ASSERT_EQ(osd_win_getMessage(hab, &m), 1);
    if (m.msg == WM_TIMER && m.hwnd == w && m.mp1 == 5) ++ticks;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  // Ticks never come closer than a period (missed ones do not pile up), so
  // five of them span at least four periods.
  EXPECT_GE(ms, 4 * kPeriod);
  // Stopped, it stays quiet while another timer of three periods ticks.
  ASSERT_EQ(osd_timer_kill(hab, w, 5), 1);
  ASSERT_NE(osd_timer_set(hab, w, 6, 3 * kPeriod), 0u);
  for (;;) {
    ASSERT_EQ(osd_win_getMessage(hab, &m), 1);
    if (m.msg != WM_TIMER) continue;
    EXPECT_NE(m.mp1, PM_MP{5});
    if (m.mp1 == 6) break;
  }
  osd_timer_kill(hab, w, 6);
  EXPECT_EQ(osd_timer_kill(hab, w, 6), 0);
}

}  // namespace

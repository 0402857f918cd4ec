// Windows: rectangles and mapping, z-order, visibility, invalidation and
// WM_PAINT, presentation spaces and window images, words, text, focus and
// activation (with WM_FOCUSCHANGE and the WM_ADJUSTWINDOWPOS offer), input
// routing, character grids, handles.
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <tuple>

#include "pm_fixture.h"
#include "veq/pm_gpi.h"

namespace {

std::string temp_path(const char *name) {
  const char *dir = getenv("VEQ_RUNDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name + "_" + std::to_string(getpid()) + ".png";
}

TEST_F(PmTest, RectanglesAndMapping) {
  PM_HWND t = top(300, 200, 200, 100);
  PM_HWND c = child(t, 20, 10, 50, 40);
  ASSERT_TRUE(t && c);
  PM_RECT r;
  ASSERT_EQ(pm_queryWindowRect(t, &r), 1);
  EXPECT_EQ((std::vector<int>{r.xLeft, r.yBottom, r.xRight, r.yTop}),
            (std::vector<int>{0, 0, 200, 100}));
  PM_POINT p[2] = {{0, 0}, {50, 40}};
  ASSERT_EQ(pm_mapWindowPoints(c, PM_HWND_DESKTOP, p, 2), 1);
  EXPECT_EQ(p[0].x, 320);
  EXPECT_EQ(p[0].y, 210);
  EXPECT_EQ(p[1].x, 370);
  EXPECT_EQ(p[1].y, 250);
  ASSERT_EQ(pm_mapWindowPoints(PM_HWND_DESKTOP, c, p, 1), 1);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(pm_mapWindowPoints(c, 0x7F000001, p, 1), 0);
  // Point lookup: one level or deep; the edge belongs to the left/bottom.
  PM_POINT in{20, 10}, out{70, 10};
  EXPECT_EQ(pm_windowFromPoint(t, &in, 0), c);
  EXPECT_EQ(pm_windowFromPoint(t, &out, 0), t);
  PM_POINT desk{330, 220};
  EXPECT_EQ(pm_windowFromPoint(PM_HWND_DESKTOP, &desk, 0), t);
  EXPECT_EQ(pm_windowFromPoint(PM_HWND_DESKTOP, &desk, 1), c);
  EXPECT_EQ(pm_isWindow(0, PM_HWND_DESKTOP), 1);
  EXPECT_EQ(pm_isWindow(hab, t), 1);
  EXPECT_EQ(pm_isWindow(hab + 1, t), 0);
  EXPECT_EQ(pm_querySysValue(SV_CXSCREEN), 1280);
}

TEST_F(PmTest, SetWindowPosMovesSizesAndSendsMessages) {
  PM_HWND t = top(0, 0, 100, 100);
  ASSERT_EQ(pm_setWindowPos(t, 0, 5, 6, 70, 80, SWP_MOVE | SWP_SIZE), 1);
  PM_SWP swp;
  ASSERT_EQ(pm_queryWindowPos(t, &swp), 1);
  EXPECT_EQ((std::vector<int>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<int>{5, 6, 70, 80}));
  auto sizes = pm_seen_of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().mp1, PM_MP(100 | 100 << 16));
  EXPECT_EQ(sizes.back().mp2, PM_MP(70 | 80 << 16));
  EXPECT_EQ(pm_seen_of(WM_MOVE).size(), 1u);
  // Z-order and hiding without moving.
  ASSERT_EQ(pm_setWindowPos(t, PM_HWND_BOTTOM, 999, 999, 1, 1, SWP_ZORDER | SWP_HIDE), 1);
  ASSERT_EQ(pm_queryWindowPos(t, &swp), 1);
  EXPECT_EQ((std::vector<int>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<int>{5, 6, 70, 80}));
  EXPECT_EQ(pm_isWindowVisible(t), 0);
}

TEST_F(PmTest, ZOrderOfSiblings) {
  PM_HWND t = top(0, 0, 100, 100);
  PM_HWND a = child(t, 0, 0, 50, 50, 1);
  PM_HWND b = child(t, 0, 0, 50, 50, 2);
  PM_HWND c = child(t, 0, 0, 50, 50, 3);
  auto order = [&] {
    std::vector<PM_HWND> v;
    for (PM_HWND h = pm_queryWindow(t, QW_TOP); h; h = pm_queryWindow(h, QW_NEXT)) v.push_back(h);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<PM_HWND>{c, b, a}));  // the newest on top
  pm_setWindowPos(c, PM_HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
  EXPECT_EQ(order(), (std::vector<PM_HWND>{b, a, c}));
  pm_setWindowPos(b, a, 0, 0, 0, 0, SWP_ZORDER);
  EXPECT_EQ(order(), (std::vector<PM_HWND>{a, b, c}));
  pm_setWindowPos(c, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  EXPECT_EQ(order(), (std::vector<PM_HWND>{c, a, b}));
  PM_POINT p{10, 10};
  EXPECT_EQ(pm_windowFromPoint(t, &p, 0), c);  // the topmost wins
  EXPECT_EQ(pm_queryWindow(a, QW_PREV), c);
  EXPECT_EQ(pm_queryWindow(t, QW_BOTTOM), b);
  std::vector<PM_HWND> seen;
  pm_enumChildren(t, [](PM_HWND h, void *u) {
    static_cast<std::vector<PM_HWND> *>(u)->push_back(h);
    return 1;
  }, &seen);
  EXPECT_EQ(seen, order());
  EXPECT_EQ(pm_windowFromId(t, 2), b);
}

TEST_F(PmTest, DestroyTakesChildrenAndOwnedWindows) {
  PM_HWND t = top(0, 0, 100, 100);
  PM_HWND c = child(t, 0, 0, 10, 10);
  PM_HWND owned = pm_createWindow(PM_HWND_DESKTOP, "Rec", "", 0, 0, 0, 5, 5, t, PM_HWND_TOP, 9,
                                  nullptr, nullptr);
  pm_setFocus(c);
  EXPECT_EQ(pm_queryFocus(), c);
  ASSERT_EQ(pm_destroyWindow(t), 1);
  EXPECT_EQ(pm_isWindow(0, t), 0);
  EXPECT_EQ(pm_isWindow(0, c), 0);
  EXPECT_EQ(pm_isWindow(0, owned), 0);
  EXPECT_EQ(pm_queryFocus(), 0u);
  EXPECT_EQ(pm_seen_of(WM_DESTROY).size(), 3u);
  EXPECT_EQ(pm_destroyWindow(t), 0);
  EXPECT_EQ(pm_destroyWindow(PM_HWND_DESKTOP), 0);
}

TEST_F(PmTest, WordsTextStyleAndClass) {
  PM_HWND t = top(0, 0, 10, 10, 0x1234);
  int x = 0;
  EXPECT_EQ(pm_setWindowPtr(t, 4, &x), 1);
  EXPECT_EQ(pm_queryWindowPtr(t, 4), &x);
  EXPECT_EQ(pm_queryWindowPtr(t, 0), nullptr);
  EXPECT_EQ(pm_setWindowPtr(t, 16, &x), 0);  // the class has 16 bytes
  EXPECT_EQ(pm_setWindowPtr(t, 2, &x), 0);
  EXPECT_EQ(pm_setWindowPtr(t, -4, &x), 0);
  EXPECT_EQ(pm_setWindowULong(t, 12, 0xDEADBEEF), 1);
  EXPECT_EQ(pm_queryWindowULong(t, 12), 0xDEADBEEFu);
  char buf[8];
  ASSERT_EQ(pm_setWindowText(t, "Hello, world"), 1);
  EXPECT_EQ(pm_queryWindowTextLength(t), 12);
  EXPECT_EQ(pm_queryWindowText(t, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Hello, ");
  EXPECT_EQ(pm_queryClassName(t, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "Rec");
  EXPECT_EQ(pm_queryWindowStyle(t), 0x1234u);
  EXPECT_EQ(pm_setWindowStyle(t, WS_VISIBLE | 0x10), 0x1234u);
  EXPECT_EQ(pm_isWindowVisible(t), 1);
  EXPECT_EQ(pm_enableWindow(t, 0), 1);
  EXPECT_EQ(pm_isWindowEnabled(t), 0);
  EXPECT_EQ(pm_queryWindowStyle(t), WS_VISIBLE | WS_DISABLED | 0x10);
  EXPECT_EQ(pm_createWindow(PM_HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0,
                            nullptr, nullptr),
            0u);
}

TEST_F(PmTest, InvalidationGivesPaintParentsFirst) {
  PM_HWND t = top(0, 0, 100, 100);
  PM_HWND c = child(t, 10, 10, 20, 20);
  drain();
  {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  PM_RECT part{0, 0, 15, 15};
  pm_invalidateRect(t, &part, 1);
  PM_RECT u;
  ASSERT_EQ(pm_queryUpdateRect(t, &u), 1);
  ASSERT_EQ(pm_queryUpdateRect(c, &u), 1);  // the child under the area too
  EXPECT_EQ((std::vector<int>{u.xLeft, u.yBottom, u.xRight, u.yTop}),
            (std::vector<int>{0, 0, 5, 5}));
  drain();
  auto paints = pm_seen_of(WM_PAINT);
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0].hwnd, t);
  EXPECT_EQ(paints[1].hwnd, c);
  EXPECT_EQ(pm_queryUpdateRect(t, &u), 0);
  // A hidden window is not painted until it is shown.
  pm_showWindow(t, 0);
  pm_invalidateRect(t, nullptr, 1);
  drain();
  EXPECT_EQ(pm_seen_of(WM_PAINT).size(), 2u);
  pm_showWindow(t, 1);
  pm_updateWindow(t);
  EXPECT_EQ(pm_seen_of(WM_PAINT).size(), 4u);
}

// Paints its window: red everywhere, and a blue 10x10 box at its origin.
PM_MR paint_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_PAINT) {
    PM_RECT upd;
    PM_HPS ps = pm_beginPaint(h, &upd);
    PM_RECT all;
    pm_queryWindowRect(h, &all);
    pm_gpiFillRect(ps, &all, CLR_RED);
    PM_RECT box{0, 0, 10, 10};
    pm_gpiFillRect(ps, &box, CLR_BLUE);
    pm_endPaint(h, ps);
    return 0;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

TEST_F(PmTest, PaintingLandsBottomLeftAndPngShowsIt) {
  ASSERT_EQ(pm_registerClass(hab, "Paint", paint_proc, 0, 0), 1);
  PM_HWND t = pm_createWindow(PM_HWND_DESKTOP, "Rec", "", WS_VISIBLE, 100, 100, 80, 60, 0,
                              PM_HWND_TOP, 1, nullptr, nullptr);
  PM_HWND c = pm_createWindow(t, "Paint", "", WS_VISIBLE, 30, 20, 40, 30, 0, PM_HWND_TOP, 2,
                              nullptr, nullptr);
  pm_updateWindow(t);
  auto rgb = [](uint32_t px) { return px & 0xFFFFFF; };
  EXPECT_EQ(rgb(pm_headlessPixel(c, 0, 0)), 0x0000FFu);    // blue box at the origin
  EXPECT_EQ(rgb(pm_headlessPixel(c, 9, 9)), 0x0000FFu);
  EXPECT_EQ(rgb(pm_headlessPixel(c, 10, 10)), 0xFF0000u);  // red elsewhere
  EXPECT_EQ(rgb(pm_headlessPixel(c, 39, 29)), 0xFF0000u);
  EXPECT_EQ(rgb(pm_headlessPixel(t, 30, 20)), 0x0000FFu);  // same pixel seen from the parent
  EXPECT_EQ(rgb(pm_headlessPixel(t, 29, 20)), 0xFFFFFFu);  // the parent's own white
  std::string path = temp_path("pmwin");
  ASSERT_EQ(pm_headlessWritePng(c, path.c_str()), 1);
  cairo_surface_t *img = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(img), 40);
  EXPECT_EQ(cairo_image_surface_get_height(img), 30);
  // Bottom-left of the window is the PNG's last row, first column.
  const unsigned char *d = cairo_image_surface_get_data(img);
  uint32_t px;
  memcpy(&px, d + 29 * cairo_image_surface_get_stride(img), 4);
  EXPECT_EQ(px & 0xFFFFFF, 0x0000FFu);
  memcpy(&px, d, 4);
  EXPECT_EQ(px & 0xFFFFFF, 0xFF0000u);
  cairo_surface_destroy(img);
  std::remove(path.c_str());
  // A child partly outside its parent is clipped to it.
  pm_setWindowPos(c, 0, 60, 40, 40, 30, SWP_MOVE);
  pm_updateWindow(t);
  EXPECT_EQ(rgb(pm_headlessPixel(t, 79, 59)), 0xFF0000u);
  PM_RECT r;
  pm_queryWindowRect(t, &r);
  EXPECT_EQ(r.xRight, 80);
}

TEST_F(PmTest, ScrollMovesPixelsAndInvalidatesTheRest) {
  ASSERT_EQ(pm_registerClass(hab, "Paint", paint_proc, 0, 0), 1);
  PM_HWND t = pm_createWindow(PM_HWND_DESKTOP, "Paint", "", WS_VISIBLE, 0, 0, 40, 40, 0,
                              PM_HWND_TOP, 1, nullptr, nullptr);
  pm_updateWindow(t);
  ASSERT_EQ(pm_scrollWindow(t, 0, 10, nullptr), 1);
  EXPECT_EQ(pm_headlessPixel(t, 0, 10) & 0xFFFFFF, 0x0000FFu);  // the box moved up
  EXPECT_EQ(pm_headlessPixel(t, 0, 19) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(pm_headlessPixel(t, 0, 20) & 0xFFFFFF, 0xFF0000u);
  PM_RECT u;
  ASSERT_EQ(pm_queryUpdateRect(t, &u), 1);
  EXPECT_EQ((std::vector<int>{u.xLeft, u.yBottom, u.xRight, u.yTop}),
            (std::vector<int>{0, 0, 40, 10}));
}

TEST_F(PmTest, FocusAndActivationMessages) {
  PM_HWND a = top(0, 0, 50, 50);
  PM_HWND b = top(100, 0, 50, 50);
  PM_HWND bc = child(b, 0, 0, 10, 10);
  ASSERT_EQ(pm_setFocus(a), 1);
  EXPECT_EQ(pm_queryActiveWindow(), a);
  {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  ASSERT_EQ(pm_setFocus(bc), 1);
  EXPECT_EQ(pm_queryFocus(), bc);
  EXPECT_EQ(pm_queryActiveWindow(), b);
  std::vector<std::pair<PM_HWND, uint32_t>> seq;
  {
    std::lock_guard lk(pm_seen_mu());
    for (auto &s : pm_seen_log())
      if (s.msg == WM_SETFOCUS || s.msg == WM_ACTIVATE) seq.push_back({s.hwnd, s.msg});
  }
  EXPECT_EQ(seq, (std::vector<std::pair<PM_HWND, uint32_t>>{
                     {a, WM_SETFOCUS}, {a, WM_ACTIVATE}, {b, WM_ACTIVATE}, {bc, WM_SETFOCUS}}));
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), b);  // activation raised it
  // Focus already inside: activating keeps it there.
  pm_setActiveWindow(bc);
  EXPECT_EQ(pm_queryFocus(), bc);
  pm_setActiveWindow(a);
  EXPECT_EQ(pm_queryFocus(), a);
}

// A procedure that records WM_ADJUSTWINDOWPOS and, while `g_refuse` is set,
// takes SWP_ZORDER and SWP_ACTIVATE out of the change and moves x by 7.
bool g_refuse = false;
std::vector<PM_SWP> g_adjusts;
PM_MR adjusting_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_ADJUSTWINDOWPOS) {
    auto *swp = reinterpret_cast<PM_SWP *>(mp1);
    g_adjusts.push_back(*swp);
    if (g_refuse) {
      swp->fl &= ~(SWP_ZORDER | SWP_ACTIVATE);
      swp->x += 7;
    }
  }
  return pm_rec_proc(h, msg, mp1, mp2);
}

TEST_F(PmTest, AdjustWindowPosIsOfferedBeforeMovesAndActivation) {
  PM_HWND a = top(0, 0, 50, 50);
  PM_HWND b = top(100, 0, 50, 50);
  PM_HWND bc = child(b, 0, 0, 10, 10);
  pm_subclassWindow(b, adjusting_proc);
  ASSERT_EQ(pm_setFocus(a), 1);
  g_adjusts.clear();
  g_refuse = false;
  ASSERT_EQ(pm_setWindowPos(b, 0, 120, 5, 0, 0, SWP_MOVE), 1);
  ASSERT_EQ(g_adjusts.size(), 1u);
  EXPECT_EQ(g_adjusts[0].fl, SWP_MOVE);
  EXPECT_EQ(g_adjusts[0].x, 120);
  EXPECT_EQ(g_adjusts[0].hwnd, b);

  // While b refuses, it neither comes to the top nor becomes active, and
  // the focus stays where it was; what it left of the move is carried out.
  g_refuse = true;
  g_adjusts.clear();
  EXPECT_EQ(pm_setFocus(bc), 0);
  EXPECT_EQ(pm_setActiveWindow(b), 0);
  EXPECT_EQ(pm_queryFocus(), a);
  EXPECT_EQ(pm_queryActiveWindow(), a);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), a);
  ASSERT_EQ(g_adjusts.size(), 2u);
  EXPECT_EQ(g_adjusts[0].fl, SWP_ZORDER | SWP_ACTIVATE);
  ASSERT_EQ(pm_setWindowPos(b, PM_HWND_TOP, 130, 5, 0, 0, SWP_MOVE | SWP_ZORDER), 1);
  PM_SWP swp{};
  pm_queryWindowPos(b, &swp);
  EXPECT_EQ(swp.x, 137);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), a);

  g_refuse = false;
  EXPECT_EQ(pm_setFocus(bc), 1);
  EXPECT_EQ(pm_queryActiveWindow(), b);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), b);
}

namespace {
std::vector<PM_SWP> g_changed;  // new, old per WM_WINDOWPOSCHANGED
PM_MR changed_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_WINDOWPOSCHANGED) {
    const auto *swp = reinterpret_cast<const PM_SWP *>(mp1);
    g_changed.push_back(swp[0]);
    g_changed.push_back(swp[1]);
  }
  return pm_rec_proc(h, msg, mp1, mp2);
}
}  // namespace

TEST_F(PmTest, AClassIsFoundInAnyLetterCase) {
  ASSERT_EQ(pm_registerClass(hab, "MixedCase", pm_rec_proc, CS_SIZEREDRAW, 8), 1);
  PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, "mixedcase", "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 1, nullptr,
                              nullptr);
  ASSERT_NE(w, 0u);
  char name[32] = {};
  pm_queryClassName(w, name, sizeof name);
  EXPECT_STREQ(name, "MixedCase") << "the class as registered";
  EXPECT_EQ(pm_queryClassStyle(w), CS_SIZEREDRAW);
  // The exact name first: a class of its own in another case is taken.
  ASSERT_EQ(pm_registerClass(hab, "mixedcase", pm_rec_proc, 0, 8), 1);
  PM_HWND v = pm_createWindow(PM_HWND_DESKTOP, "mixedcase", "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 1, nullptr,
                              nullptr);
  pm_queryClassName(v, name, sizeof name);
  EXPECT_STREQ(name, "mixedcase");
  EXPECT_EQ(pm_createWindow(PM_HWND_DESKTOP, "mixedcases", "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 1, nullptr,
                            nullptr),
            0u);
  pm_destroyWindow(w);
  pm_destroyWindow(v);
}

TEST_F(PmTest, WindowPosChangedCarriesTheNewAndTheOldPlace) {
  PM_HWND w = top(10, 20, 50, 40);
  pm_subclassWindow(w, changed_proc);
  g_changed.clear();
  ASSERT_EQ(pm_setWindowPos(w, 0, 15, 25, 70, 60, SWP_MOVE | SWP_SIZE), 1);
  ASSERT_EQ(g_changed.size(), 2u);
  EXPECT_EQ(g_changed[0].x, 15);
  EXPECT_EQ(g_changed[0].cx, 70);
  EXPECT_EQ(g_changed[0].cy, 60);
  EXPECT_EQ(g_changed[1].x, 10);
  EXPECT_EQ(g_changed[1].cx, 50);
  EXPECT_EQ(g_changed[0].fl, SWP_MOVE | SWP_SIZE);
  EXPECT_EQ(g_changed[0].hwnd, w);
  // Also a call that changes nothing (a control asking for its layout).
  g_changed.clear();
  ASSERT_EQ(pm_setWindowPos(w, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER), 1);
  ASSERT_EQ(g_changed.size(), 2u);
  EXPECT_EQ(g_changed[0].cx, 70);
}

TEST_F(PmTest, FocusChangeGoesToTheTopLevelWindowsBeforeSetFocus) {
  PM_HWND a = top(0, 0, 50, 50);
  PM_HWND ac = child(a, 0, 0, 10, 10);
  PM_HWND b = top(100, 0, 50, 50);
  PM_HWND b1 = child(b, 0, 0, 10, 10, 2), b2 = child(b, 20, 0, 10, 10, 3);
  ASSERT_EQ(pm_setFocus(ac), 1);
  struct step {
    PM_HWND to;
    std::vector<std::tuple<PM_HWND, uint32_t, PM_MP, PM_MP>> want;  // FOCUSCHANGE and SETFOCUS
  };
  const step steps[] = {
      // Into another top-level window: both tops hear it, then the focus windows.
      {b1, {{a, WM_FOCUSCHANGE, b1, 0}, {b, WM_FOCUSCHANGE, ac, 1}, {ac, WM_SETFOCUS, b1, 0},
            {b1, WM_SETFOCUS, ac, 1}}},
      // Inside one top-level window: only that one.
      {b2, {{b, WM_FOCUSCHANGE, b1, 1}, {b1, WM_SETFOCUS, b2, 0}, {b2, WM_SETFOCUS, b1, 1}}},
      // Away from every window.
      {0, {{b, WM_FOCUSCHANGE, 0, 0}, {b2, WM_SETFOCUS, 0, 0}}},
  };
  for (const step &st : steps) {
    {
      std::lock_guard lk(pm_seen_mu());
      pm_seen_log().clear();
    }
    ASSERT_EQ(pm_setFocus(st.to), 1);
    std::vector<std::tuple<PM_HWND, uint32_t, PM_MP, PM_MP>> got;
    std::lock_guard lk(pm_seen_mu());
    for (auto &s : pm_seen_log())
      if (s.msg == WM_FOCUSCHANGE || s.msg == WM_SETFOCUS) got.emplace_back(s.hwnd, s.msg, s.mp1, s.mp2);
    EXPECT_EQ(got, st.want) << "focus to " << st.to;
  }
}

TEST_F(PmTest, InjectedInputReachesTheRightWindow) {
  PM_HWND t = top(100, 100, 100, 100);
  PM_HWND c = child(t, 10, 10, 20, 20);
  drain();
  ASSERT_EQ(pm_headlessMouse(WM_BUTTON1DOWN, 115, 117, KC_SHIFT), 1);
  drain();
  auto downs = pm_seen_of(WM_BUTTON1DOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, c);
  EXPECT_EQ(downs[0].mp1, PM_MP(5 | 7 << 16));
  EXPECT_EQ(downs[0].mp2 >> 16, PM_MP(KC_SHIFT));
  EXPECT_EQ(pm_queryActiveWindow(), t);  // the click activated its frame
  // Before the click activated it, the window was asked with WM_HITTEST.
  {
    std::vector<std::pair<PM_HWND, uint32_t>> seq;
    {
      std::lock_guard lk(pm_seen_mu());
      for (auto &s : pm_seen_log())
        if (s.msg == WM_HITTEST || s.msg == WM_ACTIVATE || s.msg == WM_BUTTON1DOWN) seq.push_back({s.hwnd, s.msg});
    }
    EXPECT_EQ(seq, (std::vector<std::pair<PM_HWND, uint32_t>>{
                       {c, WM_HITTEST}, {t, WM_ACTIVATE}, {c, WM_BUTTON1DOWN}}));
    auto hit = pm_seen_of(WM_HITTEST);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0].mp1, PM_MP(5 | 7 << 16));
  }
  PM_POINT p;
  pm_queryPointerPos(&p);
  EXPECT_EQ(p.x, 115);
  // The buttons are keys: down from the press to the release.
  EXPECT_NE(pm_getKeyState(VK_BUTTON1) & 0x8000, 0);
  EXPECT_EQ(pm_getKeyState(VK_BUTTON2) & 0x8000, 0);
  pm_headlessMouse(WM_BUTTON1UP, 5, 5, 0);
  EXPECT_EQ(pm_getKeyState(VK_BUTTON1) & 0x8000, 0);
  drain();
  // With the capture, input goes to the capture window wherever it is.
  pm_setCapture(c);
  pm_headlessMouse(WM_MOUSEMOVE, 5, 5, 0);
  drain();
  auto moves = pm_seen_of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, c);
  EXPECT_EQ(int16_t(moves[0].mp1 & 0xFFFF), -105);
  pm_setCapture(0);
  // Keys go to the focus window and set the key state.
  pm_setFocus(c);
  pm_headlessKey(KC_VIRTUALKEY, 0x1C, 0, VK_ENTER);
  pm_headlessChars("Ab");
  drain();
  std::vector<pm_seen> chars;
  for (auto &s : pm_seen_of(WM_CHAR))
    if (s.hwnd == c) chars.push_back(s);  // the default passes them on to t
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(pm_seen_of(WM_CHAR).size(), 6u);
  EXPECT_EQ(chars[0].hwnd, c);
  EXPECT_EQ(chars[0].mp2 >> 16, PM_MP(VK_ENTER));
  EXPECT_EQ((chars[0].mp1 >> 24) & 0xFF, PM_MP(0x1C));
  EXPECT_EQ(chars[1].mp2 & 0xFFFF, PM_MP('A'));
  EXPECT_EQ(chars[1].mp1 & 0xFFFF, PM_MP(KC_CHAR));
  EXPECT_NE(pm_getKeyState(VK_ENTER) & 0x8000, 0);
  pm_headlessKey(KC_VIRTUALKEY | KC_KEYUP, 0x1C, 0, VK_ENTER);
  EXPECT_EQ(pm_getKeyState(VK_ENTER) & 0x8000, 0);
  // A disabled window gets no mouse input.
  pm_enableWindow(t, 0);
  pm_headlessMouse(WM_BUTTON1DOWN, 115, 117, 0);
  drain();
  EXPECT_EQ(pm_seen_of(WM_BUTTON1DOWN).size(), 1u);
}

TEST_F(PmTest, KeysTypedAheadGoWhereTheFocusIsWhenTheyAreTaken) {
  PM_HWND t = top(0, 0, 100, 100);
  PM_HWND a = child(t, 0, 0, 20, 20, 1), b = child(t, 30, 0, 20, 20, 2);
  struct step {
    const char *what;
    std::function<void()> between;  // after the keys came, before they are taken
    PM_HWND want;                   // where they arrive; 0: nowhere
  };
  const step steps[] = {
      {"focus unchanged", [] {}, a},
      {"focus moved on", [&] { pm_setFocus(b); }, b},
      {"focus window disabled", [&] { pm_enableWindow(a, 0); }, 0},
      {"focus on no window: the active one", [] { pm_setFocus(0); }, t},
  };
  for (const step &st : steps) {
    pm_enableWindow(a, 1);
    pm_setActiveWindow(t);
    pm_setFocus(a);
    drain();
    {
      std::lock_guard lk(pm_seen_mu());
      pm_seen_log().clear();
    }
    ASSERT_EQ(pm_headlessChars("xy"), 1);
    st.between();
    drain();
    std::vector<PM_HWND> got, want;
    for (auto &s : pm_seen_of(WM_CHAR)) got.push_back(s.hwnd);
    for (int key = 0; key < 2 && st.want; ++key) {
      want.push_back(st.want);
      if (st.want != t) want.push_back(t);  // the default passes them on to t
    }
    EXPECT_EQ(got, want) << st.what;
  }
  // A WM_CHAR an application posts keeps its window.
  pm_setFocus(a);
  drain();
  {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  ASSERT_EQ(pm_postMsg(b, WM_CHAR, KC_CHAR, 'z'), 1);
  pm_setFocus(a);
  drain();
  auto chars = pm_seen_of(WM_CHAR);
  ASSERT_FALSE(chars.empty());
  EXPECT_EQ(chars[0].hwnd, b);
}

TEST_F(PmTest, CellGridKeepsTextAndAttributes) {
  PM_HWND t = top(0, 0, 80, 32);
  ASSERT_EQ(pm_cellGridSet(t, 2, 10, 8, 16), 1);
  ASSERT_EQ(pm_cellGridWrite(t, 1, 7, "Hello", 5, 0x42), 1);  // cut at the row's end
  pm_cellGridFill(t, 0, 0, 0, 2, '-', 7);
  char text[16];
  uint32_t attrs[16];
  EXPECT_EQ(pm_cellGridRead(t, 1, 0, 10, text, attrs), 10);
  EXPECT_STREQ(text, "       Hel");
  EXPECT_EQ(attrs[7], 0x42u);
  EXPECT_EQ(attrs[6], 0u);
  EXPECT_EQ(pm_cellGridRead(t, 0, 0, 4, text, attrs), 4);
  EXPECT_STREQ(text, "--- ");
  EXPECT_EQ(pm_cellGridWrite(t, 2, 0, "x", 1, 0), 0);  // no third row
  ASSERT_EQ(pm_cellGridSet(t, 3, 5, 8, 16), 1);      // resizing keeps what fits
  EXPECT_EQ(pm_cellGridRead(t, 0, 0, 5, text, nullptr), 5);
  EXPECT_STREQ(text, "---  ");
  PM_HWND plain = top(0, 0, 10, 10);
  EXPECT_EQ(pm_cellGridRead(plain, 0, 0, 1, text, nullptr), -1);
}

TEST_F(PmTest, CellGridWatcherSeesEachWrite) {
  PM_HWND t = top(0, 0, 80, 32);
  ASSERT_EQ(pm_cellGridSet(t, 2, 10, 8, 16), 1);
  std::vector<std::string> seen;
  pm_cellGridWatch(
      [](PM_HWND, int32_t row, int32_t col, const char *text, int32_t length, uint32_t attr, void *user) {
        static_cast<std::vector<std::string> *>(user)->push_back(std::to_string(row) + "," + std::to_string(col) + ":" +
                                                                 std::string(text, length) + "/" + std::to_string(attr));
      },
      &seen);
  pm_cellGridWrite(t, 1, 7, "Hello", 5, 0x42);
  pm_cellGridWrite(t, 5, 0, "x", 1, 0);  // not recorded: not seen
  pm_cellGridWatch(nullptr, nullptr);
  pm_cellGridWrite(t, 0, 0, "y", 1, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"1,7:Hello/66"});
}

TEST_F(PmTest, CellGridBlockMoves) {
  PM_HWND t = top(0, 0, 80, 64);
  struct Case {
    int32_t r0, c0, r1, c1, dr, dc;
    const char *rows[4];
  };
  // A 4 x 5 grid "abcde" / "fghij" / "klmno" / "pqrst"; the block moves
  // inside itself, what it uncovers is blank, the rest stays.
  const Case cases[] = {
      {0, 0, 3, 4, 1, 0, {"     ", "abcde", "fghij", "klmno"}},
      {0, 0, 3, 4, -2, 0, {"klmno", "pqrst", "     ", "     "}},
      {1, 1, 2, 3, 0, 1, {"abcde", "f ghj", "k lmo", "pqrst"}},
      {1, 1, 2, 3, 0, -1, {"abcde", "fhi j", "kmn o", "pqrst"}},
      {0, 0, 3, 4, 1, 1, {"     ", " abcd", " fghi", " klmn"}},
      {0, 0, 3, 4, -1, -1, {"ghij ", "lmno ", "qrst ", "     "}},
      {0, 0, 9, 9, 5, 0, {"     ", "     ", "     ", "     "}},  // cut to the grid, all moved out
  };
  for (const Case &c : cases) {
    ASSERT_EQ(pm_cellGridSet(t, 4, 5, 8, 16), 1);
    const char *init[] = {"abcde", "fghij", "klmno", "pqrst"};
    for (int32_t r = 0; r < 4; ++r) pm_cellGridWrite(t, r, 0, init[r], 5, static_cast<uint32_t>(r + 1));
    ASSERT_EQ(pm_cellGridMove(t, c.r0, c.c0, c.r1, c.c1, c.dr, c.dc), 1);
    for (int32_t r = 0; r < 4; ++r) {
      char text[8];
      uint32_t attrs[8];
      pm_cellGridRead(t, r, 0, 5, text, attrs);
      EXPECT_STREQ(text, c.rows[r]) << c.dr << "," << c.dc << " row " << r;
      for (int32_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(text[k] != ' ' || attrs[k] == 0u) << k;
      }
    }
  }
  // The attributes travel with their characters.
  pm_cellGridSet(t, 4, 5, 8, 16);
  pm_cellGridWrite(t, 0, 0, "x", 1, 0x77);
  pm_cellGridMove(t, 0, 0, 3, 4, 2, 3);
  uint32_t attr = 0;
  char ch[2];
  pm_cellGridRead(t, 2, 3, 1, ch, &attr);
  EXPECT_EQ(ch[0], 'x');
  EXPECT_EQ(attr, 0x77u);
  EXPECT_EQ(pm_cellGridMove(top(0, 0, 10, 10), 0, 0, 1, 1, 1, 0), 0);  // no grid
}

TEST_F(PmTest, HandlesAreDistinctAndHaveASlot) {
  PM_HWND a = top(0, 0, 1, 1), b = top(0, 0, 1, 1);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a >> 24, b >> 24);
  EXPECT_GE(a >> 24, 1u);
  EXPECT_GT(a, 4u);
}

}  // namespace

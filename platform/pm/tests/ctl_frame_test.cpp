// Frames: the standard window with title bar, system menu, min/max buttons
// and client; closing from the system menu and the keyboard; maximizing,
// restoring and minimizing; dragging by the title bar. Static controls:
// text, rectangles, group box, icon handles, repainting after a new text.
#include <iterator>
#include <vector>

#include "ctl_fixture.h"

namespace {

class CtlFrame : public CtlTest {
 protected:
  PM_HWND frame(uint32_t fcf, PM_HWND *client) {
    PM_HWND f = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, "Rec", "Accounts", 0, 7,
                                   client);
    if (f) pm_setWindowPos(f, 0, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE);
    forget();
    return f;
  }
};

TEST_F(CtlFrame, StandardWindowLayout) {
  PM_HWND client = 0;
  PM_HWND f = frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_DLGBORDER | FCF_VERTSCROLL,
                    &client);
  ASSERT_NE(f, 0u);
  ASSERT_NE(client, 0u);
  EXPECT_EQ(pm_windowFromId(f, FID_CLIENT), client);
  EXPECT_EQ(pm_ctlClassNumber(f), WCN_FRAME);
  EXPECT_EQ(pm_ctlClassNumber(pm_windowFromId(f, FID_TITLEBAR)), WCN_TITLEBAR);
  EXPECT_EQ(pm_ctlClassNumber(pm_windowFromId(f, FID_VERTSCROLL)), WCN_SCROLLBAR);
  EXPECT_NE(pm_windowFromId(f, FID_MINMAX), 0u);
  EXPECT_EQ(pm_ctlClassNumber(client), 0u);  // not a predefined class
  // Client: inside the border, below the title bar, left of the scroll bar.
  PM_SWP swp{};
  pm_queryWindowPos(client, &swp);
  const int32_t b = PM_CTL_DLGBORDER_CX;
  EXPECT_EQ((std::vector<int32_t>{swp.x, swp.y, swp.cx, swp.cy}),
            (std::vector<int32_t>{b, b, 300 - 2 * b - 16, 200 - 2 * b - PM_CTL_TITLE_CY}));
  PM_RECT r{};
  ASSERT_EQ(pm_frameClientRect(f, &r), 1);
  EXPECT_EQ(r.xRight - r.xLeft, swp.cx);
  // The active frame's title bar is dark blue behind the title.
  PM_HWND tb = pm_windowFromId(f, FID_TITLEBAR);
  pm_setActiveWindow(f);
  pm_updateWindow(f);
  EXPECT_EQ(pm_headlessPixel(tb, 3, 3) & 0xFFFFFF, rgb_of(CLR_DARKBLUE));
  pm_setWindowText(f, "Renamed");
  char title[32];
  pm_queryWindowText(f, title, sizeof title);
  EXPECT_STREQ(title, "Renamed");
}

TEST_F(CtlFrame, TheSystemKeysAreATableOfTheFramesOwn) {
  PM_HWND client = 0;
  PM_HWND f = frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX, &client);
  const PM_HACCEL keys = pm_queryAccelTable(hab, f);
  ASSERT_NE(keys, 0u);
  const int32_t n = pm_copyAccelTable(keys, nullptr, 0);
  std::vector<PM_ACCEL> table(static_cast<size_t>(n));
  ASSERT_EQ(pm_copyAccelTable(keys, table.data(), n), n);
  const uint16_t sys = AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND;
  const std::pair<uint16_t, uint32_t> want[] = {{VK_F4, SC_CLOSE},   {VK_F5, SC_RESTORE},  {VK_F6, SC_NEXT},
                                                {VK_F7, SC_MOVE},    {VK_F8, SC_SIZE},     {VK_F9, SC_MINIMIZE},
                                                {VK_F10, SC_MAXIMIZE}, {VK_SPACE, SC_SYSMENU}};
  ASSERT_EQ(table.size(), std::size(want));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].fs, sys) << i;
    EXPECT_EQ(table[i].key, want[i].first) << i;
    EXPECT_EQ(table[i].cmd, want[i].second) << i;
  }
  // Alt+F9 minimises through the table.
  pm_setFocus(client);
  vkey(VK_F9, KC_ALT);
  drain();
  EXPECT_NE(pm_queryWindowStyle(f) & WS_MINIMIZED, 0u);
  // A table put in its place governs: the system keys no longer act from
  // the frame's own procedure, and another frame keeps its own table.
  PM_ACCEL mine[] = {{AF_VIRTUALKEY | AF_CONTROL, VK_F4, SC_CLOSE}};
  const PM_HACCEL other = pm_createAccelTable(hab, mine, 1);
  PM_HWND client2 = 0;
  PM_HWND f2 = frame(FCF_TITLEBAR | FCF_SYSMENU, &client2);
  ASSERT_TRUE(pm_setAccelTable(hab, other, f2));
  EXPECT_NE(pm_queryAccelTable(hab, f), other);
  forget();
  pm_setFocus(client2);
  vkey(VK_F4, KC_ALT);
  drain();
  EXPECT_TRUE(pm_seen_of(WM_CLOSE).empty());
  pm_destroyWindow(f2);
  pm_destroyAccelTable(other);
  pm_destroyWindow(f);
}

TEST_F(CtlFrame, ClosingReachesTheClient) {
  PM_HWND client = 0;
  PM_HWND f = frame(FCF_TITLEBAR | FCF_SYSMENU, &client);
  pm_sendMsg(f, WM_SYSCOMMAND, SC_CLOSE, 0);
  drain();
  ASSERT_EQ(pm_seen_of(WM_CLOSE).size(), 1u);
  EXPECT_EQ(pm_seen_of(WM_CLOSE)[0].hwnd, client);
  // Alt+F4 in the client goes up to the frame.
  forget();
  pm_setFocus(client);
  vkey(VK_F4, KC_ALT);
  drain();
  ASSERT_EQ(pm_seen_of(WM_CLOSE).size(), 1u);
  // The system menu holds Close (its first item's submenu).
  PM_HWND sys = pm_windowFromId(f, FID_SYSMENU);
  if (!sys) GTEST_SKIP() << "no menu class in this build";
  PM_MENUITEM mi{};
  ASSERT_NE(pm_sendMsg(sys, MM_QUERYITEM, SC_SYSMENU, reinterpret_cast<PM_MP>(&mi)), 0u);
  ASSERT_NE(mi.hwndSubMenu, 0u);
  EXPECT_NE(pm_sendMsg(mi.hwndSubMenu, MM_ITEMPOSITIONFROMID, SC_CLOSE, 0), PM_MR(-1) & 0xFFFF);
  // Choosing Close there closes the client.
  forget();
  pm_sendMsg(sys, MM_SELECTITEM, SC_CLOSE | 1 << 16, 0 | 1 << 16);
  drain();
  ASSERT_EQ(pm_seen_of(WM_CLOSE).size(), 1u);
  EXPECT_EQ(pm_seen_of(WM_CLOSE)[0].hwnd, client);
  // And with the mouse: open the system menu, click Close.
  forget();
  click(sys, PM_CTL_TITLE_CY / 2, PM_CTL_TITLE_CY / 2);
  PM_RECT r{};
  ASSERT_EQ(pm_sendMsg(mi.hwndSubMenu, MM_QUERYITEMRECT, SC_CLOSE, reinterpret_cast<PM_MP>(&r)), 1u);
  click(mi.hwndSubMenu, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
  ASSERT_EQ(pm_seen_of(WM_CLOSE).size(), 1u);
  EXPECT_EQ(pm_seen_of(WM_CLOSE)[0].hwnd, client);
}

TEST_F(CtlFrame, MinMaxButtonsAndTitleDrag) {
  PM_HWND client = 0;
  PM_HWND f = frame(FCF_TITLEBAR | FCF_MINMAX | FCF_BORDER, &client);
  PM_HWND mm = pm_windowFromId(f, FID_MINMAX);
  ASSERT_NE(mm, 0u);
  click(mm, PM_CTL_TITLE_CY + 5, 5);  // the second button: maximize
  PM_SWP swp{};
  pm_queryWindowPos(f, &swp);
  EXPECT_TRUE(pm_queryWindowStyle(f) & WS_MAXIMIZED);
  EXPECT_EQ(swp.cx, pm_querySysValue(SV_CXSCREEN));
  click(mm, PM_CTL_TITLE_CY + 5, 5);  // now restore
  pm_queryWindowPos(f, &swp);
  EXPECT_FALSE(pm_queryWindowStyle(f) & WS_MAXIMIZED);
  EXPECT_EQ((std::vector<int32_t>{swp.x, swp.y, swp.cx, swp.cy}),
            (std::vector<int32_t>{50, 60, 300, 200}));
  click(mm, 5, 5);  // minimize
  EXPECT_TRUE(pm_queryWindowStyle(f) & WS_MINIMIZED);
  EXPECT_FALSE(pm_isWindowVisible(f));
  pm_sendMsg(f, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(pm_isWindowVisible(f));
  // Dragging the title bar moves the frame by the pointer's way.
  PM_HWND tb = pm_windowFromId(f, FID_TITLEBAR);
  PM_POINT p{20, 5};
  pm_mapWindowPoints(tb, PM_HWND_DESKTOP, &p, 1);
  pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
  drain();  // the capture routes the next messages
  pm_headlessMouse(WM_MOUSEMOVE, p.x + 30, p.y - 10, 0);
  drain();
  pm_headlessMouse(WM_BUTTON1UP, p.x + 30, p.y - 10, 0);
  drain();
  pm_queryWindowPos(f, &swp);
  EXPECT_EQ(swp.x, 80);
  EXPECT_EQ(swp.y, 50);
}

// The client of a frame hears of each minimise, maximise and restore before
// it happens, with the style bits and place the frame would get, and keeps
// the frame as it is by answering 1.
struct MinMaxSeen {
  uint32_t fl;
  int32_t x, y, cx, cy;
};
std::vector<MinMaxSeen> g_minmax;
bool g_refuse = false;

PM_MR minmax_client(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_MINMAXFRAME) {
    const auto *swp = reinterpret_cast<const PM_SWP *>(mp1);
    g_minmax.push_back({swp->fl, swp->x, swp->y, swp->cx, swp->cy});
    return g_refuse ? 1 : 0;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

TEST_F(CtlFrame, ClientHearsAndMayRefuseMinMax) {
  ASSERT_EQ(pm_registerClass(hab, "MinMaxClient", minmax_client, 0, 0), 1);
  uint32_t fcf = FCF_TITLEBAR | FCF_MINMAX | FCF_BORDER;
  PM_HWND client = 0;
  PM_HWND f = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, "MinMaxClient", "Till", 0, 7, &client);
  ASSERT_NE(f, 0u);
  pm_setWindowPos(f, 0, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE);
  g_minmax.clear();

  g_refuse = true;
  for (uint32_t cmd : {SC_MAXIMIZE, SC_MINIMIZE}) pm_sendMsg(f, WM_SYSCOMMAND, cmd, 0);
  ASSERT_EQ(g_minmax.size(), 2u);
  EXPECT_EQ(g_minmax[0].fl, WS_VISIBLE | WS_MAXIMIZED);
  EXPECT_EQ(g_minmax[0].cx, pm_querySysValue(SV_CXSCREEN)) << "the place the frame would take";
  EXPECT_EQ(g_minmax[1].fl, WS_MINIMIZED);
  PM_SWP swp{};
  pm_queryWindowPos(f, &swp);
  EXPECT_EQ(pm_queryWindowStyle(f) & (WS_MINIMIZED | WS_MAXIMIZED), 0u) << "refused: the frame stays as it was";
  EXPECT_TRUE(pm_isWindowVisible(f));
  EXPECT_EQ((std::vector<int32_t>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<int32_t>{50, 60, 300, 200}));

  g_refuse = false;
  g_minmax.clear();
  pm_sendMsg(f, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(pm_queryWindowStyle(f) & WS_MINIMIZED);
  pm_sendMsg(f, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_EQ(g_minmax.size(), 2u);
  EXPECT_EQ(g_minmax[1].fl, WS_VISIBLE);
  EXPECT_EQ((std::vector<int32_t>{g_minmax[1].x, g_minmax[1].y, g_minmax[1].cx, g_minmax[1].cy}),
            (std::vector<int32_t>{50, 60, 300, 200}))
      << "a restore names the place it goes back to";
  EXPECT_TRUE(pm_isWindowVisible(f));
  pm_destroyWindow(f);
}

int g_clientMoves = 0;
PM_MR counting_client(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_MOVE) ++g_clientMoves;
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(CtlFrame, ClientsThatAskHearTheirFrameMove) {
  struct Case {
    const char *cls;
    uint32_t style;
    int moves;
  };
  const Case cases[] = {{"MovesHeard", CS_MOVENOTIFY | CS_SIZEREDRAW, 1}, {"MovesUnheard", CS_SIZEREDRAW, 0}};
  for (const Case &c : cases) {
    ASSERT_EQ(pm_registerClass(hab, c.cls, counting_client, c.style, 0), 1);
    uint32_t fcf = FCF_TITLEBAR | FCF_BORDER;
    PM_HWND client = 0;
    PM_HWND f = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, c.cls, "Till", 0, 7, &client);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(pm_queryClassStyle(client), c.style);
    pm_setWindowPos(f, 0, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE);
    g_clientMoves = 0;
    pm_setWindowPos(f, 0, 70, 60, 0, 0, SWP_MOVE);
    pm_setWindowPos(f, 0, 0, 0, 320, 200, SWP_SIZE);  // a size alone moves nothing
    EXPECT_EQ(g_clientMoves, c.moves) << c.cls;
    pm_destroyWindow(f);
  }
  EXPECT_EQ(pm_queryClassStyle(0), 0u);
}

// A client that names another window for one code of WM_QUERYFOCUSCHAIN.
uint32_t g_chainCode = 0;
PM_HWND g_chainAnswer = 0;
PM_MR chain_client(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_QUERYFOCUSCHAIN && (static_cast<uint32_t>(mp1) & 0xFFFF) == g_chainCode) return g_chainAnswer;
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(CtlFrame, FocusChainDecidesWhereAClickSendsTheFocus) {
  ASSERT_EQ(pm_registerClass(hab, "ChainClient", chain_client, 0, 0), 1);
  auto make = [&](int32_t x, PM_HWND owner) {
    uint32_t fcf = FCF_TITLEBAR | FCF_BORDER;
    PM_HWND client = 0;
    PM_HWND f = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, "ChainClient", "Till", 0, 7, &client);
    pm_setWindowPos(f, 0, x, 60, 150, 100, SWP_MOVE | SWP_SIZE);
    if (owner != 0) pm_setOwner(f, owner);
    return f;
  };
  const PM_HWND keeper = make(20, 0), other = make(200, keeper), third = make(380, 0);
  // What a frame answers on its own.
  g_chainCode = 0;
  EXPECT_EQ(static_cast<PM_HWND>(pm_sendMsg(other, WM_QUERYFOCUSCHAIN, QFC_NEXTINCHAIN, 0)), keeper);
  EXPECT_EQ(static_cast<PM_HWND>(pm_sendMsg(other, WM_QUERYFOCUSCHAIN, QFC_SELECTACTIVE, other)), other);
  EXPECT_EQ(pm_sendMsg(other, WM_QUERYFOCUSCHAIN, QFC_PARTOFCHAIN, other), 0);
  // A click activating a frame activates the window its client names.
  g_chainCode = QFC_SELECTACTIVE;
  g_chainAnswer = keeper;
  pm_setActiveWindow(third);
  drain();
  pm_headlessMouse(WM_BUTTON1DOWN, 260, 100, 0);
  pm_headlessMouse(WM_BUTTON1UP, 260, 100, 0);
  drain();
  EXPECT_EQ(pm_queryActiveWindow(), keeper);
  // A click on a disabled frame sends the focus where its client says.
  g_chainCode = QFC_ACTIVE;
  g_chainAnswer = third;
  pm_enableWindow(other, 0);
  pm_headlessMouse(WM_BUTTON1DOWN, 260, 100, 0);
  pm_headlessMouse(WM_BUTTON1UP, 260, 100, 0);
  drain();
  EXPECT_EQ(pm_queryActiveWindow(), third);
  for (PM_HWND f : {keeper, other, third}) pm_destroyWindow(f);
}

TEST_F(CtlFrame, TheSystemMenuGlyphIsTheSystemMenuBitmap) {
  PM_HWND client = 0;
  PM_HWND f = frame(FCF_TITLEBAR | FCF_SYSMENU, &client);
  const PM_HBM sys = pm_querySysBitmap(SBMP_SYSMENU);
  ASSERT_NE(sys, 0u);
  EXPECT_NE(pm_querySysBitmap(SBMP_OLDSYSMENU), 0u);
  EXPECT_EQ(pm_querySysBitmap(5), 0u);
  const PM_HWND bar = pm_windowFromId(f, FID_SYSMENU);
  PM_MENUITEM top{};
  ASSERT_NE(pm_sendMsg(bar, MM_QUERYITEM, static_cast<PM_MP>(SC_SYSMENU), reinterpret_cast<PM_MP>(&top)), 0);
  EXPECT_EQ(top.afStyle & MIS_BITMAP, MIS_BITMAP);
  EXPECT_EQ(top.hItem, sys);
  // The older bitmap draws the same glyph.
  pm_updateWindow(f);
  const uint32_t before = pm_headlessPixel(bar, 6, 6);
  std::vector<uint32_t> row;
  for (int32_t x = 0; x < 16; ++x) row.push_back(pm_headlessPixel(bar, x, 8));
  pm_sendMsg(bar, MM_SETITEMHANDLE, static_cast<PM_MP>(SC_SYSMENU), static_cast<PM_MP>(pm_querySysBitmap(SBMP_OLDSYSMENU)));
  pm_invalidateRect(bar, nullptr, 0);
  pm_updateWindow(f);
  EXPECT_EQ(pm_headlessPixel(bar, 6, 6), before);
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(pm_headlessPixel(bar, x, 8), row[static_cast<size_t>(x)]) << x;
  EXPECT_EQ(pm_gpiDeleteBitmap(sys), 0);
  pm_destroyWindow(f);
}

int32_t g_hitAnswer = HT_NORMAL;
std::vector<uint32_t> g_buttons;
PM_MR hit_client(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_HITTEST) return static_cast<PM_MR>(g_hitAnswer);
  if (msg >= WM_BUTTON1DOWN && msg <= WM_BUTTON1DBLCLK) g_buttons.push_back(msg);
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(CtlFrame, HitTestAnswersDecideWhetherAClickCounts) {
  ASSERT_EQ(pm_registerClass(hab, "HitClient", hit_client, 0, 0), 1);
  uint32_t fcf = FCF_TITLEBAR | FCF_BORDER;
  PM_HWND client = 0;
  PM_HWND f = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, "HitClient", "Till", 0, 7, &client);
  ASSERT_NE(f, 0u);
  pm_setWindowPos(f, 0, 300, 300, 200, 150, SWP_MOVE | SWP_SIZE);
  PM_HWND other = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, "HitClient", "Other", 0, 7, nullptr);
  pm_setWindowPos(other, 0, 20, 20, 100, 100, SWP_MOVE | SWP_SIZE);
  struct Case {
    int32_t answer;
    bool counts;
    int32_t alarms;
  };
  const Case cases[] = {{HT_NORMAL, true, 0}, {HT_TRANSPARENT, true, 0}, {HT_DISCARD, false, 0}, {HT_ERROR, false, 1}};
  for (const Case &c : cases) {
    pm_setActiveWindow(other);
    drain();
    g_hitAnswer = c.answer;
    g_buttons.clear();
    const int32_t alarms = pm_headlessAlarms();
    pm_headlessMouse(WM_BUTTON1DOWN, 350, 340, 0);
    pm_headlessMouse(WM_BUTTON1UP, 350, 340, 0);
    drain();
    // The press keeps its place before the release; a dropped press
    // activates nothing.
    EXPECT_EQ(g_buttons, c.counts ? (std::vector<uint32_t>{WM_BUTTON1DOWN, WM_BUTTON1UP})
                                  : (std::vector<uint32_t>{WM_BUTTON1UP}))
        << c.answer;
    EXPECT_EQ(pm_queryActiveWindow(), c.counts ? f : other) << c.answer;
    EXPECT_EQ(pm_headlessAlarms() - alarms, c.alarms) << c.answer;
  }
  g_hitAnswer = HT_NORMAL;
  pm_destroyWindow(other);
  pm_destroyWindow(f);
}

TEST_F(CtlFrame, StaticControls) {
  PM_HWND t = make(WC_STATIC, "Name:", SS_TEXT | DT_LEFT | DT_VCENTER, 10, 10, 100, 20, 90);
  PM_HWND r = make(WC_STATIC, "", SS_FGNDRECT, 120, 10, 20, 20, 91);
  PM_HWND fr = make(WC_STATIC, "", SS_FGNDFRAME, 150, 10, 20, 20, 92);
  PM_HWND g = make(WC_STATIC, "~Group", SS_GROUPBOX, 10, 40, 200, 80, 93);
  PM_HWND ic = make(WC_STATIC, "", SS_ICON, 220, 10, 40, 40, 94);
  ASSERT_TRUE(t && r && fr && g && ic);
  const uint32_t black = rgb_of(CLR_BLACK), face = rgb_of(CLR_PALEGRAY);
  EXPECT_EQ(pixel(r, 10, 10), black);
  EXPECT_EQ(pixel(fr, 0, 10), black);
  EXPECT_EQ(pixel(fr, 10, 10), rgb_of(CLR_WHITE));  // the owner's own background shows
  EXPECT_EQ(pixel(g, 100, 40), rgb_of(CLR_WHITE));  // a group box is open inside
  EXPECT_EQ(pixel(t, 99, 1), face);
  EXPECT_EQ(pixel(g, 100, 0), rgb_of(CLR_DARKGRAY));  // the box line
  // Text: some dark pixels in the text, none once the text is empty.
  auto dark = [&](PM_HWND w, int32_t cx, int32_t cy) {
    pm_updateWindow(owner);
    int n = 0;
    for (int32_t y = 0; y < cy; ++y)
      for (int32_t x = 0; x < cx; ++x) n += (pm_headlessPixel(w, x, y) & 0xFF) < 0x60;
    return n;
  };
  EXPECT_GT(dark(t, 100, 20), 10);
  pm_setWindowText(t, "");
  EXPECT_EQ(dark(t, 100, 20), 0);
  EXPECT_EQ(pm_sendMsg(ic, SM_SETHANDLE, 1234, 0), 0u);
  EXPECT_EQ(pm_sendMsg(ic, SM_QUERYHANDLE, 0, 0), 1234u);
  pm_sendMsg(ic, SM_SETHANDLE, 0, 0);
  EXPECT_EQ(pm_sendMsg(t, WM_QUERYDLGCODE, 0, 0), DLGC_STATIC);
  EXPECT_EQ(pm_sendMsg(g, WM_MATCHMNEMONIC, 'g', 0), 1u);
}

}  // namespace

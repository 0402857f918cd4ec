// The graph window: its sizes, toolbar, buttons, palette column and
// layout after a resize; its input on a dialog's graph control: drags of
// steps and branches onto the graph and the bins, automatic scrolling at
// the edge, palette drops, field keys and keypad keys.
#include "ged_ctl_fixture.h"

namespace {

using namespace gedctl;

class WindowTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    if (HasFatalFailure()) return;
    cls = std::make_unique<gedWindowClass>();
    cls->Register();
  }
  void TearDown() override {
    w.reset();
    cls.reset();
    ControlTest::TearDown();
  }
  gedWindow &plugInWindow() {
    w = std::make_unique<gedWindow>(cls.get(), gedDefaultDescription().c_str(), 0, nullptr);
    return *w;
  }
  void paint(PM_HWND h) {
    if (w && w->Client() == h) w->Show(1);
    pm_invalidateRect(h, nullptr, 1);
    pm_updateWindow(h);
  }
  // Button 1 pressed at one point, moved to another and let go there
  // (client points, top-down).
  void drag(PM_HWND h, long x1, long y1, long x2, long y2) {
    PM_RECT r{};
    pm_queryWindowRect(h, &r);
    const long height = r.yTop - r.yBottom;
    PM_POINT a{static_cast<int32_t>(x1), static_cast<int32_t>(height - y1)};
    PM_POINT b{static_cast<int32_t>(x2), static_cast<int32_t>(height - y2)};
    pm_mapWindowPoints(h, PM_HWND_DESKTOP, &a, 1);
    pm_mapWindowPoints(h, PM_HWND_DESKTOP, &b, 1);
    pm_headlessMouse(WM_BUTTON1DOWN, a.x, a.y, 0);
    drain();
    pm_headlessMouse(WM_MOUSEMOVE, (a.x + b.x) / 2, (a.y + b.y) / 2, 0);
    drain();
    pm_headlessMouse(WM_MOUSEMOVE, b.x, b.y, 0);
    drain();
    pm_headlessMouse(WM_BUTTON1UP, b.x, b.y, 0);
    drain();
  }
  // The middle of a bin, where it was last drawn.
  void binMiddle(gedBinList &list, long *x, long *y) {
    long bw, bh;
    list.Size(&bw, &bh);
    *x = list.CurrentBin()->x + bw / 2;
    *y = list.CurrentBin()->y + bh / 2;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (gedGraphStep *s : graph().Steps()) {
      gedGraphField *f = s->FirstField();
      out.push_back(f && f->ShownText() ? f->ShownText() : "");
    }
    return out;
  }
  // The control with the sample, painted (so that bins and palette have
  // their places).
  void sampleControl() {
    makeControl();
    ASSERT_EQ(insertSample(), 1);
    paint(control);
  }

  std::unique_ptr<gedWindowClass> cls;
  std::unique_ptr<gedWindow> w;
};

TEST_F(WindowTest, MakeSizesAndTheToolbar) {
  struct Case {
    long cx, cy, w, h;
  };
  const Case cases[] = {{0, 0, 600, 400}, {-1, 300, 600, 300}, {450, 350, 450, 350}};
  for (const Case &c : cases) {
    gedWindow &win = plugInWindow();
    ASSERT_EQ(win.Make("sizes", 0, 10, 10, c.cx, c.cy, nullptr), 1);
    BclCoordX x;
    BclCoordY y;
    BclUnitX cx;
    BclUnitY cy;
    win.Locate(&x, &y, &cx, &cy);
    EXPECT_EQ(long(cx), c.w) << "the frame";
    EXPECT_EQ(long(cy), c.h);
    // The window's own size is its client's.
    win.Rectangle(&cx, &cy);
    EXPECT_EQ(win.WindowWidth(), long(cx));
    EXPECT_EQ(win.WindowHeight(), long(cy));
    // Buttons: Cancel at the bottom, OK above it; the toolbar at least 64.
    EXPECT_NE(win.OkButton().Client(), 0u);
    EXPECT_EQ(win.ButtonLine(), win.WindowHeight() - 52);
    paint(win.Client());
    EXPECT_GE(win.ToolbarWidth(), 64);
    w.reset();
  }
}

TEST_F(WindowTest, OutsideEditorModeThereIsNoToolbar) {
  gedWindow &win = plugInWindow();
  win.AsEditorOff();
  ASSERT_EQ(win.Make("plain", 0, 10, 10, 400, 300, nullptr), 1);
  paint(win.Client());
  EXPECT_EQ(win.OkButton().Client(), 0u);
  EXPECT_EQ(win.CancelButton().Client(), 0u);
  EXPECT_EQ(win.ButtonLine(), win.WindowHeight() - 2);
  EXPECT_EQ(win.ToolbarWidth(), 0);
  // The toolbar column stays the window's colour: no bins, palette or
  // border.
  const uint32_t background = pm_headlessPixel(win.Client(), 300, 2);
  BclUnitX cx;
  BclUnitY cy;
  win.Rectangle(&cx, &cy);
  for (long y = 2; y < long(cy) - 2; y += 7)
    for (long x = 2; x < 60; x += 5) ASSERT_EQ(pm_headlessPixel(win.Client(), x, y), background) << x << "," << y;
}

TEST_F(WindowTest, APaletteTooTallForTheRoomTakesASecondColumn) {
  gedWindow &tall = plugInWindow();
  ASSERT_EQ(tall.Make("tall", 0, 10, 10, 500, 700, nullptr), 1);
  paint(tall.Client());
  EXPECT_FALSE(tall.PaletteColumn());
  const long wide = tall.ToolbarWidth();
  w.reset();
  gedWindow &low = plugInWindow();
  ASSERT_EQ(low.Make("low", 0, 10, 10, 500, 220, nullptr), 1);
  paint(low.Client());
  EXPECT_TRUE(low.PaletteColumn());
  EXPECT_GT(low.ToolbarWidth(), wide) << "the column lies right of the bins";
}

TEST_F(WindowTest, AResizeMeasuresTheToolbarAgain) {
  gedWindow &win = plugInWindow();
  ASSERT_EQ(win.Make("resize", 0, 10, 10, 500, 600, nullptr), 1);
  paint(win.Client());
  const long measured = win.ToolbarWidth();
  ASSERT_GT(measured, 0);
  win.Rectangle(520, 610);
  EXPECT_EQ(win.ToolbarWidth(), -1) << "to be measured at the next paint";
  EXPECT_EQ(win.WindowWidth(), 520);
  paint(win.Client());
  EXPECT_EQ(win.ToolbarWidth(), measured);
}

TEST_F(WindowTest, APressOnACollapsedStepDragsItsBranch) {
  sampleControl();
  // "check" is collapsed with "inner" below it.
  ASSERT_EQ(texts(), (std::vector<std::string>{"", "first", "second", "check", "inner", "last"}));
  gedGraphStep *check = graph().At(3), *last = graph().At(5);
  const long x = check->x + 3, y = check->y + 3;
  drag(control, x, y, last->x + 3, last->Bottom() + 10);
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "first", "second", "last", "check", "inner"}));
  // With Ctrl and Shift the branch is copied.
  check = graph().At(4);
  hold(VK_CTRL, true);
  hold(VK_SHIFT, true);
  drag(control, check->x + 3, check->y + 3, graph().At(1)->x + 3, graph().At(1)->Bottom() + 2);
  hold(VK_SHIFT, false);
  hold(VK_CTRL, false);
  EXPECT_EQ(graph().Count(), 8);
  const auto seen = notes();
  auto drop = std::count_if(seen.begin(), seen.end(), [](auto n) { return n.second == GEDN_DROP; });
  auto starts = std::count_if(seen.begin(), seen.end(), [](auto n) { return n.second == GEDN_DRAGSTART; });
  EXPECT_GE(drop, 2);
  EXPECT_GE(starts, 2) << "a drag image appeared for each drag";
}

TEST_F(WindowTest, DropsOnTheBins) {
  sampleControl();
  gedWinLists *lists = window()->Lists();
  long sx, sy, dx, dy;
  binMiddle(lists->store, &sx, &sy);
  binMiddle(lists->drop, &dx, &dy);
  struct Case {
    const char *what;
    bool shift, store;
    long countChange;
  };
  const Case cases[] = {
      {"Shift onto the drop bin: stays", true, false, 0},
      {"Shift onto the store bin: stored, stays", true, true, 0},
      {"onto the store bin: stored and removed", false, true, -1},
      {"onto the drop bin: removed", false, false, -1},
  };
  for (const Case &c : cases) {
    const long before = graph().Count();
    gedGraphStep *s = graph().At(1);
    if (c.shift) hold(VK_SHIFT, true);
    drag(control, s->x + 3, s->y + 3, c.store ? sx : dx, c.store ? sy : dy);
    if (c.shift) hold(VK_SHIFT, false);
    EXPECT_EQ(graph().Count() - before, c.countChange) << c.what;
  }
}

TEST_F(WindowTest, DraggingAtTheTopEdgeScrollsALineAtATime) {
  makeControl();
  pm_setWindowPos(control, PM_HWND_TOP, 10, 10, 480, 110, SWP_SIZE | SWP_MOVE);
  send(GEDM_SETDATAFORMAT, 1, 0);
  std::string many = "<1024 A>\n";
  for (int i = 0; i < 30; ++i) many += "\t<4>\n\t</4>\n";
  many += "</1024>\n";
  ASSERT_EQ(sendL(GEDM_INSERT, 0, reinterpret_cast<PM_MP>(many.c_str())), 1);
  paint(control);
  // Scrolled to the end first, so that there is room upwards.
  for (int i = 0; i < 40; ++i) graph().ScrollDown();
  paint(control);
  const long bottom = graph().scroll.ScrollPos();
  ASSERT_GT(bottom, 1);
  gedGraphStep *s = nullptr;
  for (gedGraphStep *t : graph().Steps())
    if (!t->hidden && t->y > 40 && t->y < 90 && t->level > 0) s = t;
  ASSERT_NE(s, nullptr);
  PM_RECT r{};
  pm_queryWindowRect(control, &r);
  const long h = r.yTop - r.yBottom;
  PM_POINT a{static_cast<int32_t>(s->x + 3), static_cast<int32_t>(h - (s->y + 3))};
  PM_POINT top{static_cast<int32_t>(s->x + 3), static_cast<int32_t>(h - 2)};
  pm_mapWindowPoints(control, PM_HWND_DESKTOP, &a, 1);
  pm_mapWindowPoints(control, PM_HWND_DESKTOP, &top, 1);
  pm_headlessMouse(WM_BUTTON1DOWN, a.x, a.y, 0);
  drain();
  pm_headlessMouse(WM_MOUSEMOVE, a.x, a.y - 1, 0);  // the drag image appears
  drain();
  ASSERT_TRUE(window()->DraggingStep());
  // One move at the edge: one line; the self-posted moves go on.
  PM_QMSG m;
  pm_headlessMouse(WM_MOUSEMOVE, top.x, top.y, 0);
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE) && m.msg != WM_MOUSEMOVE) pm_dispatchMsg(hab, &m);
  pm_dispatchMsg(hab, &m);
  EXPECT_EQ(graph().scroll.ScrollPos(), bottom - 1);
  for (int i = 0; i < 100 && pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE); ++i) pm_dispatchMsg(hab, &m);
  EXPECT_EQ(graph().scroll.ScrollPos(), 0) << "on to the top";
  pm_headlessMouse(WM_BUTTON1UP, top.x, top.y, 0);
  drain();
}

TEST_F(WindowTest, APaletteDragInsertsAndNotifies) {
  sampleControl();
  gedStepDef *def = window()->Lists()->defs.StepDef(uint16_t(4));
  ASSERT_NE(def, nullptr);
  long px, py, pw, ph;
  def->Location(&px, &py, &pw, &ph);
  clearSeen();
  const long before = graph().Count();
  gedGraphStep *last = graph().At(graph().Count() - 1);
  drag(control, px + pw / 2, py + ph / 2, last->x + 40, last->Bottom() + 10);
  EXPECT_EQ(graph().Count(), before + 1);
  bool dropped = false;
  for (auto [id, code] : notes()) dropped = dropped || (code == GEDN_DROP && id == static_cast<int>(kControlId));
  EXPECT_TRUE(dropped);
}

TEST_F(WindowTest, FieldKeysNeedCtrlAndTheKeypadExpands) {
  sampleControl();
  pm_setFocus(control);
  key(control, VK_HOME);
  key(control, VK_DOWN);
  gedGraphField *before = graph().focusField;
  key(control, VK_TAB);
  EXPECT_EQ(graph().focusField, before) << "Tab without Ctrl does nothing";
  hold(VK_CTRL, true);
  key(control, VK_TAB, 0x0F, KC_CTRL);
  gedGraphField *next = graph().focusField;
  hold(VK_SHIFT, true);
  key(control, VK_TAB, 0x0F, KC_CTRL | KC_SHIFT);
  hold(VK_SHIFT, false);
  hold(VK_CTRL, false);
  EXPECT_NE(graph().focusField, next) << "Ctrl+Shift+Tab goes back";
  // The keypad's + and - expand and collapse "check"; the main keys not.
  key(control, VK_DOWN);
  key(control, VK_DOWN);
  ASSERT_EQ(graph().currentStep, graph().At(3));
  struct Case {
    uint16_t ch;
    uint8_t scan;
    BCLBOOL collapsed;
  };
  const Case cases[] = {{'+', 0x0D, 1}, {'+', 0x4E, 0}, {'-', 0x0C, 0}, {'-', 0x4A, 1}};
  for (const Case &c : cases) {
    const PM_MP mp1 = static_cast<PM_MP>(KC_CHAR | KC_SCANCODE) | (PM_MP(1) << 16) | (PM_MP(c.scan) << 24);
    pm_sendMsg(control, WM_CHAR, mp1, c.ch);
    EXPECT_EQ(graph().At(3)->collapsed, c.collapsed) << char(c.ch) << " scan " << int(c.scan);
  }
}

}  // namespace

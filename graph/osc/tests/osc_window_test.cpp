// The window half of the class library on the headless back end: the
// engine's events and modal loops, the anchor block, the dispatcher's calls
// of the handlers (clicks on a window that is not executing, keys, closing,
// painting, sizes, focus, scrolling), frames made once, wrapped windows,
// placing in library coordinates, and the controls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "pm_fixture.h"
#include "veq/osc.h"

namespace {

// A window that writes down the handlers called.
class Probe : public oscWindow {
 public:
  using oscWindow::oscWindow;
  std::vector<std::string> calls;
  BCLBOOL executing = 1;
  int eventOnCommand = -9999;
  long lastX = -1, lastY = -1;
  bclRect lastUpdate;
  long paintBackground = -1;

  void Create(PM_HWND, PM_CREATESTRUCT *) override { calls.push_back("Create"); }
  void Close(PM_HWND) override { calls.push_back("Close"); }
  void Resize(PM_HWND, BclUnitX cx, BclUnitY cy) override {
    calls.push_back("Resize " + std::to_string(long(cx)) + "x" + std::to_string(long(cy)));
  }
  void Paint(oscPS &ps, bclRect &update) override {
    calls.push_back("Paint");
    lastUpdate = update;
    paintBackground = oscColor(ps).Index();
  }
  void Command(PM_HWND, PM_MP mp1, PM_MP) override {
    calls.push_back("Command " + std::to_string(mp1 & 0xFFFF));
    if (eventOnCommand != -9999) oscEngine::Event(eventOnCommand);
  }
  BCLBOOL LeftButtonDown(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX x, BclCoordY y) override {
    calls.push_back("LeftButtonDown");
    lastX = x;
    lastY = y;
    return 1;
  }
  BCLBOOL LeftButtonUp(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX, BclCoordY) override {
    calls.push_back("LeftButtonUp");
    return 1;
  }
  BCLBOOL LeftButtonDclick(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX, BclCoordY) override {
    calls.push_back("LeftButtonDclick");
    return 1;
  }
  void KeyDown(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL) override { key("KeyDown", vk); }
  void Key(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL) override { key("Key", vk); }
  void KeyUp(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL) override { key("KeyUp", vk); }
  void SystemKeyDown(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL, uint32_t, PM_MP) override {
    key("SystemKeyDown", vk);
  }
  void SystemKey(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL, uint32_t, PM_MP) override {
    key("SystemKey", vk);
  }
  void SystemKeyUp(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL, uint32_t, PM_MP) override {
    key("SystemKeyUp", vk);
  }
  void VerticalScroll(PM_HWND, uint16_t command, short position) override {
    calls.push_back("VerticalScroll " + std::to_string(command) + " " + std::to_string(position));
  }
  BCLBOOL GettingFocus(PM_HWND) override {
    calls.push_back("GettingFocus");
    return 1;
  }
  BCLBOOL LoosingFocus(PM_HWND) override {
    calls.push_back("LoosingFocus");
    return 1;
  }
  BCLBOOL Executing() const override { return executing; }
  PM_MR AuxMsgHandler(PM_HWND w, uint32_t msg, PM_MP mp1, PM_MP mp2) override {
    if (msg == WM_USER) {
      // Two events, then a nested loop: it ends with the first.
      oscEngine::Event(11);
      oscEngine::Event(12);
      calls.push_back("nested " + std::to_string(oscEngine::Dispatcher()));
      return 0;
    }
    return oscWindow::AuxMsgHandler(w, msg, mp1, mp2);
  }
  bool called(const std::string &what) const {
    for (const auto &c : calls)
      if (c == what) return true;
    return false;
  }

 private:
  void key(const char *what, uint16_t vk) { calls.push_back(std::string(what) + " " + std::to_string(vk)); }
};

class OscWindow : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    anchor = top(0, 0, 10, 10, 0);
    oscEngine::Anchor(anchor);
    cls.Name("OscProbe");
    ASSERT_EQ(cls.Register(), 1);
  }
  oscWindowClass cls;
  PM_HWND anchor = 0;
};

// Runs on a fresh process (every case does): no anchor block yet.
TEST(OscEngine, NoLoopWithoutAnAnchorBlock) {
  EXPECT_EQ(oscEngine::Hab(), 0u);
  EXPECT_EQ(oscEngine::Dispatcher(), 1);
}

TEST_F(OscWindow, EventsEndTheLoop) {
  Probe w(&cls);
  ASSERT_EQ(w.Make("probe", 0, 10, 10, 200, 100), 1);
  w.Show(1);
  oscPushButton button;
  ASSERT_EQ(button.Make(w, "Go", 42, 10, 10, 60, 24), 1);
  button.Show(1);
  PM_POINT p{20, 20};
  pm_mapWindowPoints(w.Client(), PM_HWND_DESKTOP, &p, 1);
  const int codes[] = {5, 0, -3};
  for (int code : codes) {
    w.eventOnCommand = code;
    pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
    pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
    EXPECT_EQ(oscEngine::Dispatcher(), code) << "the button's handler queued " << code;
    EXPECT_TRUE(w.called("Command 42"));
    w.calls.clear();
  }
  // -1024 is dropped; events queued before the loop end it before any
  // message, first in first out.
  EXPECT_EQ(oscEngine::Event(-1024), 0);
  EXPECT_EQ(oscEngine::Event(7), 0);
  EXPECT_EQ(oscEngine::Event(8), 0);
  EXPECT_EQ(oscEngine::Dispatcher(), 7);
  EXPECT_EQ(oscEngine::Dispatcher(), 8);
  // Two events queued inside a handler end the nested loop and then the
  // outer one.
  pm_postMsg(w.Client(), WM_USER, 0, 0);
  EXPECT_EQ(oscEngine::Dispatcher(), 12);
  EXPECT_TRUE(w.called("nested 11"));
  // WM_QUIT ends the loop with 2.
  pm_postQueueMsg(hab, WM_QUIT, 0, 0);
  EXPECT_EQ(oscEngine::Dispatcher(), 2);
}

TEST_F(OscWindow, TheFirstAnchorBlockStays) {
  PM_HAB first = oscEngine::Hab();
  EXPECT_NE(first, 0u);
  PM_HAB other = 0, found = 0;
  std::thread t([&] {
    other = pm_initialize();
    pm_createMsgQueue(other, 0);
    pm_registerClass(other, "OtherThread", pm_defWindowProc, 0, 8);
    PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, "OtherThread", "", 0, 0, 0, 5, 5, 0, PM_HWND_TOP, 1,
                                nullptr, nullptr);
    found = oscEngine::Anchor(w);
    pm_destroyWindow(w);
    pm_destroyMsgQueue(other);
  });
  t.join();
  EXPECT_NE(other, first);
  EXPECT_EQ(found, other);
  EXPECT_EQ(oscEngine::Hab(), first);
}

TEST_F(OscWindow, ClicksOnAWindowThatIsNotExecuting) {
  PM_HWND active = top(300, 300, 50, 50);
  Probe w(&cls);
  ASSERT_EQ(w.Make("idle", 0, 10, 10, 200, 100), 1);
  w.Show(1);
  pm_setActiveWindow(active);
  drain();
  w.executing = 0;
  w.calls.clear();
  PM_POINT p{30, 40};
  pm_mapWindowPoints(w.Client(), PM_HWND_DESKTOP, &p, 1);
  int32_t alarms = pm_headlessAlarms();
  pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
  pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
  pm_headlessMouse(WM_BUTTON1DBLCLK, p.x, p.y, 0);
  drain();
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_FALSE(w.called("LeftButtonDown"));
  EXPECT_TRUE(w.called("LeftButtonUp")) << "dispatched regardless";
  EXPECT_TRUE(w.called("LeftButtonDclick"));
  EXPECT_EQ(pm_queryActiveWindow(), active);

  // Executing: the handler gets the position from the top-left corner.
  w.executing = 1;
  pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
  drain();
  EXPECT_TRUE(w.called("LeftButtonDown"));
  EXPECT_EQ(w.lastX, 30);
  BclUnitX cx;
  BclUnitY cy;
  w.Rectangle(&cx, &cy);
  EXPECT_EQ(w.lastY, cy - 40);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
}

TEST_F(OscWindow, KeysGoToTheirHandlers) {
  Probe w(&cls);
  ASSERT_EQ(w.Make("keys", 0, 10, 10, 200, 100), 1);
  const struct {
    uint16_t flags;
    const char *handler;
  } cases[] = {
      {KC_VIRTUALKEY, "KeyDown"},
      {KC_VIRTUALKEY | KC_CHAR, "Key"},
      {KC_VIRTUALKEY | KC_KEYUP, "KeyUp"},
      {KC_VIRTUALKEY | KC_ALT, "SystemKeyDown"},
      {KC_VIRTUALKEY | KC_ALT | KC_CHAR, "SystemKey"},
      {KC_VIRTUALKEY | KC_ALT | KC_KEYUP, "SystemKeyUp"},
      {KC_VIRTUALKEY | KC_ALT | KC_CTRL, "KeyDown"},
      {KC_VIRTUALKEY | KC_ALT | KC_CTRL | KC_CHAR, "Key"},
      {KC_VIRTUALKEY | KC_ALT | KC_CTRL | KC_KEYUP, "KeyUp"},
  };
  for (const auto &c : cases) {
    w.calls.clear();
    PM_MR r = pm_sendMsg(w.Client(), WM_CHAR, c.flags | 1u << 16 | 0x1Eu << 24, 'a' | PM_MP{VK_F5} << 16);
    EXPECT_EQ(r, 0u);
    ASSERT_EQ(w.calls.size(), 1u) << c.flags;
    EXPECT_EQ(w.calls[0], std::string(c.handler) + " " + std::to_string(VK_F5)) << c.flags;
  }
}

TEST_F(OscWindow, DispatchedMessages) {
  Probe w(&cls);
  ASSERT_EQ(w.Make("msgs", 0, 10, 10, 200, 100), 1);
  PM_HWND c = w.Client();
  EXPECT_TRUE(w.called("Create"));
  // Closing never destroys the window.
  pm_sendMsg(c, WM_CLOSE, 0, 0);
  EXPECT_TRUE(w.called("Close"));
  EXPECT_EQ(pm_isWindow(0, c), 1);
  EXPECT_EQ(pm_isWindow(0, w.Frame()), 1);
  pm_sendMsg(c, WM_VSCROLL, 3, 0xFFFE | PM_MP{SB_LINEDOWN} << 16);
  EXPECT_TRUE(w.called("VerticalScroll 2 -2"));
  pm_sendMsg(c, WM_SETFOCUS, 0, 1);
  pm_sendMsg(c, WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(w.called("GettingFocus"));
  EXPECT_TRUE(w.called("LoosingFocus"));
  EXPECT_EQ(pm_sendMsg(c, WM_HITTEST, 0, 0), PM_MR(HT_NORMAL));
  // Painting: the update rectangle in library coordinates, on the window
  // colour.
  w.Show(1);
  drain();
  w.calls.clear();
  BclUnitX cx;
  BclUnitY cy;
  w.Rectangle(&cx, &cy);
  PM_RECT r{10, static_cast<int32_t>(long(cy) - 30), 40, static_cast<int32_t>(long(cy) - 20)};
  pm_invalidateRect(c, &r, 0);
  pm_updateWindow(c);
  ASSERT_TRUE(w.called("Paint"));
  EXPECT_EQ(w.lastUpdate.x1(), 10);
  EXPECT_EQ(w.lastUpdate.y1(), 20);
  EXPECT_EQ(w.lastUpdate.x2(), 40);
  EXPECT_EQ(w.lastUpdate.y2(), 30);
  EXPECT_EQ(w.paintBackground, CLR_BACKGROUND);
  // A new size reaches Resize.
  w.calls.clear();
  ASSERT_EQ(w.Rectangle(150, 60), 1);
  EXPECT_TRUE(w.called("Resize 150x60"));
}

TEST_F(OscWindow, FramesMadeOncePlacedFromTheTop) {
  PM_HWND parent = top(0, 0, 400, 300);
  Probe w(&cls);
  ASSERT_EQ(w.Make("child", parent, 10, 20, 100, 50), 1);
  PM_HWND frame = w.Frame(), client = w.Client();
  ASSERT_NE(frame, 0u);
  EXPECT_EQ(pm_queryWindow(frame, QW_PARENT), parent);
  EXPECT_EQ(w.Make("again", parent, 0, 0, 10, 10), 1);
  EXPECT_EQ(w.Frame(), frame);
  EXPECT_EQ(w.Client(), client);
  PM_SWP swp{};
  pm_queryWindowPos(frame, &swp);
  EXPECT_EQ(swp.x, 10);
  EXPECT_EQ(swp.y, 230) << "300 - 20 - 50";
  EXPECT_EQ(swp.cx, 100);
  EXPECT_EQ(swp.cy, 50);
  BclCoordX x;
  BclCoordY y;
  BclUnitX cx;
  BclUnitY cy;
  w.Locate(&x, &y, &cx, &cy);
  EXPECT_EQ(long(x), 10);
  EXPECT_EQ(long(y), 20);
  EXPECT_EQ(long(cy), 50);
  // A new client size keeps the frame's top-left corner.
  ASSERT_EQ(w.Rectangle(120, 80), 1);
  w.Rectangle(&cx, &cy);
  EXPECT_EQ(long(cx), 120);
  EXPECT_EQ(long(cy), 80);
  w.Locate(&x, &y, &cx, &cy);
  EXPECT_EQ(long(x), 10);
  EXPECT_EQ(long(y), 20);
  EXPECT_EQ(w.NotifyParent(1), -2) << "not a wrapped window";
  EXPECT_EQ(w.Destroy(), 1);
  EXPECT_EQ(pm_isWindow(0, frame), 0);
  EXPECT_EQ(w.Destroy(), 0) << "nothing left";
  EXPECT_EQ(long(ParentHeight(parent)), pm_querySysValue(SV_CYSCREEN));
}

TEST_F(OscWindow, WrappedWindowsAreNeitherMadeNorDestroyed) {
  PM_HWND parent = top(0, 0, 200, 200);
  PM_HWND existing = pm_createWindow(parent, "OscProbe", "", WS_VISIBLE, 5, 5, 50, 40, parent, PM_HWND_TOP,
                                     77, nullptr, nullptr);
  ASSERT_NE(existing, 0u);
  {
    Probe w(existing);
    EXPECT_EQ(w.Kind(), WinClassWrapped);
    EXPECT_EQ(w.ClassName(), nullptr);
    // The window now calls the object.
    pm_sendMsg(existing, WM_CLOSE, 0, 0);
    EXPECT_TRUE(w.called("Close"));
    EXPECT_EQ(w.Destroy(), 0);
    EXPECT_EQ(pm_isWindow(0, existing), 1);
    // Its parent hears of it.
    {
      std::lock_guard lk(pm_seen_mu());
      pm_seen_log().clear();
    }
    w.NotifyParent(9);
    auto commands = pm_seen_of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].hwnd, parent);
    EXPECT_EQ(commands[0].mp1, PM_MP(77 | 9 << 16));
  }
  EXPECT_EQ(pm_isWindow(0, existing), 1) << "outlives its object";
  EXPECT_EQ(pm_queryWindowPtr(existing, 4), nullptr) << "the object is gone from its words";
  EXPECT_EQ(pm_sendMsg(existing, WM_COMMAND, 0, 0), 0u);
}

// A class whose procedure keeps an object of its own in the third window
// word and deletes it at WM_DESTROY, as control classes do.
namespace wrapped {
std::vector<std::string> *g_log = nullptr;
PM_MR ownerProc(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_CREATE) {
    pm_setWindowPtr(window, 8, new Probe(window));
    return 0;
  }
  if (msg == WM_DESTROY) {
    if (g_log) g_log->push_back("class WM_DESTROY");
    delete static_cast<Probe *>(pm_queryWindowPtr(window, 8));
    pm_setWindowPtr(window, 8, nullptr);
    return 1;
  }
  if (g_log) g_log->push_back("class " + std::to_string(msg));
  return pm_defWindowProc(window, msg, mp1, mp2);
}
class Logged : public Probe {
 public:
  using Probe::Probe;
  PM_MR AuxMsgHandler(PM_HWND w, uint32_t msg, PM_MP mp1, PM_MP mp2) override {
    if (msg == WM_DESTROY && g_log) g_log->push_back("object WM_DESTROY");
    return Probe::AuxMsgHandler(w, msg, mp1, mp2);
  }
};
PM_MR loggedProc(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_CREATE) {
    pm_setWindowPtr(window, 8, new Logged(window));
    return 0;
  }
  return ownerProc(window, msg, mp1, mp2);
}
}  // namespace wrapped

TEST_F(OscWindow, AWrappedWindowsClassProcedureStillSeesItsDestruction) {
  std::vector<std::string> log;
  wrapped::g_log = &log;
  ASSERT_EQ(pm_registerClass(pm_queryAnchorBlock(anchor), "OscOwned", wrapped::loggedProc, 0, 12), 1);
  PM_HWND parent = top(0, 0, 200, 200);
  PM_HWND child = pm_createWindow(parent, "OscOwned", "", WS_VISIBLE, 5, 5, 50, 40, parent, PM_HWND_TOP, 3,
                                  nullptr, nullptr);
  ASSERT_NE(child, 0u);
  ASSERT_NE(pm_queryWindowPtr(child, 8), nullptr);
  ASSERT_EQ(pm_destroyWindow(child), 1);
  // The object first, then the class procedure, which deleted the object.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "object WM_DESTROY");
  EXPECT_EQ(log[1], "class WM_DESTROY");

  // An object deleted while its window lives on hands the window back to
  // the class procedure.
  log.clear();
  child = pm_createWindow(parent, "OscOwned", "", WS_VISIBLE, 5, 5, 50, 40, parent, PM_HWND_TOP, 4, nullptr,
                          nullptr);
  ASSERT_NE(child, 0u);
  delete static_cast<Probe *>(pm_queryWindowPtr(child, 8));
  pm_setWindowPtr(child, 8, nullptr);
  EXPECT_EQ(pm_queryWindowProc(child), &wrapped::loggedProc);
  pm_sendMsg(child, WM_USER + 5, 0, 0);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "class " + std::to_string(WM_USER + 5));
  pm_destroyWindow(child);
  wrapped::g_log = nullptr;
}

TEST_F(OscWindow, Controls) {
  Probe w(&cls);
  ASSERT_EQ(w.Make("controls", 0, 10, 10, 300, 200), 1);
  oscListboxMulti list;
  EXPECT_EQ(list.numberOfItems(), 0) << "no window: nothing sent";
  ASSERT_EQ(list.Make(w, "", 5, 10, 10, 120, 100), 1);
  for (const char *t : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}) list.appendItem(t);
  EXPECT_EQ(list.numberOfItems(), 6);
  EXPECT_EQ(list.selectItems(5, 3), 1);
  EXPECT_EQ(list.numberOfSelectedItems(), 0) << "first above last selects nothing";
  EXPECT_EQ(list.selectItems(1, 3), 1);
  EXPECT_EQ(list.unselectItem(2), 1);
  EXPECT_EQ(list.numberOfSelectedItems(), 2);
  int sel[4] = {-1, -1, -1, -1};
  EXPECT_EQ(list.selectedItems(1, sel), 1);
  EXPECT_EQ(sel[0], 1);
  EXPECT_EQ(sel[1], -1) << "at most count indexes";
  EXPECT_EQ(list.findItem("gam"), 2);
  EXPECT_EQ(list.findItemExact("psi"), 4);
  char text[16] = "";
  EXPECT_EQ(list.text(3, sizeof text, text), 5);
  EXPECT_STREQ(text, "delta");
  EXPECT_EQ(list.textLength(4), 7);
  EXPECT_EQ(list.addItem("aardvark"), 0);
  EXPECT_EQ(list.deleteItem(0), 6);
  EXPECT_EQ(list.focusIndex(), -1);
  EXPECT_EQ(list.itemData(1), 0);

  oscListboxSingle single;
  ASSERT_EQ(single.Make(w, "", 6, 140, 10, 120, 100), 1);
  single.appendItem("one");
  single.appendItem("two");
  EXPECT_EQ(single.currentSelection(), LIT_NONE);
  single.selectItemString("tw");
  EXPECT_EQ(single.currentSelection(), 1);

  oscVerScroll bar;
  EXPECT_EQ(bar.ThumbPos(), 0) << "no window: 0";
  ASSERT_EQ(bar.Make(w, "", 7, 270, 10, 16, 150), 1);
  bar.Range(100, 0);
  bar.ThumbPos(40);
  bar.Range(200, 10);
  int last = 0, first = 0, pos = 0;
  bar.Range(&last, &first);
  EXPECT_EQ(last, 200);
  EXPECT_EQ(first, 10);
  bar.ThumbPos(&pos);
  EXPECT_EQ(pos, 40) << "the slider keeps its place";

  oscStatic label;
  oscEditLeft entry;
  ASSERT_EQ(label.Make(w, "System", 8, 10, 150, 80, 20), 1);
  ASSERT_EQ(entry.Make(w, "text", 9, 100, 150, 80, 20), 1);
  char buf[16];
  pm_queryWindowText(entry.Client(), buf, sizeof buf);
  EXPECT_STREQ(buf, "text");
  EXPECT_EQ(pm_queryWindowStyle(label.Client()) & WS_VISIBLE, WS_VISIBLE);
  EXPECT_EQ(label.Make(w, "x", 8, 0, 0, 1, 1), 1) << "made once";
}

}  // namespace

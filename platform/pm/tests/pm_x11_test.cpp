// The X11 back end under a private Xvfb server: pmdemo's window, captured
// with xwd, shows the same pixels as the headless back end's PNG of the same
// window; X key, button, resize and close events reach the window as the
// system's messages. Skipped only when Xvfb is not installed.
#include <thread>

#include "x11_fixture.h"

namespace {

using namespace x11test;

class PmX11Test : public x11test::XServerTest {
 protected:
  void TearDown() override {
    demo_.reset();
    XServerTest::TearDown();
  }

  std::vector<std::string> demo_args(std::vector<std::string> extra) {
    std::vector<std::string> a{PMDEMO_PATH};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // The headless PNG of pmdemo's window at the given size.
  void headless_png(const std::string &size, image &img) {
    std::string path = tag_ + "_" + size + ".png";
    ASSERT_EQ(run(demo_args({"--size", size, "--png", path}), env_with("", "headless")), 0);
    std::string err;
    ASSERT_TRUE(read_png(path, img, err)) << err;
    ::unlink(path.c_str());
  }

  // Starts pmdemo on the X server and waits for its first paint; finds its
  // X window by the window handle it prints.
  void start_demo(std::vector<std::string> extra = {}) {
    demo_ = std::make_unique<child>();
    ASSERT_TRUE(demo_->start(demo_args(extra), env_with(display_, "x11")));
    std::string line;
    ASSERT_TRUE(demo_->wait_for("painted ", line)) << "pmdemo did not paint";
    unsigned hwnd = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "painted hwnd=0x%x", &hwnd), 1) << line;
    ASSERT_NE(line.find("backend=x11"), std::string::npos) << line;
    xid_ = find_window(hwnd);
    ASSERT_NE(xid_, 0u) << "no X window carries the handle " << std::hex << hwnd;
  }

  void screenshot(image &img) { XServerTest::screenshot(xid_, img); }
  void send_key(KeySym sym, unsigned state, bool press, unsigned keycode = 0) {
    XServerTest::send_key(xid_, sym, state, press, ++time_, keycode);
  }

  void expect_same(const image &shot, const image &png) {
    ASSERT_EQ(shot.w, png.w);
    ASSERT_EQ(shot.h, png.h);
    std::string where;
    EXPECT_EQ(differing(shot, png, 2, &where), 0) << "first difference at " << where;
  }

  // Window origin (top-left) on the X screen.
  void origin(int &x, int &y) {
    Window child;
    XTranslateCoordinates(dpy_, xid_, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  }

  void send_button(unsigned button, bool press, int wx, int wy, unsigned state, Time t) {
    int ox, oy;
    origin(ox, oy);
    XEvent ev{};
    ev.xbutton.type = press ? ButtonPress : ButtonRelease;
    ev.xbutton.display = dpy_;
    ev.xbutton.window = xid_;
    ev.xbutton.root = DefaultRootWindow(dpy_);
    ev.xbutton.time = t;
    ev.xbutton.x = wx;
    ev.xbutton.y = wy;
    ev.xbutton.x_root = ox + wx;
    ev.xbutton.y_root = oy + wy;
    ev.xbutton.state = state;
    ev.xbutton.button = button;
    ev.xbutton.same_screen = True;
    XSendEvent(dpy_, xid_, False, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    XFlush(dpy_);
  }

  // The modifier bit that Num_Lock sets.
  unsigned numlock_mask() {
    XModifierKeymap *m = XGetModifierMapping(dpy_);
    KeyCode nl = XKeysymToKeycode(dpy_, XK_Num_Lock);
    unsigned mask = 0;
    for (int mod = 0; mod < 8 && !mask; ++mod)
      for (int k = 0; k < m->max_keypermod; ++k)
        if (nl && m->modifiermap[mod * m->max_keypermod + k] == nl) mask = 1u << mod;
    XFreeModifiermap(m);
    return mask;
  }

  // Binds a key code that has no symbols to `sym`; 0 when none is free.
  unsigned bind_free_key(KeySym sym) {
    int lo, hi;
    XDisplayKeycodes(dpy_, &lo, &hi);
    for (int code = hi; code > 200; --code) {
      int per = 0;
      KeySym *syms = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(code), 1, &per);
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && syms[i] == NoSymbol;
      XFree(syms);
      if (empty && per > 0) {
        KeySym one[1] = {sym};
        XChangeKeyboardMapping(dpy_, code, 1, one, 1);
        XSync(dpy_, False);
        return static_cast<unsigned>(code);
      }
    }
    return 0;
  }

  struct wm_char {
    unsigned flags = 0, repeat = 0, scan = 0, ch = 0, vk = 0;
  };
  bool next_char(wm_char &k, std::string &line) {
    if (!demo_->wait_for("WM_CHAR ", line)) return false;
    return std::sscanf(line.c_str(), "WM_CHAR flags=0x%x repeat=%u scan=0x%x ch=0x%x vk=0x%x",
                       &k.flags, &k.repeat, &k.scan, &k.ch, &k.vk) == 5;
  }

  std::unique_ptr<child> demo_;
  Window xid_ = 0;
  Time time_ = 1000;
};

// The window on the X screen equals the headless rendering, before and
// after the screen resizes it; the close button ends the program.
TEST_F(PmX11Test, ScreenshotEqualsHeadlessAndFollowsResizeAndClose) {
  image png, shot;
  headless_png("320x200", png);
  // The scene is there: not a blank window.
  int non_white = 0;
  for (uint32_t p : png.px) non_white += p != 0xFFFFFF;
  ASSERT_GT(non_white, 1000);

  start_demo({"--size", "320x200", "--pos", "40,40"});
  int ox, oy;
  origin(ox, oy);
  EXPECT_EQ(ox, 40);
  EXPECT_EQ(oy, screen_h_ - 40 - 200);  // bottom-left origin on the desktop
  screenshot(shot);
  expect_same(shot, png);

  // The screen moves and resizes the window: the program sees WM_SIZE and
  // repaints at the new size; a click then lands at the right place of the
  // moved window.
  XMoveResizeWindow(dpy_, xid_, 100, 50, 360, 240);
  XFlush(dpy_);
  std::string line;
  ASSERT_TRUE(demo_->wait_for("WM_SIZE cx=360 cy=240", line));
  ASSERT_TRUE(demo_->wait_for("painted ", line));
  EXPECT_NE(line.find("cx=360 cy=240"), std::string::npos) << line;
  image png2, shot2;
  headless_png("360x240", png2);
  screenshot(shot2);
  expect_same(shot2, png2);
  send_button(Button1, true, 5, 6, 0, 100);
  ASSERT_TRUE(demo_->wait_for("WM_BUTTON1DOWN", line));
  EXPECT_EQ(line, "WM_BUTTON1DOWN x=5 y=233 kc=0x0000");

  // The window manager's close button.
  send_close(xid_);
  ASSERT_TRUE(demo_->wait_for("WM_CLOSE", line));
  EXPECT_EQ(demo_->wait_exit(), 0);
}

// A shown text cursor is inverted pixels over the window on the screen; the
// rest of the window is as painted. A steady one stays; a flashing one comes
// and goes; one whose child window was destroyed goes with it.
TEST_F(PmX11Test, TextCursorIsInvertedPixelsOnTheScreen) {
  image png;
  headless_png("320x200", png);
  // pmdemo's cursor: (20, 20) of 3 by 18 from the bottom-left; screen rows
  // from the top.
  const int x0 = 20, x1 = 23, y0 = 200 - 38, y1 = 200 - 20;
  auto inside = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
  enum { kOff, kOn, kNeither };
  auto state = [&](const image &shot) {
    int on = 0, off = 0, outside = 0;
    for (int y = 0; y < png.h; ++y)
      for (int x = 0; x < png.w; ++x) {
        const uint32_t was = png.at(x, y), is = shot.at(x, y);
        if (!inside(x, y)) outside += is != was;
        else if (is == (~was & 0xFFFFFFu)) ++on;
        else if (is == was) ++off;
      }
    EXPECT_EQ(outside, 0) << "pixels outside the cursor changed";
    const int all = (x1 - x0) * (y1 - y0);
    return on == all ? kOn : off == all ? kOff : kNeither;
  };
  for (const char *mode : {"steady", "flash", "gone"}) {
    SCOPED_TRACE(mode);
    start_demo({"--size", "320x200", "--pos", "40,40", "--cursor", mode});
    std::string line;
    ASSERT_TRUE(demo_->wait_for("cursor ", line));
    bool seen[3] = {};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int shots = 0; std::chrono::steady_clock::now() < until; ++shots) {
      image shot;
      screenshot(shot);
      ASSERT_EQ(shot.w, png.w);
      seen[state(shot)] = true;
      if (std::strcmp(mode, "flash") == 0 ? seen[kOn] && seen[kOff] : shots >= 5) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(130));
    }
    if (std::strcmp(mode, "gone") == 0) {
      EXPECT_FALSE(seen[kOn]) << "the cursor of a destroyed window stayed on the screen";
      EXPECT_TRUE(seen[kOff]);
    } else {
      EXPECT_TRUE(seen[kOn]);
      if (std::strcmp(mode, "steady") == 0) EXPECT_FALSE(seen[kOff]) << "a steady cursor went away";
      else EXPECT_TRUE(seen[kOff]) << "a flashing cursor never went away";
    }
    demo_.reset();
  }
}

// X key events become WM_CHAR with the system's flags, scan codes, virtual
// keys and code-page characters.
TEST_F(PmX11Test, FramesCarryTheirProcessForTheDesktopsWindowList) {
  start_demo();
  Atom pid_atom = XInternAtom(dpy_, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char *data = nullptr;
  ASSERT_EQ(XGetWindowProperty(dpy_, xid_, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(format, 32);
  EXPECT_EQ(*reinterpret_cast<unsigned long *>(data), static_cast<unsigned long>(demo_->pid()));
  XFree(data);
}

TEST_F(PmX11Test, KeysArriveAsWmChar) {
  start_demo();
  unsigned numlock = numlock_mask();
  ASSERT_NE(numlock, 0u);
  const unsigned C = KC_CHAR, V = KC_VIRTUALKEY, S = KC_SCANCODE;
  struct key_case {
    const char *what;
    KeySym sym;
    unsigned state;
    unsigned flags, scan, ch, vk;
  };
  const key_case cases[] = {
      {"a", XK_a, 0, C | S, 0x1E, 'a', 0},
      {"Shift+a", XK_a, ShiftMask, C | S | KC_SHIFT, 0x1E, 'A', 0},
      {"5", XK_5, 0, C | S, 0x06, '5', 0},
      {"Enter", XK_Return, 0, C | V | S, 0x1C, 0x0D, VK_NEWLINE},
      {"keypad Enter", XK_KP_Enter, 0, C | V | S, 0x5A, 0x0D, VK_ENTER},
      {"Esc", XK_Escape, 0, C | V | S, 0x01, 0x1B, VK_ESC},
      {"Tab", XK_Tab, 0, C | V | S, 0x0F, 0x09, VK_TAB},
      {"Shift+Tab", XK_Tab, ShiftMask, V | S | KC_SHIFT, 0x0F, 0, VK_BACKTAB},
      {"Backspace", XK_BackSpace, 0, C | V | S, 0x0E, 0x08, VK_BACKSPACE},
      {"Space", XK_space, 0, C | V | S, 0x39, ' ', VK_SPACE},
      {"F1", XK_F1, 0, V | S, 0x3B, 0, VK_F1},
      {"F12", XK_F12, 0, V | S, 0x58, 0, VK_F12},
      {"Up", XK_Up, 0, V | S, 0x61, 0, VK_UP},
      {"Home", XK_Home, 0, V | S, 0x60, 0, VK_HOME},
      {"PgDn", XK_Next, 0, V | S, 0x67, 0, VK_PAGEDOWN},
      {"Insert", XK_Insert, 0, V | S, 0x68, 0, VK_INSERT},
      {"Delete", XK_Delete, 0, V | S, 0x69, 0, VK_DELETE},
      {"keypad 7, NumLock off", XK_KP_Home, 0, V | S, 0x47, 0, VK_HOME},
      {"keypad 7, NumLock on", XK_KP_Home, numlock, C | S, 0x47, '7', 0},
      {"keypad +", XK_KP_Add, 0, C | S, 0x4E, '+', 0},
      {"Ctrl+c", XK_c, ControlMask, S | KC_CTRL, 0x2E, 'c', 0},
      {"Alt+x", XK_x, Mod1Mask, S | KC_ALT, 0x2D, 'x', 0},
      {"Shift key", XK_Shift_L, 0, V | S | KC_SHIFT, 0x2A, 0, VK_SHIFT},
  };
  std::string line;
  for (const key_case &k : cases) {
    SCOPED_TRACE(k.what);
    send_key(k.sym, k.state, true);
    send_key(k.sym, k.state, false);
    wm_char down, up;
    ASSERT_TRUE(next_char(down, line));
    EXPECT_EQ(down.flags, k.flags) << line;
    EXPECT_EQ(down.scan, k.scan) << line;
    EXPECT_EQ(down.ch, k.ch) << line;
    EXPECT_EQ(down.vk, k.vk) << line;
    EXPECT_EQ(down.repeat, 1u) << line;
    // The release: the same key, flagged as a release of the only key.
    ASSERT_TRUE(next_char(up, line));
    EXPECT_EQ(up.flags & (KC_KEYUP | KC_PREVDOWN | KC_LONEKEY),
              static_cast<unsigned>(KC_KEYUP | KC_PREVDOWN | KC_LONEKEY))
        << line;
    EXPECT_EQ(up.scan, k.scan) << line;
    EXPECT_EQ(up.vk, k.vk) << line;
  }

  // A held key repeats; another key in between makes the release not lone.
  send_key(XK_b, 0, true);
  send_key(XK_b, 0, true);
  send_key(XK_n, 0, true);
  send_key(XK_b, 0, false);
  send_key(XK_n, 0, false);
  wm_char k;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.flags, C | S) << line;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.flags, C | S | KC_PREVDOWN) << line;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.ch, static_cast<unsigned>('n')) << line;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.ch, static_cast<unsigned>('b')) << line;
  EXPECT_EQ(k.flags & (KC_KEYUP | KC_LONEKEY), static_cast<unsigned>(KC_KEYUP)) << line;
  ASSERT_TRUE(next_char(k, line));

  // Characters outside ASCII come in code page 850; one the code page lacks
  // gives no message at all.
  unsigned eacute = bind_free_key(XK_eacute);
  unsigned euro = bind_free_key(XK_EuroSign);
  ASSERT_NE(eacute, 0u);
  ASSERT_NE(euro, 0u);
  send_key(NoSymbol, 0, true, euro);
  send_key(NoSymbol, 0, true, eacute);
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.ch, 0x82u) << line;  // é
  EXPECT_EQ(k.flags, static_cast<unsigned>(KC_CHAR)) << line;
}

// X buttons become the system's mouse messages at window coordinates with
// the origin at the bottom-left; the right button is the second one; two
// quick presses make a double click.
TEST_F(PmX11Test, ButtonsArriveAtBottomLeftCoordinates) {
  start_demo({"--size", "320x200"});
  send_button(Button1, true, 10, 20, 0, 1000);
  send_button(Button1, false, 10, 20, 0, 1050);
  send_button(Button3, true, 0, 0, ShiftMask, 5000);
  send_button(Button3, false, 0, 0, ShiftMask, 5050);
  send_button(Button2, true, 319, 199, ControlMask, 7000);
  send_button(Button1, true, 30, 40, 0, 10000);
  send_button(Button1, false, 30, 40, 0, 10050);
  send_button(Button1, true, 31, 40, 0, 10200);
  const char *expected[] = {
      "WM_BUTTON1DOWN x=10 y=179 kc=0x0000", "WM_BUTTON1UP x=10 y=179 kc=0x0000",
      "WM_BUTTON2DOWN x=0 y=199 kc=0x0008",  "WM_BUTTON2UP x=0 y=199 kc=0x0008",
      "WM_BUTTON3DOWN x=319 y=0 kc=0x0010",  "WM_BUTTON1DOWN x=30 y=159 kc=0x0000",
      "WM_BUTTON1UP x=30 y=159 kc=0x0000",   "WM_BUTTON1DBLCLK x=31 y=159 kc=0x0000",
  };
  std::string line;
  for (const char *e : expected) {
    ASSERT_TRUE(demo_->wait_for("WM_BUTTON", line)) << "waiting for " << e;
    EXPECT_EQ(line, e);
  }
}

}  // namespace

// vthdemo under a private Xvfb server shows the same pixels as its headless
// picture, and veqrun -kbtest lists X key events as the headless keyboard
// test lists the same keys. Skipped only when Xvfb is not installed.
#include <filesystem>

#include "../../../platform/pm/tests/x11_fixture.h"

namespace {

using namespace x11test;

class VthX11 : public XServerTest {
 protected:
  // Starts vthdemo on the X screen with its arguments and waits until it
  // has painted; the X window of its frame (0 when none came).
  Window paintedDemo(child &demo, const std::vector<std::string> &args, const std::vector<std::string> &env) {
    if (!demo.start(args, env)) return 0;
    std::string line;
    unsigned hwnd = 0;
    if (!demo.wait_for("painted ", line) || std::sscanf(line.c_str(), "painted hwnd=0x%x", &hwnd) != 1) return 0;
    return find_window(hwnd);
  }
  // The first top-level X window that carries a window handle and is shown,
  // waited for (a program under the sanitizers may take long from creating
  // its frame to placing and showing it).
  Window anyWindow() {
    Atom prop = XInternAtom(dpy_, "_VEQ_HWND", False);
    for (int waited = 0; waited < kWaitMs; waited += 50) {
      Window root = DefaultRootWindow(dpy_), r, parent, *kids = nullptr;
      unsigned n = 0;
      Window found = 0;
      if (XQueryTree(dpy_, root, &r, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
          Atom type;
          int format;
          unsigned long count, after;
          unsigned char *data = nullptr;
          if (XGetWindowProperty(dpy_, kids[i], prop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                                 &data) == Success &&
              data != nullptr && count == 1) {
            XWindowAttributes at{};
            if (XGetWindowAttributes(dpy_, kids[i], &at) != 0 && at.map_state == IsViewable) found = kids[i];
          }
          if (data) XFree(data);
        }
        if (kids) XFree(kids);
      }
      if (found) return found;
      ::usleep(50000);
    }
    return 0;
  }
  // The X window's size and its place on the screen.
  // The program may show its frame before it gives it its size: the size
  // is waited for.
  void expectFrame(Window xid, int w, int h, int x, int y) {
    XWindowAttributes at{};
    ASSERT_NE(XGetWindowAttributes(dpy_, xid, &at), 0);
    for (int waited = 0; waited < kWaitMs && (at.width != w || at.height != h); waited += 50) {
      ::usleep(50000);
      ASSERT_NE(XGetWindowAttributes(dpy_, xid, &at), 0);
    }
    EXPECT_EQ(at.width, w);
    EXPECT_EQ(at.height, h);
    int fx = -1, fy = -1;
    Window other;
    XTranslateCoordinates(dpy_, xid, DefaultRootWindow(dpy_), 0, 0, &fx, &fy, &other);
    EXPECT_EQ(fx, x);
    EXPECT_EQ(fy, y) << "0: its top edge at the top of the screen";
  }
  // A key pressed and released.
  void type(Window xid, KeySym sym, unsigned state, Time &t) {
    send_key(xid, sym, state, true, ++t);
    send_key(xid, sym, state, false, ++t);
  }
  static image crop(const image &from, int x, int y, int w, int h) {
    image out;
    out.w = w;
    out.h = h;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        out.px.push_back(x + c < from.w && y + r < from.h ? from.at(x + c, y + r) : 0);
    return out;
  }
};

TEST_F(VthX11, VeqrunKeyboardTestListsXKeysAsTheHeadlessTest) {
  namespace fs = std::filesystem;
  const fs::path objs = tag_ + "_objs";
  fs::create_directories(objs / "keys");
  fs::create_directories(objs / "veq");  // the system directory veqrun connects to
  for (const char *t : {"CTKBPM.CT", "CTKBPMDB.CT"})
    fs::copy_file(fs::path(VTH_KEYTABLES) / t, objs / "keys" / t, fs::copy_options::overwrite_existing);
  auto withTables = [&](std::vector<std::string> env) {
    for (const std::string &e : {"VEQ_PATH=" + objs.string(), "VEQ_SYSPATH=" + objs.string(),
                                 std::string("VEQ_CTAB=keys.CTKBPM,keys.CTKBPMDB"), std::string("VEQ_PWIN=A[640,480][10,0]"),
                                 "TMP=" + objs.string(), "VEQ_RUNDIR=" + objs.string()})
      env.push_back(e);
    return env;
  };

  // The headless keyboard test with the same keys: its lines and picture.
  const std::string png = tag_ + "_kbtest.png";
  child ref;
  ASSERT_TRUE(ref.start({VTHKBPNG_PATH, png}, withTables(env_with("", "headless"))));
  std::vector<std::string> listed;
  std::string line;
  int x = 0, y = 0, w = 0, h = 0;
  while (ref.read_line(line)) {
    if (line.rfind("line ", 0) == 0) listed.push_back(line.substr(line.find(": ") + 2));
    if (std::sscanf(line.c_str(), "kbtest x=%d y=%d cx=%d cy=%d", &x, &y, &w, &h) == 4) break;
  }
  ASSERT_EQ(ref.wait_exit(), 0);
  EXPECT_EQ(listed, (std::vector<std::string>{"a -> C a", "ESC LF   -> F 8/21", "ESC 0x12   -> F 8/41",
                                               "ESC 0x02 \xe6 -> C 5"}));
  image want;
  std::string err;
  ASSERT_TRUE(read_png(png, want, err)) << err;
  ::unlink(png.c_str());
  ASSERT_GT(w, 0);

  // veqrun under X: the frame where VEQ_PWIN puts it.
  child run;
  ASSERT_TRUE(run.start({std::string(VEQ_STAGE_DIR) + "/bin/veqrun", "-kbtest"}, withTables(env_with(display_, "x11"))));
  const Window xid = anyWindow();
  ASSERT_NE(xid, 0u) << "veqrun showed no window";
  expectFrame(xid, 640, 480, 10, 0);

  // The keys as the X keyboard sends them; the list shows up as headless.
  Time t = CurrentTime;
  type(xid, XK_a, 0, t);
  type(xid, XK_F1, ShiftMask, t);
  type(xid, XK_F1, ControlMask, t);
  type(xid, XK_KP_5, Mod2Mask, t);  // Num Lock on
  int differ = -1;
  std::string where;
  for (int waited = 0; waited < kWaitMs && differ != 0; waited += 100) {
    image shot;
    screenshot(xid, shot);
    if (HasFatalFailure()) return;
    differ = differing(crop(shot, x, y, w, h), want, 2, &where);
    if (differ != 0) ::usleep(100000);
  }
  EXPECT_EQ(differ, 0) << "first difference at " << where;

  // A plain space ends it.
  type(xid, XK_space, 0, t);
  EXPECT_EQ(run.wait_exit(), 0);
  fs::remove_all(objs);
}

TEST_F(VthX11, DrawingEqualsTheHeadlessPicture) {
  const std::string png = tag_ + "_vthdemo.png";
  ASSERT_EQ(run({VTHDEMO_PATH, "--png", png}, env_with("", "headless")), 0);
  image want;
  std::string err;
  ASSERT_TRUE(read_png(png, want, err)) << err;
  ::unlink(png.c_str());

  child demo;
  ASSERT_TRUE(demo.start({VTHDEMO_PATH}, env_with(display_, "x11")));
  std::string line;
  ASSERT_TRUE(demo.wait_for("painted ", line)) << "vthdemo did not paint";
  unsigned hwnd = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "painted hwnd=0x%x", &hwnd), 1) << line;
  ASSERT_NE(line.find("backend=x11"), std::string::npos) << line;
  const Window xid = find_window(hwnd);
  ASSERT_NE(xid, 0u);
  image shot;
  screenshot(xid, shot);
  ASSERT_EQ(shot.w, want.w);
  ASSERT_EQ(shot.h, want.h);
  std::string where;
  EXPECT_EQ(differing(shot, want, 2, &where), 0) << "first difference at " << where;
}

TEST_F(VthX11, VeqPwinPlacesThePrimaryFrameOnTheScreen) {
  auto env = env_with(display_, "x11");
  env.push_back("VEQ_PWIN=A[600,400][10,0]");
  child demo;
  const Window xid = paintedDemo(demo, {VTHDEMO_PATH, "--open"}, env);
  ASSERT_NE(xid, 0u) << "vthdemo did not paint";
  expectFrame(xid, 600, 400, 10, 0);
}

// The window manager's close of the frame (WM_DELETE_WINDOW) ends the demo,
// with the list window and with the handler opened as the runtime opens it.
TEST_F(VthX11, ClosingTheFrameEndsTheDemo) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "--open" : "plain");
    child demo;
    std::vector<std::string> args{VTHDEMO_PATH};
    if (open) args.push_back("--open");
    const Window xid = paintedDemo(demo, args, env_with(display_, "x11"));
    ASSERT_NE(xid, 0u) << "vthdemo did not paint";
    send_close(xid);
    EXPECT_EQ(demo.wait_exit(), 0);
  }
}

}  // namespace

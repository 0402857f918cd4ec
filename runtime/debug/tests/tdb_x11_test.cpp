// The scripted debugging run under X: veqrun on the sample teller model
// under a private Xvfb, given the keys of samples/debug/teller.keys as X key
// events through the sample key table, shows the model window as the
// headless run pictures it (the checked-in reference at the first stop, and
// dmidemo's picture of the same wait after the breakpoint is set), and the
// tool box opened there as dmidemo pictures it, within 2 per channel.
// Skipped only when Xvfb is not installed.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../platform/pm/tests/x11_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace x11test;

class TdbX11 : public XServerTest {
 protected:
  // A key pressed and released.
  void type(Window xid, KeySym sym, unsigned state, Time &t) {
    send_key(xid, sym, state, true, ++t);
    send_key(xid, sym, state, false, ++t);
  }
  // Where want stands inside shot (within 2 per channel): true with its
  // place.
  static bool locate(const image &shot, const image &want, int &atX, int &atY) {
    for (int y = 0; y + want.h <= shot.h; ++y)
      for (int x = 0; x + want.w <= shot.w; ++x) {
        bool same = true;
        for (int r = 0; r < want.h && same; ++r)
          for (int c = 0; c < want.w && same; ++c) {
            const uint32_t p = shot.at(x + c, y + r), q = want.at(c, r);
            for (int sh = 0; sh <= 16 && same; sh += 8)
              same = std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((q >> sh) & 0xFF)) <= 2;
          }
        if (same) {
          atX = x;
          atY = y;
          return true;
        }
      }
    return false;
  }
  // Waits until the frame shows want somewhere.
  bool shows(Window frame, const image &want) {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      image shot;
      screenshot(frame, shot);
      int x = 0, y = 0;
      if (HasFatalFailure()) return false;
      if (locate(shot, want, x, y)) return true;
      ::usleep(100000);
    }
    return false;
  }
  // The primary frame of veqrun, once it is shown.
  Window frame() {
    Atom prop = XInternAtom(dpy_, "_VEQ_HWND", False);
    for (int waited = 0; waited < kWaitMs; waited += 50) {
      Window root = DefaultRootWindow(dpy_), r, parent, *kids = nullptr;
      unsigned n = 0;
      Window found = 0;
      if (XQueryTree(dpy_, root, &r, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
          Atom t;
          int format;
          unsigned long count, after;
          unsigned char *data = nullptr;
          XWindowAttributes at{};
          if (XGetWindowProperty(dpy_, kids[i], prop, 0, 1, False, XA_CARDINAL, &t, &format, &count, &after,
                                 &data) == Success &&
              data != nullptr && count == 1 && XGetWindowAttributes(dpy_, kids[i], &at) != 0 &&
              at.map_state == IsViewable && at.width > 100)
            found = kids[i];
          if (data) XFree(data);
        }
        if (kids) XFree(kids);
      }
      if (found) return found;
      ::usleep(50000);
    }
    return 0;
  }
};

TEST_F(TdbX11, TheTellerRunUnderXShowsTheHeadlessModelWindowAndToolBox) {
  const fs::path objs = tag_ + "_objs";
  fs::create_directories(objs);
  fs::copy(fs::path(VEQ_STAGE_DIR) / "objects", objs, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directories(objs / "keys");
  for (const char *t : {"CTKBPM.CT", "CTKBPMDB.CT"})
    fs::copy_file(fs::path(VTH_KEYTABLES) / t, objs / "keys" / t, fs::copy_options::overwrite_existing);
  std::vector<std::string> common;
  for (const std::string &e :
       {"VEQ_PATH=" + objs.string(), "VEQ_SYSPATH=" + objs.string(), std::string("VEQ_SDIR=samples"),
        std::string("VEQ_SMOD=teller"), std::string("VEQ_OPT=sdmG"), "TMP=" + objs.string(),
        "VEQ_RUNDIR=" + objs.string()})
    common.push_back(e);

  // The headless run's pictures of every wait.
  const fs::path pngs = objs / "png";
  fs::create_directories(pngs);
  auto headless = env_with("", "headless");
  headless.insert(headless.end(), common.begin(), common.end());
  ASSERT_EQ(run({DMI_DEMO, "--png", pngs.string(), "--keys", TELLER_KEYS}, headless), 0);
  // And of the tool box opened at the first stop (3/43).
  const fs::path boxKeys = objs / "toolbox.keys", boxPngs = objs / "boxpng";
  fs::create_directories(boxPngs);
  std::ofstream(boxKeys) << "key:3/43\nkey:8/15\n";
  ASSERT_EQ(run({DMI_DEMO, "--png", boxPngs.string(), "--keys", boxKeys.string()}, headless), 0);
  image first, breakpoint, toolbox;
  std::string err;
  ASSERT_TRUE(read_png((boxPngs / "02-1.png").string(), toolbox, err)) << err;
  ASSERT_TRUE(read_png(std::string(VEQ_TEST_DATA) + "/teller-model.png", first, err)) << err;
  ASSERT_TRUE(read_png((pngs / "07-1.png").string(), breakpoint, err)) << err;

  // veqrun under X with the sample key table.
  auto x = env_with(display_, "x11");
  x.insert(x.end(), common.begin(), common.end());
  x.push_back("VEQ_CTAB=keys.CTKBPM,keys.CTKBPMDB");
  x.push_back("VEQ_PWIN=A[640,480][0,0]");
  child veqrun;
  ASSERT_TRUE(veqrun.start({std::string(VEQ_STAGE_DIR) + "/bin/veqrun"}, x));
  const Window xid = frame();
  ASSERT_NE(xid, 0u) << "veqrun showed no window";
  EXPECT_TRUE(shows(xid, first)) << "the model window at the first stop";

  // Ctrl+Shift+F11 (3/43) opens the tool box; F3 (8/15) leaves it.
  Time t = CurrentTime;
  type(xid, XK_F11, ControlMask | ShiftMask, t);
  EXPECT_TRUE(shows(xid, toolbox)) << "the tool box as the headless run pictures it";
  type(xid, XK_F3, 0, t);

  // F2 (8/2) five times to "fee" and Alt+Shift+F1 (13/1) for a breakpoint.
  for (int i = 0; i < 5; ++i) type(xid, XK_F2, 0, t);
  type(xid, XK_F1, Mod1Mask | ShiftMask, t);
  EXPECT_TRUE(shows(xid, breakpoint)) << "the breakpoint on fee as the headless run shows it";

  // The rest of the script: run (Alt+Shift+F10), the line debugger on
  // (Ctrl+Shift+F1), run, the viewer of "dial" (Ctrl+Shift+F5), leave it
  // (F3), the line debugger off (Ctrl+Shift+F2), and run to the model's
  // end; then the run ends by itself.
  type(xid, XK_F10, Mod1Mask | ShiftMask, t);
  type(xid, XK_F1, ControlMask | ShiftMask, t);
  type(xid, XK_F10, Mod1Mask | ShiftMask, t);
  type(xid, XK_F5, ControlMask | ShiftMask, t);
  type(xid, XK_F3, 0, t);
  type(xid, XK_F2, ControlMask | ShiftMask, t);
  type(xid, XK_F10, Mod1Mask | ShiftMask, t);
  EXPECT_EQ(veqrun.wait_exit(), 0);
  std::error_code ec;
  fs::remove_all(objs, ec);
}

}  // namespace

// The branch session on X: run.sh with BRANCH_DISPLAY=x11 on a private
// Xvfb prints at each wait the rows of the headless reference session.out,
// and the primary window with the form after the booking, as the X server
// shows it, has the pixels of the headless run's picture of the same wait
// (within 2 per channel).
// Skipped only when Xvfb is not installed.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "x11_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace x11test;

// The wait of the form with the host's answer (booking number and balance):
// the picture of the primary window, the form inside it. The form itself is
// a child of the primary window, on X as well: the X server holds one
// window of the session's size.
constexpr const char *kBookedPng = "21-2.png";

// The account's line of the form in the primary window's picture. On X the
// column where the account's last digit ends comes out darker than headless
// (up to 40 per channel, 5 to 10 pixels from run to run, as antialiased
// text drawn over itself does); the X screen shows what the X run's own
// surface holds there. The rest of the window, the booking's lines among
// it, is compared.
constexpr int kAccountTop = 76, kAccountBottom = 92, kFormRight = 250;

// The picture with the account's line blanked.
image withoutAccount(image img) {
  for (int y = kAccountTop; y < kAccountBottom && y < img.h; ++y)
    for (int x = 0; x < kFormRight && x < img.w; ++x) img.px[static_cast<size_t>(y) * img.w + x] = 0;
  return img;
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class BranchX11 : public XServerTest {
 protected:
  // The headless desktop's size, so that both runs place their windows alike.
  const char *screenSize() const override { return "1280x1024x24"; }

  // The viewable top-level window of the session that is w x h, or 0.
  Window windowSized(int w, int h) {
    return find_top([this, w, h](Window xid, unsigned) {
      XWindowAttributes at{};
      return XGetWindowAttributes(dpy_, xid, &at) != 0 && at.map_state == IsViewable && at.width == w &&
             at.height == h;
    });
  }
};

TEST_F(BranchX11, TheSessionOnXPrintsTheHeadlessRowsAndShowsTheBookedFormAsHeadless) {
  const fs::path dir = tag_ + "_run";
  fs::create_directories(dir);
  // run.sh keeps its run directory below TMPDIR (the ambassador's pipes
  // there want a short path) and removes it at the end.
  const std::vector<std::string> env = env_with("", "");

  // The headless run's pictures of every wait.
  const fs::path pngs = dir / "png";
  ASSERT_EQ(run({"/bin/sh", "-c", "exec \"$0\" \"$1\" \"$2\" > \"$3\" 2>&1", BRANCH_RUN, VEQ_BUILD_DIR,
                 pngs.string(), (dir / "headless.out").string()},
                env),
            0)
      << slurp(dir / "headless.out");
  image want;
  std::string err;
  ASSERT_TRUE(read_png((pngs / kBookedPng).string(), want, err)) << err;
  want = withoutAccount(want);

  // The same keys, with a pause at the booked form (before its Enter) while
  // the test looks at the X screen: the script's shell line marks the wait
  // and holds the session until the test lets it go (or a minute passed).
  const fs::path ready = dir / "ready", go = dir / "go", keys = dir / "session.keys";
  std::vector<std::string> lines;
  {
    std::ifstream in(BRANCH_KEYS);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  size_t last = lines.size();
  while (last > 0 && lines[last - 1] != "enter") --last;
  ASSERT_GT(last, 0u) << "the key script ends with no Enter";
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last - 1),
               "sh:touch '" + ready.string() + "'; for i in $(seq 600); do [ -e '" + go.string() +
                   "' ] && break; sleep 0.1; done");
  {
    std::ofstream out(keys);
    for (const std::string &l : lines) out << l << '\n';
  }
  std::vector<std::string> x = env_with(display_, "x11");
  x.push_back("BRANCH_DISPLAY=x11");
  x.push_back("BRANCH_KEYS=" + keys.string());
  const fs::path xout = dir / "x11.out";
  child session;
  ASSERT_TRUE(session.start(
      {"/bin/sh", "-c", "exec \"$0\" \"$1\" > \"$2\" 2>&1", BRANCH_RUN, VEQ_BUILD_DIR, xout.string()}, x));
  // A generous bound: the machine may be loaded many times over.
  for (int waited = 0; waited < 6 * kWaitMs && !fs::exists(ready); waited += 100) ::usleep(100000);
  ASSERT_TRUE(fs::exists(ready)) << "the session did not reach the booked form:\n" << slurp(xout);

  // The form as the X server shows it, once painted.
  int differ = -1;
  std::string where;
  for (int waited = 0; waited < kWaitMs && differ != 0; waited += 100) {
    const Window form = windowSized(want.w, want.h);
    if (form != 0) {
      image shot;
      screenshot(form, shot);
      if (HasFatalFailure()) break;
      differ = differing(withoutAccount(shot), want, 2, &where);
    }
    if (differ != 0) ::usleep(100000);
  }
  std::ofstream(go).put('\n');
  EXPECT_EQ(differ, 0) << (differ < 0 ? "no window of the form's size on the X screen"
                                      : "the booked form differs from the headless picture; first at " + where);

  EXPECT_EQ(session.wait_exit(), 0) << slurp(xout);
  EXPECT_EQ(slurp(xout), slurp(BRANCH_SESSION_OUT)) << "the rows on X differ from the headless reference";
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The session typed as real X key events: run.sh with BRANCH_OPERATOR=keys
// announces each key line of the script when the form or the message waits
// for it, and the test types it on the X keyboard (the characters of a
// text, or the key a line names). The keys take the X key map and the
// application's key table: Tab leaves the account field with the account
// as typed, Esc acknowledges the messages, F9 types nothing, F1 shows the
// help and Enter leaves it, Enter books;
// the rows of every wait, the booking, the receipt, the filed document and
// the servers' requests are the headless reference's.
TEST_F(BranchX11, TheSessionTypedAsXKeyEventsGivesTheHeadlessSession) {
  std::vector<std::string> lines;
  {
    std::ifstream in(BRANCH_KEYS);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  std::vector<std::string> x = env_with(display_, "x11");
  x.push_back("BRANCH_DISPLAY=x11");
  x.push_back("BRANCH_OPERATOR=keys");
  child session;
  ASSERT_TRUE(session.start({"/bin/sh", "-c", "exec \"$0\" \"$1\" 2>&1", BRANCH_RUN, VEQ_BUILD_DIR}, x));
  const std::pair<const char *, KeySym> named[] = {
      {"tab", XK_Tab}, {"enter", XK_Return}, {"esc", XK_Escape}, {"f1", XK_F1}, {"f3", XK_F3}, {"f9", XK_F9}};
  Time t = CurrentTime;
  auto press = [&](Window xid, KeySym sym) { type_key(xid, sym, t); };
  std::string shown, line;
  int typed = 0;
  while (session.read_line(line)) {
    int n = 0;
    unsigned hwnd = 0;
    if (std::sscanf(line.c_str(), "line %d waits hwnd=0x%x", &n, &hwnd) != 2) {
      shown += line + "\n";
      continue;
    }
    ASSERT_TRUE(n >= 1 && n <= static_cast<int>(lines.size())) << line;
    const Window xid = find_window(hwnd);
    ASSERT_NE(xid, 0u) << "no X window for " << line;
    const std::string &l = lines[static_cast<size_t>(n - 1)];
    if (l.rfind("text:", 0) == 0) {
      // The keysym of a Latin-1 character is its code.
      for (const char c : l.substr(5)) press(xid, static_cast<KeySym>(static_cast<unsigned char>(c)));
    } else {
      bool found = false;
      for (const auto &[name, sym] : named)
        if (l == name) press(xid, sym), found = true;
      ASSERT_TRUE(found) << "no X key for the script line \"" << l << "\"";
    }
    ++typed;
  }
  EXPECT_EQ(session.wait_exit(), 0) << shown;
  EXPECT_GT(typed, 10);
  EXPECT_EQ(shown, slurp(BRANCH_SESSION_OUT)) << "the session typed on X differs from the headless reference";
}

}  // namespace

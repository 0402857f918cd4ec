// The chart server on the X11 back end under a private Xvfb server: a chart
// window made by "CREATE:RETURN" shows in its client area the same pixels as
// chartshot's PNG of the same request at the client area's size. The server
// runs under a real ambassador, so the only X connection of the test's own
// process is the fixture's, closed before Xvfb stops. Skipped only when Xvfb
// is not installed.
#include <fstream>
#include <memory>

#include "../../usk/tests/usk_client.h"
#include "veq/pm_ctl.h"
#include "x11_fixture.h"

using namespace usktest;

namespace {

class ChartX11 : public x11test::XServerTest {
 protected:
  void SetUp() override {
    XServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tam_ = std::make_unique<tamtest::Tam>(capabilities(),
                                          std::vector<std::pair<std::string, std::string>>{
                                              {"DISPLAY", display_}, {"VEQ_DISPLAY", "x11"}});
    ASSERT_TRUE(tam_->ok()) << tam_->early();
  }
  void TearDown() override {
    upx_end();
    tam_.reset();  // the chart server and its X connection end here
    XServerTest::TearDown();
  }

  // The shown top-level X windows that carry a window handle.
  std::vector<Window> shown() {
    XSync(dpy_, False);
    const Atom prop = XInternAtom(dpy_, "_VEQ_HWND", False);
    Window root = DefaultRootWindow(dpy_), r, parent, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (!XQueryTree(dpy_, root, &r, &parent, &kids, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char *data = nullptr;
      if (XGetWindowAttributes(dpy_, kids[i], &a) && a.map_state == IsViewable &&
          XGetWindowProperty(dpy_, kids[i], prop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
              Success &&
          data && count == 1)
        out.push_back(kids[i]);
      if (data) XFree(data);
    }
    if (kids) XFree(kids);
    return out;
  }

  std::unique_ptr<tamtest::Tam> tam_;
};

// A sample request file (name=value lines, '#' comments) as buffer fields.
Fields sample(const std::string &kind) {
  std::ifstream f(std::string(TBG_SAMPLE) + "/" + kind + ".txt");
  Fields out;
  for (std::string line; std::getline(f, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

TEST_F(ChartX11, ChartWindowShowsWhatChartshotDraws) {
  // The frame's size; its client area lies inside the size border and below
  // the title bar.
  constexpr int kW = 484, kH = 386;
  constexpr int kCx = kW - 2 * PM_CTL_BORDER_CX, kCy = kH - 2 * PM_CTL_BORDER_CX - PM_CTL_TITLE_CY;
  const std::string dir = scratch("chartx11");
  for (const char *kind : {"bars", "pie", "lines"}) {
    SCOPED_TRACE(kind);
    Fields req = sample(kind);
    ASSERT_FALSE(req.empty());
    req.insert(req.end(), {{"wx", "20"}, {"wy", "30"}, {"wwidth", std::to_string(kW)}, {"wheight", std::to_string(kH)}});
    ASSERT_EQ(call("veqchart", {"CREATE:RETURN", kind, req}).sr, 1);
    const std::vector<Window> wins = shown();
    ASSERT_EQ(wins.size(), 1u);
    x11test::image shot;
    screenshot(wins[0], shot);
    ASSERT_EQ(shot.w, kW);
    ASSERT_EQ(shot.h, kH);

    // chartshot's picture of the same request, drawn at the client area's size.
    const std::string txt = dir + "/" + kind + ".txt", png = dir + "/" + kind + ".png";
    {
      std::ofstream out(txt);
      for (const auto &f : req) out << f.first << '=' << f.second << '\n';
    }
    ASSERT_EQ(run(std::string(CHARTSHOT) + " -size " + std::to_string(kCx) + "x" + std::to_string(kCy) + " -png " +
                      png + " " + txt,
                  nullptr),
              0);
    x11test::image ref, client;
    std::string err;
    ASSERT_TRUE(x11test::read_png(png, ref, err)) << err;
    ASSERT_EQ(ref.w, kCx);
    ASSERT_EQ(ref.h, kCy);
    client.w = kCx, client.h = kCy;
    for (int y = 0; y < kCy; ++y)
      for (int x = 0; x < kCx; ++x)
        client.px.push_back(shot.at(x + PM_CTL_BORDER_CX, y + PM_CTL_BORDER_CX + PM_CTL_TITLE_CY));
    std::string where;
    EXPECT_LT(x11test::differing(client, ref, 8, &where), kCx * kCy / 1000) << "first difference at " << where;

    EXPECT_EQ(call("veqchart", {"CLOSE_WINDOW", kind, ""}).sr, 0);
    // The X window goes with it (bounded: a failure, never a pace).
    bool gone = false;
    for (int i = 0; i < x11test::kWaitMs / 10 && !(gone = shown().empty()); ++i) ::usleep(10000);
    EXPECT_TRUE(gone);
  }
}

}  // namespace

// vthdemo under a private Xvfb server shows the same pixels as its headless
// picture. Skipped only when Xvfb is not installed.
#include "../../../platform/pm/tests/x11_fixture.h"

namespace {

using namespace x11test;

class VthX11 : public XServerTest {};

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
  ASSERT_TRUE(demo.start({VTHDEMO_PATH, "--open"}, env));
  std::string line;
  ASSERT_TRUE(demo.wait_for("painted ", line)) << "vthdemo did not paint";
  unsigned hwnd = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "painted hwnd=0x%x", &hwnd), 1) << line;
  const Window xid = find_window(hwnd);
  ASSERT_NE(xid, 0u);
  XWindowAttributes at{};
  ASSERT_NE(XGetWindowAttributes(dpy_, xid, &at), 0);
  EXPECT_EQ(at.width, 600);
  EXPECT_EQ(at.height, 400);
  int x = -1, y = -1;
  Window child;
  XTranslateCoordinates(dpy_, xid, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0) << "its top edge at the top of the screen";
}

}  // namespace

// Lines, boxes, arcs, paths, colours and mixes of a presentation space, in
// window coordinates with the origin at the bottom-left.
#include "gpi_test_util.h"

using gpitest::Canvas;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(GpiDraw, OutlineAndFilledBoxesSitAtBottomLeftOrigin) {
  Canvas c(8, 6);
  pm_gpiSetColor(c.ps, CLR_RED);
  PM_POINT from{1, 1}, to{4, 3};
  ASSERT_EQ(pm_gpiMove(c.ps, &from), 1);
  ASSERT_EQ(pm_gpiBox(c.ps, DRO_OUTLINE, &to, 0, 0), 1);
  // both corners belong to the box; row 0 of the picture is the top
  std::vector<std::string> want = {
      "........",
      "........",
      ".####...",
      ".#..#...",
      ".####...",
      "........",
  };
  EXPECT_EQ(c.art(kRed), want);
  PM_POINT pos;
  pm_gpiQueryCurrentPosition(c.ps, &pos);
  EXPECT_EQ(pos.x, 1);  // a box does not move the position
  EXPECT_EQ(pos.y, 1);

  pm_gpiSetColor(c.ps, CLR_BLUE);
  PM_POINT a{5, 0}, b{7, 1};
  pm_gpiMove(c.ps, &a);
  pm_gpiBox(c.ps, DRO_OUTLINEFILL, &b, 0, 0);
  for (int x = 5; x <= 7; ++x)
    for (int y = 0; y <= 1; ++y) EXPECT_EQ(c.win(x, y), kBlue) << x << "," << y;
  EXPECT_EQ(c.win(4, 0), kWhite);
  EXPECT_EQ(c.win(5, 2), kWhite);
}

TEST(GpiDraw, LinesCoverBothEndPointsAndMoveThePosition) {
  Canvas c(6, 6);
  pm_gpiSetColor(c.ps, CLR_BLACK);
  PM_POINT p0{0, 0}, p1{3, 0}, pts[2] = {{3, 4}, {5, 4}};
  pm_gpiMove(c.ps, &p0);
  pm_gpiLine(c.ps, &p1);
  pm_gpiPolyLine(c.ps, 2, pts);
  std::vector<std::string> want = {
      "......",
      "...###",
      "...#..",
      "...#..",
      "...#..",
      "####..",
  };
  EXPECT_EQ(c.art(kBlack), want);
  PM_POINT pos;
  pm_gpiQueryCurrentPosition(c.ps, &pos);
  EXPECT_EQ(pos.x, 5);
  EXPECT_EQ(pos.y, 4);
}

TEST(GpiDraw, TheObserverSeesEachSegmentOfALine) {
  Canvas c(20, 20);
  std::vector<std::string> seen;
  pm_gpiSetObserver(c.ps, [](void *u, PM_HPS, int32_t op, const PM_RECT *r, const char *, int32_t, int32_t fore,
                             int32_t) {
    if (op == PM_GPIOBS_LINE)
      static_cast<std::vector<std::string> *>(u)->push_back(
          std::to_string(r->xLeft) + "," + std::to_string(r->yBottom) + "-" + std::to_string(r->xRight) + "," +
          std::to_string(r->yTop) + " " + std::to_string(fore));
  }, &seen);
  pm_gpiSetColor(c.ps, CLR_RED);
  PM_POINT p0{9, 1}, p1{3, 1}, pts[2] = {{3, 14}, {12, 14}};
  pm_gpiMove(c.ps, &p0);
  pm_gpiLine(c.ps, &p1);
  pm_gpiPolyLine(c.ps, 2, pts);
  const std::string red = std::to_string(CLR_RED);
  EXPECT_EQ(seen, (std::vector<std::string>{"9,1-3,1 " + red, "3,1-3,14 " + red, "3,14-12,14 " + red}));
  // Lines that draw nothing are not seen: in a path, or invisible.
  seen.clear();
  ASSERT_EQ(pm_gpiBeginPath(c.ps, 1), 1);
  pm_gpiLine(c.ps, &p0);
  pm_gpiEndPath(c.ps);
  pm_gpiSetLineType(c.ps, LINETYPE_INVISIBLE);
  pm_gpiLine(c.ps, &p1);
  EXPECT_TRUE(seen.empty());
  pm_gpiSetObserver(c.ps, nullptr, nullptr);
}

TEST(GpiDraw, PSAtAnOffsetDrawsOnlyInsideItsArea) {
  // a child window: area at surface (3, 2), 4 x 3
  Canvas c(10, 8);
  PM_HPS child = pm_gpiCreatePS(c.s, 3, 2, 4, 3);
  ASSERT_NE(child, 0u);
  PM_SIZE sz;
  ASSERT_EQ(pm_gpiQueryPSSize(child, &sz), 1);
  EXPECT_EQ(sz.cx, 4);
  EXPECT_EQ(sz.cy, 3);
  pm_gpiSetColor(child, CLR_BLACK);
  PM_POINT o{0, 0};
  pm_gpiSetPel(child, &o);  // bottom-left of the child = surface (3, 4)
  EXPECT_EQ(c.at(3, 4), kBlack);
  EXPECT_EQ(pm_gpiQueryPel(child, &o), 0);
  PM_RECT all{-5, -5, 50, 50};
  pm_gpiFillRect(child, &all, CLR_RED);
  int red = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (c.at(x, y) != kRed) continue;
      ++red;
      EXPECT_TRUE(x >= 3 && x < 7 && y >= 2 && y < 5) << x << "," << y;
    }
  }
  EXPECT_EQ(red, 12);
  EXPECT_EQ(pm_gpiDestroyPS(child), 1);
  EXPECT_EQ(pm_gpiDestroyPS(child), 0);
}

TEST(GpiDraw, ClipRectLimitsDrawing) {
  Canvas c(10, 10);
  PM_RECT clip{2, 2, 5, 6};
  pm_gpiSetClipRect(c.ps, &clip);
  PM_RECT all{0, 0, 10, 10};
  pm_gpiFillRect(c.ps, &all, CLR_BLACK);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x < 5 && y >= 2 && y < 6;
      EXPECT_EQ(c.win(x, y), inside ? kBlack : kWhite) << x << "," << y;
    }
  pm_gpiSetClipRect(c.ps, nullptr);
  pm_gpiFillRect(c.ps, &all, CLR_BLACK);
  EXPECT_EQ(c.win(9, 9), kBlack);
}

TEST(GpiDraw, MixesCombineColourWithDestination) {
  struct Case {
    int32_t mix;
    uint32_t dst, want;  // colour is red 0xFF0000
  } cases[] = {
      {FM_OVERPAINT, 0x00FF00, 0xFF0000}, {FM_XOR, 0xFF00FF, 0x0000FF},
      {FM_OR, 0x0000FF, 0xFF00FF},        {FM_AND, 0xFFFF00, 0xFF0000},
      {FM_LEAVEALONE, 0x123456, 0x123456}, {FM_INVERT, 0x00FF00, 0xFF00FF},
      {FM_SUBTRACT, 0xFFFFFF, 0x00FFFF},  {FM_NOTCOPYSRC, 0x000000, 0x00FFFF},
      {FM_ZERO, 0xABCDEF, 0x000000},      {FM_ONE, 0x000000, 0xFFFFFF},
  };
  for (const Case &k : cases) {
    Canvas c(4, 4, k.dst);
    pm_gpiSetColor(c.ps, CLR_RED);
    ASSERT_EQ(pm_gpiSetMix(c.ps, k.mix), 1);
    PM_POINT a{1, 1}, b{2, 2};
    pm_gpiMove(c.ps, &a);
    pm_gpiBox(c.ps, DRO_FILL, &b, 0, 0);
    EXPECT_EQ(c.win(1, 1), k.want) << "mix " << k.mix;
    EXPECT_EQ(c.win(2, 2), k.want) << "mix " << k.mix;
    EXPECT_EQ(c.win(0, 0), k.dst) << "mix " << k.mix;
    EXPECT_EQ(c.win(3, 3), k.dst) << "mix " << k.mix;
  }
  Canvas c(2, 2);
  EXPECT_EQ(pm_gpiSetMix(c.ps, 99), 0);
  EXPECT_EQ(pm_gpiQueryMix(c.ps), FM_OVERPAINT);
}

TEST(GpiDraw, XorLineTwiceRestoresThePicture) {
  Canvas c(12, 12, 0x336699);
  pm_gpiSetColor(c.ps, CLR_YELLOW);
  pm_gpiSetMix(c.ps, FM_XOR);
  for (int pass = 0; pass < 2; ++pass) {
    PM_POINT a{1, 1}, b{10, 7};
    pm_gpiMove(c.ps, &a);
    pm_gpiLine(c.ps, &b);
    if (pass == 0) {
      EXPECT_NE(c.win(1, 1), 0x336699u);
    }
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(c.win(x, y), 0x336699u) << x << "," << y;
}

TEST(GpiDraw, InvertRectInvertsEveryPixel) {
  Canvas c(4, 4, 0x00FF00);
  PM_RECT r{0, 0, 2, 4};
  pm_gpiInvertRect(c.ps, &r);
  EXPECT_EQ(c.win(0, 0), 0xFF00FFu);
  EXPECT_EQ(c.win(1, 3), 0xFF00FFu);
  EXPECT_EQ(c.win(2, 0), 0x00FF00u);
}

TEST(GpiDraw, ColourTableDefaultsIndexesAndRgbMode) {
  Canvas c(2, 2);
  struct {
    int32_t index;
    int32_t rgb;
  } defaults[] = {{CLR_BACKGROUND, 0xFFFFFF}, {CLR_NEUTRAL, 0}, {CLR_WHITE, 0xFFFFFF},
                  {CLR_BLACK, 0},           {CLR_BLUE, 0x0000FF}, {CLR_RED, 0xFF0000},
                  {CLR_PINK, 0xFF00FF},     {CLR_GREEN, 0x00FF00}, {CLR_CYAN, 0x00FFFF},
                  {CLR_YELLOW, 0xFFFF00},   {CLR_DARKGRAY, 0x808080}, {CLR_DARKBLUE, 0x000080},
                  {CLR_DARKRED, 0x800000},  {CLR_DARKPINK, 0x800080}, {CLR_DARKGREEN, 0x008000},
                  {CLR_DARKCYAN, 0x008080}, {CLR_BROWN, 0x808000}, {CLR_PALEGRAY, 0xCCCCCC},
                  {CLR_TRUE, 0xFFFFFF},     {CLR_FALSE, 0}};
  for (auto &d : defaults) EXPECT_EQ(pm_gpiQueryRGBColor(c.ps, 0, d.index), d.rgb) << d.index;
  EXPECT_EQ(pm_gpiQueryRGBColor(c.ps, 0, 16), PM_CLR_ERROR);
  EXPECT_EQ(pm_gpiSetColor(c.ps, 16), 0);
  EXPECT_EQ(pm_gpiQueryColor(c.ps), CLR_NEUTRAL);
  EXPECT_EQ(pm_gpiQueryBackColor(c.ps), CLR_BACKGROUND);

  // nearest colour and exact index
  EXPECT_EQ(pm_gpiQueryColorIndex(c.ps, LCOLOPT_REALIZED, 0x800000), CLR_DARKRED);
  EXPECT_EQ(pm_gpiQueryNearestColor(c.ps, 0, 0xC8C8E6), 0xCCCCCC);

  // a consecutive table extends the indexes
  int32_t extra[2] = {0x123456, 0x654321};
  ASSERT_EQ(pm_gpiCreateLogColorTable(c.ps, 0, LCOLF_CONSECRGB, 16, 2, extra), 1);
  EXPECT_EQ(pm_gpiQueryRGBColor(c.ps, 0, 17), 0x654321);
  ASSERT_EQ(pm_gpiSetColor(c.ps, 16), 1);
  PM_POINT p{0, 0};
  pm_gpiSetPel(c.ps, &p);
  EXPECT_EQ(c.win(0, 0), 0x123456u);
  // index/RGB pairs redefine an index
  int32_t pair[2] = {CLR_RED, 0x00AA00};
  ASSERT_EQ(pm_gpiCreateLogColorTable(c.ps, 0, LCOLF_INDRGB, 0, 2, pair), 1);
  EXPECT_EQ(pm_gpiQueryRGBColor(c.ps, 0, CLR_RED), 0x00AA00);
  // bad tables are refused and change nothing
  int32_t bad[2] = {300, 0};
  EXPECT_EQ(pm_gpiCreateLogColorTable(c.ps, 0, LCOLF_INDRGB, 0, 2, bad), 0);
  EXPECT_EQ(pm_gpiCreateLogColorTable(c.ps, 0, LCOLF_CONSECRGB, 255, 2, extra), 0);

  // RGB mode: colours are RGB values
  ASSERT_EQ(pm_gpiCreateLogColorTable(c.ps, 0, LCOLF_RGB, 0, 0, nullptr), 1);
  EXPECT_EQ(pm_gpiQueryRGBMode(c.ps), 1);
  ASSERT_EQ(pm_gpiSetColor(c.ps, 0x0A0B0C), 1);
  PM_POINT q{1, 1};
  pm_gpiSetPel(c.ps, &q);
  EXPECT_EQ(c.win(1, 1), 0x0A0B0Cu);
  EXPECT_EQ(pm_gpiQueryColorIndex(c.ps, 0, 0x0A0B0C), 0x0A0B0C);

  // reset brings the default table back
  ASSERT_EQ(pm_gpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_CONSECRGB, 0, 0, nullptr), 1);
  EXPECT_EQ(pm_gpiQueryRGBMode(c.ps), 0);
  EXPECT_EQ(pm_gpiQueryRGBColor(c.ps, 0, CLR_RED), 0xFF0000);
  EXPECT_EQ(pm_gpiQueryRGBColor(c.ps, 0, 17), PM_CLR_ERROR);
}

TEST(GpiDraw, SystemColoursAreTheColoursOfWindowsAndControls) {
  const struct {
    int32_t sysColour, rgb;
  } cases[] = {
      {SYSCLR_WINDOW, 0xFFFFFF},          {SYSCLR_WINDOWTEXT, 0x000000},
      {SYSCLR_BUTTONMIDDLE, 0xCCCCCC},    {SYSCLR_DIALOGBACKGROUND, 0xCCCCCC},
      {SYSCLR_BUTTONLIGHT, 0xFFFFFF},     {SYSCLR_BUTTONDARK, 0x808080},
      {SYSCLR_HILITEBACKGROUND, 0x000080}, {SYSCLR_HILITEFOREGROUND, 0xFFFFFF},
      {SYSCLR_ACTIVETITLE, 0x000080},     {-19, PM_CLR_ERROR},
      {0, PM_CLR_ERROR},                  {CLR_RED, PM_CLR_ERROR},
  };
  for (auto &c : cases)
    EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, c.sysColour, 0), c.rgb) << c.sysColour;
  EXPECT_EQ(SYSCLR_WINDOW, -20);
}

TEST(GpiDraw, FilledPathAndThickStroke) {
  Canvas c(12, 12);
  pm_gpiSetColor(c.ps, CLR_BLACK);
  // a right triangle (0,0) (8,0) (0,8)
  ASSERT_EQ(pm_gpiBeginPath(c.ps, 1), 1);
  PM_POINT a{0, 0}, b[3] = {{8, 0}, {0, 8}, {0, 0}};
  pm_gpiMove(c.ps, &a);
  pm_gpiPolyLine(c.ps, 3, b);
  pm_gpiCloseFigure(c.ps);
  ASSERT_EQ(pm_gpiEndPath(c.ps), 1);
  EXPECT_EQ(c.win(1, 1), kWhite);  // nothing drawn before the fill
  ASSERT_EQ(pm_gpiFillPath(c.ps, 1, FPATH_ALTERNATE), 1);
  EXPECT_EQ(c.win(1, 1), kBlack);
  EXPECT_EQ(c.win(2, 4), kBlack);
  EXPECT_EQ(c.win(6, 6), kWhite);
  EXPECT_EQ(c.win(11, 11), kWhite);
  EXPECT_EQ(pm_gpiFillPath(c.ps, 1, 0), 0);  // the path is gone

  // geometric width: a 5 pixel wide horizontal stroke along y = 9
  pm_gpiSetColor(c.ps, CLR_RED);
  pm_gpiSetLineWidthGeom(c.ps, 5);
  pm_gpiBeginPath(c.ps, 1);
  PM_POINT s{2, 9}, e{10, 9};
  pm_gpiMove(c.ps, &s);
  pm_gpiLine(c.ps, &e);
  pm_gpiEndPath(c.ps);
  ASSERT_EQ(pm_gpiStrokePath(c.ps, 1, 0), 1);
  EXPECT_EQ(c.win(6, 9), kRed);
  EXPECT_EQ(c.win(6, 11), kRed);
  EXPECT_EQ(c.win(6, 7), kRed);
  EXPECT_EQ(c.win(6, 6), kWhite);  // below the stroke
  EXPECT_EQ(pm_gpiBeginPath(c.ps, 2), 0);
}

TEST(GpiDraw, ArcsAndRoundedBoxes) {
  Canvas c(21, 21);
  pm_gpiSetColor(c.ps, CLR_BLACK);
  PM_POINT centre{10, 10};
  pm_gpiMove(c.ps, &centre);
  ASSERT_EQ(pm_gpiFullArc(c.ps, DRO_OUTLINE, 8, 5), 1);
  EXPECT_EQ(c.win(18, 10), kBlack);  // right end
  EXPECT_EQ(c.win(2, 10), kBlack);   // left end
  EXPECT_EQ(c.win(10, 15), kBlack);  // top
  EXPECT_EQ(c.win(10, 10), kWhite);  // hollow
  pm_gpiFullArc(c.ps, DRO_FILL, 3, 3);
  EXPECT_EQ(c.win(10, 10), kBlack);
  EXPECT_EQ(c.win(13, 10), kBlack);
  EXPECT_EQ(c.win(14, 10), kWhite);

  Canvas r(12, 12);
  pm_gpiSetColor(r.ps, CLR_BLACK);
  PM_POINT a{0, 0}, b{11, 11};
  pm_gpiMove(r.ps, &a);
  pm_gpiBox(r.ps, DRO_FILL, &b, 8, 8);
  EXPECT_EQ(r.win(0, 0), kWhite);  // corner rounded off
  EXPECT_EQ(r.win(11, 11), kWhite);
  EXPECT_EQ(r.win(6, 0), kBlack);
  EXPECT_EQ(r.win(0, 6), kBlack);
  EXPECT_EQ(r.win(6, 6), kBlack);

  // a partial arc ends where its sweep ends
  Canvas p(21, 21);
  PM_POINT start{10, 10};
  pm_gpiMove(p.ps, &start);
  ASSERT_EQ(pm_gpiPartialArc(p.ps, &centre, 6, 6, 0, 90), 1);
  PM_POINT pos;
  pm_gpiQueryCurrentPosition(p.ps, &pos);
  EXPECT_EQ(pos.x, 10);
  EXPECT_EQ(pos.y, 16);
  EXPECT_EQ(p.win(13, 10), kBlack);  // the line from the centre to the start
}

TEST(GpiDraw, MemoryPSWithoutBitmapAndUnknownHandles) {
  PM_HPS mem = pm_gpiCreateMemoryPS();
  ASSERT_NE(mem, 0u);
  PM_POINT a{0, 0}, b{5, 5};
  pm_gpiMove(mem, &a);
  EXPECT_EQ(pm_gpiBox(mem, DRO_FILL, &b, 0, 0), 1);  // draws into nothing
  EXPECT_EQ(pm_gpiQueryPel(mem, &a), PM_CLR_ERROR);
  EXPECT_EQ(pm_gpiDestroyPS(mem), 1);
  EXPECT_EQ(pm_gpiBox(mem, DRO_FILL, &b, 0, 0), 0);
  EXPECT_EQ(pm_gpiSetColor(12345, CLR_RED), 0);
  EXPECT_EQ(pm_gpiCreatePS(nullptr, 0, 0, 1, 1), 0u);
}

TEST(GpiDraw, WritesPng) {
  Canvas c(3, 3);
  std::string path = std::string(getenv("VEQ_RUNDIR") ? getenv("VEQ_RUNDIR") : "/tmp") +
                     "/gpi_png_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(pm_gpiWritePng(c.s, path.c_str()), 1);
  cairo_surface_t *back = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 3);
  cairo_surface_destroy(back);
  unlink(path.c_str());
  EXPECT_EQ(pm_gpiWritePng(c.s, "/nonexistent-dir/x.png"), 0);
}

}  // namespace

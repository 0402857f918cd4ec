// Regions: rectangles in window coordinates, combination with its
// complexity results, clipping and painting.
#include "gpi_test_util.h"

using gpitest::Canvas;

namespace gpi_region_test {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

int64_t area_of(PM_HRGN rgn) {
  int32_t n = pm_gpiQueryRegionRects(0, rgn, nullptr, 0);
  std::vector<PM_RECT> rs(static_cast<size_t>(std::max(n, 0)));
  pm_gpiQueryRegionRects(0, rgn, rs.data(), n);
  int64_t a = 0;
  for (auto &r : rs) a += int64_t(r.xRight - r.xLeft) * (r.yTop - r.yBottom);
  return a;
}

// The rectangle that the operating-system layer makes from a top-down
// x 10, y 20, width 30, height 40 in a reference area 100 high.
TEST(GpiRegion, RectangleRegionReportsItsRectangle) {
  PM_RECT r{10, 40, 40, 80};
  PM_HRGN rgn = pm_gpiCreateRegion(0, 1, &r);
  ASSERT_NE(rgn, 0u);
  PM_RECT box;
  EXPECT_EQ(pm_gpiQueryRegionBox(0, rgn, &box), RGN_RECT);
  EXPECT_EQ(box.xLeft, 10);
  EXPECT_EQ(box.yBottom, 40);
  EXPECT_EQ(box.xRight, 40);
  EXPECT_EQ(box.yTop, 80);
  PM_RECT one;
  EXPECT_EQ(pm_gpiQueryRegionRects(0, rgn, &one, 1), 1);
  EXPECT_EQ(one.xLeft, 10);
  EXPECT_EQ(one.yTop, 80);
  PM_POINT in{10, 40}, edge{40, 80};
  EXPECT_EQ(pm_gpiPtInRegion(0, rgn, &in), PRGN_INSIDE);
  EXPECT_EQ(pm_gpiPtInRegion(0, rgn, &edge), PRGN_OUTSIDE);  // right and top exclusive
  EXPECT_EQ(pm_gpiDestroyRegion(0, rgn), 1);
  EXPECT_EQ(pm_gpiDestroyRegion(0, rgn), 0);
  PM_RECT bad{5, 5, 1, 1};
  EXPECT_EQ(pm_gpiCreateRegion(0, 1, &bad), 0u);
}

TEST(GpiRegion, CombineGivesComplexity) {
  PM_RECT big{0, 0, 100, 100}, hole{10, 40, 40, 80}, apart{200, 0, 210, 10}, all{-5, -5, 105, 105};
  PM_HRGN a = pm_gpiCreateRegion(0, 1, &big), b = pm_gpiCreateRegion(0, 1, &hole);
  PM_HRGN c = pm_gpiCreateRegion(0, 1, &apart), d = pm_gpiCreateRegion(0, 0, nullptr);
  PM_HRGN e = pm_gpiCreateRegion(0, 1, &all);
  ASSERT_TRUE(a && b && c && d && e);
  PM_RECT box;
  EXPECT_EQ(pm_gpiQueryRegionBox(0, d, &box), RGN_NULL);

  struct {
    PM_HRGN x, y;
    int32_t mode, complexity;
    int64_t area;
  } cases[] = {
      {a, b, CRGN_DIFF, RGN_COMPLEX, 10000 - 1200},
      {b, a, CRGN_DIFF, RGN_NULL, 0},
      {a, c, CRGN_DIFF, RGN_RECT, 10000},
      {a, b, CRGN_AND, RGN_RECT, 1200},
      {a, c, CRGN_AND, RGN_NULL, 0},
      {a, c, CRGN_OR, RGN_COMPLEX, 10100},
      {a, b, CRGN_XOR, RGN_COMPLEX, 8800},
      {b, 0, CRGN_COPY, RGN_RECT, 1200},
      {a, e, CRGN_DIFF, RGN_NULL, 0},
  };
  for (auto &k : cases) {
    EXPECT_EQ(pm_gpiCombineRegion(0, d, k.x, k.y, k.mode), k.complexity) << k.mode;
    EXPECT_EQ(area_of(d), k.area) << k.mode;
  }
  // the hole is outside the difference
  pm_gpiCombineRegion(0, d, a, b, CRGN_DIFF);
  PM_POINT inHole{20, 50}, inRing{5, 50};
  EXPECT_EQ(pm_gpiPtInRegion(0, d, &inHole), PRGN_OUTSIDE);
  EXPECT_EQ(pm_gpiPtInRegion(0, d, &inRing), PRGN_INSIDE);
  // rectangles come bottom to top, without overlap
  std::vector<PM_RECT> rs(8);
  int32_t n = pm_gpiQueryRegionRects(0, d, rs.data(), 8);
  ASSERT_GE(n, 3);
  for (int32_t i = 1; i < n; ++i) EXPECT_GE(rs[i].yBottom, rs[i - 1].yBottom);
  // the destination may be a source
  EXPECT_EQ(pm_gpiCombineRegion(0, a, a, b, CRGN_DIFF), RGN_COMPLEX);
  EXPECT_EQ(area_of(a), 8800);
  // errors
  EXPECT_EQ(pm_gpiCombineRegion(0, d, a, 999, CRGN_DIFF), RGN_ERROR);
  EXPECT_EQ(pm_gpiCombineRegion(0, d, a, b, 3), RGN_ERROR);
  PM_POINT off{1000, 0};
  EXPECT_EQ(pm_gpiOffsetRegion(0, b, &off), 1);
  pm_gpiQueryRegionBox(0, b, &box);
  EXPECT_EQ(box.xLeft, 1010);
  for (PM_HRGN h : {a, b, c, d, e}) pm_gpiDestroyRegion(0, h);
}

TEST(GpiRegion, ClipRegionWithAHoleProtectsTheHole) {
  Canvas w(20, 20);
  PM_RECT big{0, 0, 20, 20}, hole{5, 5, 10, 12};
  PM_HRGN ring = pm_gpiCreateRegion(w.ps, 1, &big), h = pm_gpiCreateRegion(w.ps, 1, &hole);
  ASSERT_EQ(pm_gpiCombineRegion(w.ps, ring, ring, h, CRGN_DIFF), RGN_COMPLEX);
  PM_HRGN prev = 123;
  ASSERT_EQ(pm_gpiSetClipRegion(w.ps, ring, &prev), RGN_COMPLEX);
  EXPECT_EQ(prev, 0u);
  // in use as clip region: cannot be destroyed or used by another PS
  EXPECT_EQ(pm_gpiDestroyRegion(w.ps, ring), 0);
  Canvas other(4, 4);
  EXPECT_EQ(pm_gpiSetClipRegion(other.ps, ring, nullptr), RGN_ERROR);

  pm_gpiFillRect(w.ps, &big, CLR_BLACK);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      bool inHole = x >= 5 && x < 10 && y >= 5 && y < 12;
      ASSERT_EQ(w.win(x, y), inHole ? kWhite : kBlack) << x << "," << y;
    }
  // a clip rectangle narrows it further
  PM_RECT cr{0, 0, 3, 20};
  pm_gpiSetClipRect(w.ps, &cr);
  pm_gpiFillRect(w.ps, &big, CLR_RED);
  EXPECT_EQ(w.win(2, 2), 0xFF0000u);
  EXPECT_EQ(w.win(3, 2), kBlack);
  pm_gpiSetClipRect(w.ps, nullptr);

  // removing the clip hands the region back
  ASSERT_EQ(pm_gpiSetClipRegion(w.ps, 0, &prev), RGN_NULL);
  EXPECT_EQ(prev, ring);
  pm_gpiFillRect(w.ps, &big, CLR_BLUE);
  EXPECT_EQ(w.win(6, 6), 0x0000FFu);
  EXPECT_EQ(pm_gpiDestroyRegion(w.ps, ring), 1);
  pm_gpiDestroyRegion(w.ps, h);
}

TEST(GpiRegion, PaintRegionUsesColourAndMix) {
  Canvas w(10, 10, 0x00FF00);
  PM_RECT rs[2] = {{0, 0, 2, 2}, {5, 5, 7, 9}};
  PM_HRGN r = pm_gpiCreateRegion(w.ps, 2, rs);
  pm_gpiSetColor(w.ps, CLR_RED);
  pm_gpiSetMix(w.ps, FM_XOR);
  ASSERT_EQ(pm_gpiPaintRegion(w.ps, r), 1);
  EXPECT_EQ(w.win(1, 1), 0xFFFF00u);
  EXPECT_EQ(w.win(6, 8), 0xFFFF00u);
  EXPECT_EQ(w.win(3, 3), 0x00FF00u);
  // a clip region given without a receiver of the old one: the old is freed
  PM_HRGN c1 = pm_gpiCreateRegion(w.ps, 1, rs), c2 = pm_gpiCreateRegion(w.ps, 1, rs + 1);
  pm_gpiSetClipRegion(w.ps, c1, nullptr);
  pm_gpiSetClipRegion(w.ps, c2, nullptr);
  EXPECT_EQ(pm_gpiQueryRegionRects(0, c1, nullptr, 0), -1);
  // destroying the PS frees its clip region
  PM_HPS ps2 = pm_gpiCreatePS(w.s, 0, 0, 10, 10);
  PM_HRGN c3 = pm_gpiCreateRegion(ps2, 1, rs);
  pm_gpiSetClipRegion(ps2, c3, nullptr);
  pm_gpiDestroyPS(ps2);
  EXPECT_EQ(pm_gpiQueryRegionRects(0, c3, nullptr, 0), -1);
  pm_gpiDestroyRegion(w.ps, r);
}

}  // namespace gpi_region_test

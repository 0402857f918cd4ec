// The charting kit on an image surface: what each chart kind answers, and
// that its shapes stand in the proportions of the values (pixels counted by
// colour inside the chart frame).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "veq/bgl.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"

namespace {

constexpr int kW = 400, kH = 300;
// The chart frame in PS coordinates (origin bottom-left).
constexpr int kX = 60, kY = 50, kCx = 300, kCy = 200;
const int32_t kColours[BGL_COLOURS] = {CLR_RED,  CLR_BLUE,     CLR_GREEN,   CLR_CYAN,    CLR_PINK,
                                       CLR_BROWN, CLR_DARKBLUE, CLR_DARKRED, CLR_YELLOW, CLR_DARKGREEN};

class Chart : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    ASSERT_NE(pm_initialize(), 0u);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    ps_ = pm_gpiCreatePS(surface_, 0, 0, kW, kH);
    ASSERT_NE(ps_, 0u);
    const PM_RECT all{0, 0, kW, kH};
    pm_gpiFillRect(ps_, &all, CLR_WHITE);
    ASSERT_EQ(BglSelectFont(ps_, "Helv", 12, 8, 0, 0), 1);
  }
  void TearDown() override {
    pm_gpiDestroyPS(ps_);
    cairo_surface_destroy(surface_);
  }
  // Pixels of exactly the colour index's RGB in image columns [x0, x1) and
  // rows [y0, y1) (rows from the top); their mean row in *meanRow.
  int count(int32_t colour, int x0 = 0, int x1 = kW, int y0 = 0, int y1 = kH, double *meanRow = nullptr) {
    cairo_surface_flush(surface_);
    const uint32_t rgb = uint32_t(pm_gpiQueryRGBColor(ps_, 0, colour)) & 0xFFFFFF;
    const unsigned char *d = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    int n = 0;
    double rows = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((reinterpret_cast<const uint32_t *>(d + y * stride)[x] & 0xFFFFFF) == rgb) ++n, rows += y;
    if (meanRow) *meanRow = n ? rows / n : -1;
    return n;
  }
  cairo_surface_t *surface_ = nullptr;
  PM_HPS ps_ = 0;
};

// Image rows of the chart frame.
constexpr int kTopRow = kH - kY - kCy, kBottomRow = kH - kY;

TEST_F(Chart, BarsStandInTheProportionOfTheirValues) {
  const char *labels[] = {"a", "b", "c", "d"};
  const int32_t values[] = {10, 20, 0, 40};
  ASSERT_EQ(BglBarChart(ps_, kX, kY, kCx, kCy, 4, 0, 0, "Bars", labels, values, kColours, 1), 1);
  const int a = count(CLR_RED, kX, kX + kCx, kTopRow, kBottomRow), b = count(CLR_BLUE, kX, kX + kCx, kTopRow, kBottomRow);
  const int c = count(CLR_GREEN, kX, kX + kCx, kTopRow, kBottomRow), d = count(CLR_CYAN, kX, kX + kCx, kTopRow, kBottomRow);
  ASSERT_GT(a, 100);
  EXPECT_NEAR(double(b) / a, 2.0, 0.2);
  EXPECT_NEAR(double(d) / a, 4.0, 0.4);
  EXPECT_LT(c, a / 10);
  // Nothing of the bars outside the frame.
  EXPECT_EQ(count(CLR_CYAN) , d);
}

TEST_F(Chart, PieSegmentsShareTheCircleByValue) {
  const char *labels[] = {"one", "two", "three"};
  const int32_t values[] = {1, 1, 2};
  ASSERT_EQ(BglPieChart(ps_, kX, kY, kCx, kCy, 3, labels, values, kColours, 0, 0), 1);
  const int a = count(CLR_RED), b = count(CLR_BLUE), c = count(CLR_GREEN);
  ASSERT_GT(a, 500);
  EXPECT_NEAR(double(b) / a, 1.0, 0.1);
  EXPECT_NEAR(double(c) / a, 2.0, 0.2);
}

TEST_F(Chart, NegativePieValuesCountAsNothing) {
  const char *labels[] = {"minus", "x", "y"};
  const int32_t values[] = {-5, 1, 1};
  ASSERT_EQ(BglPieChart(ps_, kX, kY, kCx, kCy, 3, labels, values, kColours, 0, 0), 1);
  EXPECT_EQ(count(CLR_RED), 0);
  ASSERT_GT(count(CLR_BLUE), 500);
  EXPECT_NEAR(double(count(CLR_GREEN)) / count(CLR_BLUE), 1.0, 0.1);
}

TEST_F(Chart, LinesOfHigherValuesRunHigher) {
  const char *labels[] = {"1", "2", "3", "4", "5"};
  const char *legends[] = {"low", "high"};
  const int32_t values[] = {10, 12, 11, 13, 10, 90, 95, 92, 97, 91};
  ASSERT_EQ(BglLineGraph(ps_, kX, kY, kCx, kCy, 2, 5, 0, 0, "Lines", labels, 0, values, kColours, legends, 0, 0, 0,
                         0, 0),
            1);
  double low = 0, high = 0;
  ASSERT_GT(count(CLR_RED, kX + 40, kX + kCx, kTopRow, kBottomRow, &low), 20);
  ASSERT_GT(count(CLR_BLUE, kX + 40, kX + kCx, kTopRow, kBottomRow, &high), 20);
  EXPECT_LT(high, low - kCy / 2);  // rows count from the top
}

TEST_F(Chart, NothingToDrawAnswersZero) {
  const char *labels[] = {"a", "b"};
  const int32_t values[] = {1, 2}, zeros[] = {0, -3};
  const char *legends[] = {"s"};
  EXPECT_EQ(BglBarChart(0, kX, kY, kCx, kCy, 2, 0, 0, "", labels, values, kColours, 1), 0);  // no PS
  EXPECT_EQ(BglBarChart(ps_, kX, kY, 0, kCy, 2, 0, 0, "", labels, values, kColours, 1), 0);
  EXPECT_EQ(BglBarChart(ps_, kX, kY, kCx, kCy, 0, 0, 0, "", labels, values, kColours, 1), 0);
  EXPECT_EQ(BglPieChart(ps_, kX, kY, kCx, kCy, 2, labels, zeros, kColours, 0, 0), 0);
  EXPECT_EQ(BglPieChart(ps_, kX, kY, kCx, -1, 2, labels, values, kColours, 0, 0), 0);
  EXPECT_EQ(BglLineGraph(ps_, kX, kY, kCx, kCy, 0, 2, 0, 0, "", labels, 0, values, kColours, legends, 0, 0, 0, 0, 0),
            0);
  EXPECT_EQ(BglLineGraph(ps_, kX, kY, kCx, kCy, 1, 0, 0, 0, "", labels, 0, values, kColours, legends, 0, 0, 0, 0, 0),
            0);
  // Nothing was drawn by any of them.
  EXPECT_EQ(count(CLR_RED) + count(CLR_BLUE), 0);
}

}  // namespace

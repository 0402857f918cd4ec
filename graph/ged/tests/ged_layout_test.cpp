// Layout and scrolling: the x of each level, tree lines only where there
// are visible children, collapsed branches taking no rows, the header that
// stays when the graph scrolls, the graph area between header and footer,
// and the scroll bar's range, pages and answers.
#include "ged_graph_fixture.h"

namespace {

using namespace gedtest;

TEST_F(GraphTest, LevelsLieAtTheirDistanceAndALeftXGivesLevelOne) {
  hostHeld();
  const long head = win->defs.Head()->Width();
  // The level of an x counts from half the head's width, so a large
  // IndentSpace reads as one level more.
  struct {
    long indent, branch;
    int level3;
  } spacings[] = {{6, 8, 3}, {7, 0, 4}, {3, 20, 3}};
  for (auto sp : spacings) {
    g().IndentSpace = sp.indent;
    g().BranchSpace = sp.branch;
    g().setUnits(&win->defs, &win->fields);
    const long level1 = g().originX + (head >> 1) + sp.indent;
    EXPECT_EQ(g().LevToPos(0), g().originX);
    EXPECT_EQ(g().LevToPos(1), level1);
    EXPECT_EQ(g().LevToPos(3), level1 + 2 * (sp.branch + sp.indent));
    EXPECT_EQ(g().PosToLev(g().LevToPos(3)), sp.level3);
    EXPECT_EQ(g().PosToLev(g().originX - 50), 1);
    EXPECT_EQ(g().PosToLev(g().originX), 1);
  }
}

TEST_F(GraphTest, TreeLinesOnlyForVisibleChildrenAndCollapsedNodesKeepTheirRow) {
  hostHeld();
  // Main; Iteration with two children; an empty Condition; a collapsed
  // Switch with a child; an Iteration last in the list.
  build({{1024, 0}, {1, 1}, {4, 2}, {4, 2}, {2, 1}, {3, 1}, {4, 2}, {1, 1}});
  std::vector<gedGraphStep *> s = g().Steps();
  EXPECT_NE(s[0]->verLine, nullptr);
  EXPECT_NE(s[1]->verLine, nullptr);
  EXPECT_EQ(s[4]->verLine, nullptr);  // no children
  EXPECT_NE(s[5]->verLine, nullptr);
  EXPECT_EQ(s[7]->verLine, nullptr);  // last in the list
  const long row = g().scroll.unit;
  (void)row;
  const long yBefore = s[7]->y;
  s[5]->collapsed = 1;
  g().RecalcPositions();
  EXPECT_EQ(s[5]->hidden, 0);
  EXPECT_EQ(s[6]->hidden, 1);
  EXPECT_EQ(s[5]->verLine, nullptr);  // no visible child any more
  // The hidden child keeps its last position and takes no row.
  EXPECT_EQ(s[7]->y, yBefore - (s[6]->Height() + g().LineSpace));
  EXPECT_EQ(s[7]->y, s[5]->y + s[5]->Height() + g().LineSpace);
  // Rows go down by height plus LineSpace from the origin.
  EXPECT_EQ(s[0]->y, g().originY);
  EXPECT_EQ(s[1]->y, s[0]->y + s[0]->Height() + g().LineSpace);
  EXPECT_EQ(s[1]->x, g().LevToPos(1));
  EXPECT_EQ(s[2]->x, g().LevToPos(2));
}

TEST_F(GraphTest, HeaderStaysAndTheAreaLeavesOutHeaderAndFooterRows) {
  hostHeld(withHeaderFooter(), 500, 140);
  g().Create();
  for (int i = 0; i < 12; ++i) add(4, 1);
  win->Layout(500, 140);
  gedGraphStep *header = g().headerStep, *footer = g().footerStep;
  ASSERT_NE(header, nullptr);
  ASSERT_NE(footer, nullptr);
  const long headerRow = header->Height() + g().LineSpace + g().headerGap;
  EXPECT_EQ(g().areaTop, headerRow);
  EXPECT_EQ(g().areaHeight, 140 - headerRow - (footer->Height() + g().LineSpace));
  EXPECT_EQ(footer->y, g().areaTop + g().areaHeight);
  ASSERT_TRUE(g().scroll.HasBar());
  paint();
  const long headerY = header->y;
  const long firstY = g().At(0)->y;
  EXPECT_EQ(g().ScrollDown(), 1);
  paint();
  EXPECT_EQ(header->y, headerY);
  EXPECT_EQ(g().At(0)->y, firstY - g().scroll.unit);
}

TEST_F(GraphTest, ScrollBarRangePagesAndAnswers) {
  hostHeld();
  // Ten lines of 20 pixels, LineSpace 6, an area 150 high.
  g().LineSpace = 6;
  gedGraphScroll &sc = g().scroll;
  g().Create();
  for (int i = 0; i < 9; ++i) add(4, 1);
  sc.unit = 20;
  EXPECT_EQ(sc.Scroll(0, 0, 400, 150, 10, &g()), 0);
  ASSERT_TRUE(sc.HasBar());
  EXPECT_EQ(sc.RangeTop(), 2);  // (150 + 6 + 4) / 20 = 8 visible
  EXPECT_EQ(sc.Page(), 6);
  EXPECT_EQ(sc.ScrollUp(&g()), 0);  // at 0
  EXPECT_EQ(sc.ScrollPageDown(&g()), 1);
  EXPECT_EQ(sc.ScrollPos(), 2);  // the page of 6 cut to 2
  EXPECT_EQ(sc.offset, 40);
  EXPECT_EQ(sc.ScrollDown(&g()), 0);  // at the range's top
  EXPECT_EQ(sc.ScrollPos(), 2);
  // Fewer lines while at the end: the position moves back.
  EXPECT_EQ(sc.ScrollAdjust(9, &g()), 1);
  EXPECT_EQ(sc.ScrollPos(), 1);
  EXPECT_EQ(sc.RangeTop(), 1);
  // A visible line moves nothing.
  sc.ScrollVisualize(40, &g());
  EXPECT_EQ(sc.ScrollPos(), 1);
  // Growing the area removes the bar and answers 1 when it had scrolled.
  EXPECT_EQ(sc.Scroll(0, 0, 400, 400, 9, &g()), 1);
  EXPECT_FALSE(sc.HasBar());
  EXPECT_EQ(sc.ScrollPos(), 0);
  EXPECT_EQ(sc.ScrollThumb(1, &g()), 0);  // no bar
  EXPECT_EQ(sc.Scroll(0, 0, 400, 400, 9, &g()), 0);
}

TEST_F(GraphTest, PaintAdjustsTheScrollBarToTheRows) {
  hostHeld(gedDefaultDescription(), 500, 140);
  g().Create();
  // Steps linked in without adjusting the bar: the next paint makes it.
  for (int i = 0; i < 12; ++i) add(4, 1);
  g().RecalcPositions();
  EXPECT_FALSE(g().scroll.HasBar());
  paint();
  ASSERT_TRUE(g().scroll.HasBar());
  const long lines = g().stepList.count();
  EXPECT_EQ(g().scroll.RangeTop(), lines - g().VisibleLines());
  EXPECT_EQ(g().ScrollThumb(g().scroll.RangeTop()), 1);
  pm_updateWindow(win->Client());
  PM_RECT update{};
  EXPECT_EQ(pm_queryUpdateRect(win->Client(), &update), 0);
  // Fewer rows than fit: the bar goes at the next paint and the graph is
  // back at the top; once the area it left is painted, nothing is pending.
  g().RemoveAll();
  build({{1024, 0}, {4, 1}, {4, 1}});
  paint();
  EXPECT_FALSE(g().scroll.HasBar());
  EXPECT_EQ(g().scroll.offset, 0);
  EXPECT_EQ(g().At(0)->y, g().originY);
  pm_updateWindow(win->Client());
  EXPECT_EQ(pm_queryUpdateRect(win->Client(), &update), 0);
  // A graph that fits is painted once, not again and again.
  paint();
  EXPECT_EQ(pm_queryUpdateRect(win->Client(), &update), 0);
}

TEST_F(GraphTest, ScrollVisualizeBringsALineIntoView) {
  hostHeld();
  gedGraphScroll &sc = g().scroll;
  sc.unit = 20;
  ASSERT_EQ(sc.Scroll(0, 0, 400, 150, 30, &g()), 0);
  ASSERT_TRUE(sc.HasBar());
  sc.ScrollVisualize(200, &g());  // (200 + 20 - 150 + 1) / 20 = 3 lines
  EXPECT_EQ(sc.ScrollPos(), 3);
  sc.ScrollVisualize(-45, &g());  // -45 / 20 = -2
  EXPECT_EQ(sc.ScrollPos(), 1);
  EXPECT_EQ(sc.UnitsToPixels(3), 60);
  EXPECT_EQ(sc.PixelsToUnits(-45), -2);
}

}  // namespace

// Focus, selection and collapsing: clicks by scope, keyboard moves past a
// dummy head, the insertion point behind a collapsed branch, the double
// click's report, and collapsing and expanding with their notifications
// and the host's line queries.
#include "ged_graph_fixture.h"

namespace {

using namespace gedtest;

class FocusTest : public GraphTest {
 protected:
  // Main; Iteration (node) with a Processing step; Condition (node) with
  // a Break; a Processing step last.
  void SetUp() override {
    GraphTest::SetUp();
    if (HasFatalFailure()) return;
    hostHeld();
    build({{1024, 0}, {1, 1}, {4, 2}, {2, 1}, {6, 2}, {4, 1}});
    paint();
  }
  gedGraphStep *at(long i) { return g().At(i); }
  // A point on the step's picture.
  long px(gedGraphStep *s) { return s->step->X() + 2; }
  long py(gedGraphStep *s) { return s->step->Y() + 2; }
  // A point on the step's Comment field.
  long fx(gedGraphStep *s) {
    gedGraphField *f = s->GetUserItem(3);
    return f->x + f->xShift + 5;
  }
  std::vector<bool> selected() {
    std::vector<bool> out;
    for (gedGraphStep *s : g().Steps()) out.push_back(s->step->selected != 0);
    return out;
  }
};

TEST_F(FocusTest, ClicksOnStepsAndFieldsByScope) {
  gedGraphStep *a = at(1), *b = at(5);
  // LeftClick: a step answers true, a field false though it got the focus.
  EXPECT_TRUE(g().LeftClick(0, 0, 0, px(a), py(a)));
  EXPECT_EQ(g().currentStep, a);
  EXPECT_EQ(g().focusField, nullptr);
  EXPECT_TRUE(a->step->selected);
  EXPECT_FALSE(g().LeftClick(0, 0, 0, fx(b), py(b)));
  EXPECT_EQ(g().currentStep, b);
  ASSERT_NE(g().focusField, nullptr);
  EXPECT_EQ(g().focusField->number, 3);
  EXPECT_EQ(g().GetCurrentItem(), 3);
  EXPECT_FALSE(a->step->selected);  // scope 0: the previous item deselected
  EXPECT_TRUE(b->GetUserItem(3)->selected);

  // Scope 1: a click toggles; without extend the others go first.
  ASSERT_TRUE(g().SelScope(1));
  g().DeselectAll();
  g().SelectItem(a, 0, 0, 0, px(a), py(a));
  g().SelectItem(b, 0, 1, 0, px(b), py(b));
  EXPECT_EQ(g().GetSelectCount(), 2);
  g().SelectItem(b, 0, 1, 0, px(b), py(b));
  EXPECT_EQ(g().GetSelectCount(), 1);
  g().SelectItem(b, 0, 1, 0, px(b), py(b));
  g().SelectItem(b, 0, 0, 0, px(b), py(b));  // without extend: all go, then b toggles on
  EXPECT_EQ(g().GetSelectCount(), 1);
  EXPECT_TRUE(b->step->selected);

  // Scope 2: one line; a count of several answers 1 and the array one.
  ASSERT_TRUE(g().SelScope(2));
  g().SelectItem(a, 0, 0, 0, px(a), py(a));
  at(4)->SelectAll(nullptr);  // the host selected another
  EXPECT_EQ(g().GetSelectCount(), 1);
  int32_t lines[4] = {-9, -9, -9, -9};
  EXPECT_EQ(g().GetSelectArray(lines, 4), 1);
  EXPECT_EQ(lines[0], 1);
  EXPECT_EQ(lines[1], -9);
  EXPECT_TRUE(a->GetUserItem(3)->selected);  // the whole line
  // Scope 3 lists every selected line.
  ASSERT_TRUE(g().SelScope(3));
  EXPECT_EQ(g().GetSelectArray(lines, 4), 2);
  EXPECT_EQ(lines[1], 4);

  // Scope 4: nothing changes.
  ASSERT_TRUE(g().SelScope(4));
  const auto before = selected();
  gedGraphStep *cur = g().currentStep;
  EXPECT_FALSE(g().SelectItem(b, 0, 0, 0, px(b), py(b)));
  EXPECT_FALSE(g().FocusItem(b, 0, 0, 0, px(b), py(b)));
  EXPECT_EQ(selected(), before);
  EXPECT_EQ(g().currentStep, cur);
  EXPECT_FALSE(g().SelScope(5));
}

TEST_F(FocusTest, FieldsThatAreNotSelectableTakeTheFocusOnly) {
  gedGraphStep *b = at(5);
  gedGraphField *f = b->GetUserItem(3);
  f->def()->selectable = 0;
  g().SelectItem(b, 0, 0, 0, fx(b), py(b));
  EXPECT_EQ(g().focusField, f);
  EXPECT_FALSE(f->selected);
  f->Select(nullptr);
  EXPECT_FALSE(f->selected);
  f->def()->selectable = 1;
}

TEST_F(FocusTest, WithTheGraphSwitchOffASymbolClickLooksForAField) {
  g().graphSwitch = 0;
  gedGraphStep *a = at(1);
  // On the picture: no field there, so nothing.
  EXPECT_FALSE(g().LeftClick(0, 0, 0, px(a), py(a)));
  EXPECT_NE(g().currentStep, a);
  g().graphSwitch = 1;
}

TEST_F(FocusTest, KeyboardMovesPassADummyHead) {
  at(0)->SetDummy(1);
  EXPECT_TRUE(g().IsHeadDummy());
  EXPECT_TRUE(g().MakeFirstCurrent());
  EXPECT_EQ(g().currentStep, at(1));
  EXPECT_TRUE(g().MakeNextCurrent());
  EXPECT_EQ(g().currentStep, at(2));
  EXPECT_TRUE(g().MakePrevCurrent());
  EXPECT_EQ(g().currentStep, at(1));
  EXPECT_TRUE(g().MakePrevCurrent());  // the dummy head sends it forward again
  EXPECT_EQ(g().currentStep, at(1));
  EXPECT_TRUE(g().MakeLastCurrent());
  EXPECT_EQ(g().currentStep, at(5));
  EXPECT_FALSE(g().MakeNextCurrent());
  // Ctrl+Tab: the step's fields, then the step itself again.
  g().currentStep = at(1);
  EXPECT_TRUE(g().MakeNextFieldCurrent());
  EXPECT_EQ(g().focusField, at(1)->GetUserItem(3));
  EXPECT_TRUE(g().MakeNextFieldCurrent());
  EXPECT_EQ(g().focusField, at(1)->GetUserItem(1));
  EXPECT_TRUE(g().MakeNextFieldCurrent());
  EXPECT_EQ(g().focusField, nullptr);
  EXPECT_EQ(g().focusStep, at(1));
  at(0)->SetDummy(0);
}

TEST_F(FocusTest, FindInsertBehindACollapsedBranchAndTheDoubleClick) {
  gedGraphStep *cond = at(3);
  EXPECT_EQ(g().FindInsert(px(cond), py(cond)), cond);
  cond->collapsed = 1;
  g().RecalcPositions();
  EXPECT_EQ(g().FindInsert(px(cond), py(cond)), at(4));
  EXPECT_EQ(g().FindInsert(px(cond), 10000), nullptr);
  // Between two rows the upper step takes the point.
  gedGraphStep *a = at(1);
  EXPECT_EQ(g().FindInsert(px(a), a->step->Y() + a->step->Height() + g().LineSpace), a);
  const char *action = nullptr, *field = "x";
  ASSERT_TRUE(g().WithinStep(px(a), py(a)));
  g().DclickEvent(&action, &field);
  EXPECT_STREQ(action, "step");
  EXPECT_EQ(field, nullptr);
  g().currentStep = at(5);
  ASSERT_TRUE(g().WithinField(fx(at(5)), at(5)->y + 3));
  g().DclickEvent(&action, &field);
  EXPECT_STREQ(action, "field");
  EXPECT_STREQ(field, "Comment");
}

TEST_F(FocusTest, CollapsingAroundTheCurrentStepAndExpanding) {
  gedGraphStep *node = at(1), *child = at(2);
  g().SetStepFocus(child);
  win->graph->notes.clear();
  ASSERT_TRUE(g().Collapse(node));
  EXPECT_EQ(win->graph->notes, (std::vector<int>{13, 14, 1}));
  EXPECT_EQ(g().currentStep, node);
  EXPECT_TRUE(child->hidden);
  EXPECT_TRUE(node->collapsed);
  EXPECT_EQ(g().Collapse(node), 1);  // already collapsed: unchanged
  win->graph->notes.clear();
  ASSERT_TRUE(g().Expand(node));
  EXPECT_EQ(win->graph->notes, (std::vector<int>{11, 12}));
  EXPECT_FALSE(child->hidden);
  EXPECT_EQ(g().Expand(node), 0);
  // Collapsing a node that does not hold the current step: no code 1.
  win->graph->notes.clear();
  ASSERT_TRUE(g().Collapse(at(3)));
  EXPECT_EQ(win->graph->notes, (std::vector<int>{13, 14}));
}

TEST_F(FocusTest, LineExpandAndCompressClickTheFramePosition) {
  ASSERT_TRUE(g().UserStepIndex(1L));
  EXPECT_FALSE(g().LineExpand());  // not collapsed
  long fx0, fy0;
  ASSERT_TRUE(at(1)->ExpandFramePosition(&fx0, &fy0, 1, 1, g().BranchSpace));
  EXPECT_TRUE(at(1)->IsWithinExpandFrame(fx0, fy0, 1, 1, g().BranchSpace));
  ASSERT_TRUE(g().LineCompress());
  EXPECT_TRUE(at(1)->collapsed);
  EXPECT_FALSE(g().LineCompress());
  ASSERT_TRUE(g().LineExpand());
  EXPECT_FALSE(at(1)->collapsed);
  // The head and leaves have no frame.
  ASSERT_TRUE(g().UserStepIndex(0L));
  EXPECT_FALSE(g().LineCompress());
  ASSERT_TRUE(g().UserStepIndex(2L));
  EXPECT_FALSE(g().LineCompress());
}

TEST_F(FocusTest, LineQueries) {
  struct {
    long line;
    int cls, type, level;
    long sub, subAll;
  } cases[] = {
      {0, 0, 1024, 0, 3, 5}, {1, 1, 1, 1, 1, 1}, {2, 2, 4, 2, 0, 0},
      {3, 1, 2, 1, 1, 1},    {5, 2, 4, 1, 0, 0},
  };
  for (auto c : cases) {
    ASSERT_TRUE(g().UserStepIndex(c.line));
    EXPECT_EQ(g().GetLineClass(), c.cls) << c.line;
    EXPECT_EQ(g().GetLineType(), c.type) << c.line;
    EXPECT_EQ(g().GetLineLevel(), c.level) << c.line;
    EXPECT_EQ(g().GetSubLinesCount(0), c.sub) << c.line;
    EXPECT_EQ(g().GetSubLinesCount(1), c.subAll) << c.line;
  }
  ASSERT_TRUE(g().UserStepIndex(-1L));  // no header
  EXPECT_EQ(g().GetLineClass(), -3);
  EXPECT_EQ(g().GetLineLevel(), -1);
  EXPECT_FALSE(g().IsLineSelected());
  ASSERT_TRUE(g().UserStepIndex(4L));
  at(4)->GetUserItem(3)->Select(nullptr);
  EXPECT_TRUE(g().IsLineSelected());
}

}  // namespace

namespace {

using namespace gedtest;

TEST_F(FocusTest, DragPicturesBreakpointsAndVisibleSteps) {
  gedGraphStep *first = nullptr, *last = nullptr;
  EXPECT_EQ(g().StepsVisible(&first, &last), 6);
  EXPECT_EQ(first, at(0));
  EXPECT_EQ(last, at(5));
  // The head is always dragged with its branch.
  g().SetStepFocus(at(0));
  long x = at(0)->x + 3, y = at(0)->y + 3;
  BCLBOOL branch = 0;
  oscBitmapMove *move = g().CreateBitmapMove(x, y, &branch);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(branch, 1);
  EXPECT_EQ(g().branchEnd, at(5));
  EXPECT_TRUE(at(0)->step->focus);  // the marks come back
  delete move;
  // Packed contents dropped from a bin go to the move list.
  const std::vector<uint8_t> bytes = fromText("<1024 A>\n\t<4>\n\t</4>\n\t<6>\n\t</6>\n</1024>\n");
  oscStandardPS ps(win->Client());
  g().PaintMove(win->Client(), ps, &move, 20, 20, bytes.data());
  EXPECT_EQ(g().moveList.count(), 3);
  EXPECT_EQ(g().activeList, &g().stepList);
  EXPECT_EQ(g().originX, win->originX);
  delete move;
  g().RemoveAllMove();
  EXPECT_EQ(g().moveList.count(), 0);
  // Breakpoints are drawn with the pictures handed to every step.
  gedBitmap *bp = win->bitmaps.Bitmap("Breakpoint"), *cur = win->bitmaps.Bitmap("Cursor");
  g().DebugBitmaps(bp, cur);
  at(2)->SetBreakpoint(win.get());
  at(4)->SetBreakpoint(win.get());
  EXPECT_TRUE(at(2)->breakpoint);
  g().ResetAllBreakpoints();
  EXPECT_FALSE(at(2)->breakpoint);
  EXPECT_FALSE(at(4)->breakpoint);
}

}  // namespace

// Editing the step tree: steps dropped from a definition, steps and
// branches moved and copied, removed by the host's line, and lines
// replaced by packed data; the head step stays whatever is asked.
#include <algorithm>
#include <random>

#include "ged_graph_fixture.h"

namespace {

using namespace gedtest;

class EditTest : public GraphTest {
 protected:
  // Below the last row: a drop there goes after the last step.
  long belowLast() { return g().Steps().back()->Bottom() + 3 * g().LineSpace; }
  // The branch of the current step packed, as a host's insertion holds it.
  std::vector<uint8_t> branchBytes() {
    SDP_ADM *p = sdp_open(nullptr, 256);
    std::vector<uint8_t> out;
    if (g().BranchPack(p) == 0) out.assign(sdp_buffer(p), sdp_buffer(p) + sdp_bufused(p));
    sdp_close(p);
    return out;
  }
};

TEST_F(EditTest, StepsFromADefinitionGoAfterTheRowTheyAreDroppedOn) {
  hostHeld();
  // On an empty graph the head comes first.
  EXPECT_EQ(g().Insert(win->defs.StepDef(4), g().LevToPos(1), 500), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4}));
  EXPECT_TRUE(g().modified);
  // Right of the last row at a large x: several levels deeper, and the
  // packet wraps the skipped levels.
  EXPECT_EQ(g().Insert(win->defs.StepDef(6), g().LevToPos(4) + 1, belowLast()), 0);
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(g().currentStep, g().At(2));
  EXPECT_NE(toText(packed()).find("<65535>"), std::string::npos);
  // On the head's row: right after the head.
  gedGraphStep *head = g().At(0);
  EXPECT_EQ(g().Insert(win->defs.StepDef(5), g().LevToPos(1), head->y + 1), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 5, 4, 6}));
  EXPECT_EQ(g().currentStep, g().At(1));
  // Every new step got its data from the host.
  EXPECT_EQ(h.created.size(), 4u);
  // No definition: nothing is inserted.
  EXPECT_EQ(g().Insert(static_cast<const gedStepDef *>(nullptr), 0L, 0L), 1);
  EXPECT_EQ(g().Count(), 4);
}

TEST_F(EditTest, StepMoveChangesOnlyTheLevelBetweenItsNeighboursAndLeavesChildren) {
  hostHeld();
  build({{1024, 0}, {1, 1}, {4, 2}, {4, 2}, {4, 1}});
  gedGraphStep *iter = g().At(1);
  g().currentStep = iter;
  g().modified = 0;
  // Between the step before and the step after: the same level is no
  // change at all, another one moves only the step.
  EXPECT_EQ(g().StepMove(g().LevToPos(1), iter->y), 0);
  EXPECT_FALSE(g().modified);
  EXPECT_EQ(g().StepMove(g().LevToPos(2), iter->y), 0);
  EXPECT_EQ(levels(), (std::vector<int>{0, 2, 2, 2, 1}));
  EXPECT_EQ(iter->x, g().LevToPos(2));
  EXPECT_TRUE(g().modified);
  // Below the last row: the node goes last, its children stay.
  EXPECT_EQ(g().StepMove(g().LevToPos(1), belowLast()), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4, 4, 4, 1}));
  EXPECT_EQ(levels(), (std::vector<int>{0, 2, 2, 1, 1}));
  EXPECT_EQ(g().currentStep, iter);
  // The head is never moved.
  g().currentStep = g().At(0);
  EXPECT_EQ(g().StepMove(g().LevToPos(2), belowLast()), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4, 4, 4, 1}));
}

TEST_F(EditTest, BranchMoveTakesTheChildrenAlongWithTheirRelativeLevels) {
  hostHeld();
  build({{1024, 0}, {4, 1}, {1, 1}, {4, 2}, {2, 2}, {4, 3}, {6, 1}});
  gedGraphStep *iter = g().At(2);
  g().currentStep = iter;
  // Onto the head's row: the branch follows the head.
  EXPECT_EQ(g().BranchMove(g().LevToPos(1), g().At(0)->y + 1), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 1, 4, 2, 4, 4, 6}));
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 2, 3, 1, 1}));
  // In place one level deeper: the whole branch shifts.
  EXPECT_EQ(g().BranchMove(g().LevToPos(2), iter->y), 0);
  EXPECT_EQ(levels(), (std::vector<int>{0, 2, 3, 3, 4, 1, 1}));
  // Below the last row at level 1.
  EXPECT_EQ(g().BranchMove(g().LevToPos(1), belowLast()), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4, 6, 1, 4, 2, 4}));
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1, 1, 2, 2, 3}));
  // The head with its branch stays.
  g().currentStep = g().At(0);
  EXPECT_EQ(g().BranchMove(g().LevToPos(2), belowLast()), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4, 6, 1, 4, 2, 4}));
}

TEST_F(EditTest, CopiesTakeTheHostsCopyOrTheFieldsAndUserData) {
  hostHeld();
  build({{1024, 0}, {1, 1}, {4, 2}, {4, 1}});
  gedGraphStep *leaf = g().At(3);
  g().currentStep = leaf;
  EXPECT_EQ(g().StepCopy(g().LevToPos(1), belowLast()), 0);
  ASSERT_EQ(g().Count(), 5);
  // Held by the host: the copy's data is what the host's Copy answered.
  EXPECT_NE(g().At(4)->userId, leaf->userId);
  EXPECT_NE(g().At(4)->userId, 0);
  // A branch copy of a collapsed node: copies collapsed, children hidden.
  gedGraphStep *iter = g().At(1);
  iter->collapsed = 1;
  g().RecalcPositions();
  g().currentStep = iter;
  EXPECT_EQ(g().BranchCopy(g().LevToPos(1), belowLast()), 1);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 1, 4, 4, 4, 1, 4}));
  EXPECT_EQ(g().currentStep, g().At(5));
  EXPECT_TRUE(g().At(5)->collapsed);
  g().RecalcPositions();
  EXPECT_TRUE(g().At(6)->hidden);
  // The head is never copied as a branch.
  g().currentStep = g().At(0);
  EXPECT_EQ(g().BranchCopy(g().LevToPos(1), belowLast()), 0);
  EXPECT_EQ(g().Count(), 7);
}

TEST_F(EditTest, SelfHeldCopiesCarryFieldsAndUserData) {
  selfHeld();
  g().Create();
  add(4, 1);
  g().RecalcPositions();
  gedGraphStep *leaf = g().At(1);
  ASSERT_NE(leaf->GetUserItem(3), nullptr);
  leaf->GetUserItem(3)->Text("copied comment");
  leaf->userType = 3;
  leaf->userLength = 4;
  leaf->UserProperty("abcd");
  g().currentStep = leaf;
  ASSERT_EQ(g().StepCopy(g().LevToPos(1), belowLast()), 0);
  gedGraphStep *copy = g().At(2);
  EXPECT_EQ(copy->userId, 0);
  EXPECT_STREQ(copy->GetUserItem(3)->OwnText(), "copied comment");
  ASSERT_EQ(copy->userLength, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(copy->userData), 4), "abcd");
  EXPECT_EQ(copy->userType, 3);
}

TEST_F(EditTest, DeleteByTheHostsLine) {
  struct {
    long line;
    int type, answer;
    std::vector<int> nids;
    size_t removed;
  } cases[] = {
      {1, 0, 1, {1024, 4, 2, 4, 4}, 1},  // the node alone: its children move up
      {1, 1, 1, {1024, 1, 4}, 3},        // its three descendants, the node stays
      {1, 2, 1, {1024, 4}, 4},           // the node with its branch
      {5, 1, 1, {1024, 1, 4, 2, 4, 4}, 0},  // a leaf has no sub-lines
      {0, 0, 0, {1024, 1, 4, 2, 4, 4}, 0},  // the head stays
      {0, 2, 0, {1024, 1, 4, 2, 4, 4}, 0},
      {0, 1, 1, {1024}, 5},
      {1, 3, 0, {1024, 1, 4, 2, 4, 4}, 0},  // unknown type
      {9, 0, 0, {1024, 1, 4, 2, 4, 4}, 0},  // no such line
  };
  for (auto &c : cases) {
    hostHeld();
    build({{1024, 0}, {1, 1}, {4, 2}, {2, 2}, {4, 3}, {4, 1}});
    h.removed.clear();
    g().hostLine = c.line;
    EXPECT_EQ(g().Delete(c.type), c.answer) << c.line << " " << c.type;
    EXPECT_EQ(nids(), c.nids) << c.line << " " << c.type;
    EXPECT_EQ(h.removed.size(), c.removed) << c.line << " " << c.type;
    EXPECT_NE(g().currentStep, nullptr);
    EXPECT_GE(g().IndexOf(g().currentStep), 0);
  }
}

TEST_F(EditTest, DeletingHeaderAndFooterGivesTheirRowsToTheGraphArea) {
  hostHeld(withHeaderFooter(), 500, 200);
  g().Create();
  add(4, 1);
  win->Layout(500, 200);
  ASSERT_NE(g().headerStep, nullptr);
  ASSERT_NE(g().footerStep, nullptr);
  h.removed.clear();
  g().hostLine = -1;
  EXPECT_EQ(g().Delete(0), 1);
  EXPECT_EQ(g().headerStep, nullptr);
  EXPECT_EQ(g().headerGap, 0);
  EXPECT_EQ(g().areaTop, 0);
  EXPECT_EQ(g().At(0)->y, g().originY);
  g().hostLine = -2;
  EXPECT_EQ(g().Delete(2), 0);  // only the step alone goes
  EXPECT_EQ(g().Delete(0), 1);
  EXPECT_EQ(g().footerStep, nullptr);
  EXPECT_EQ(g().areaHeight, 200);
  EXPECT_EQ(h.removed.size(), 2u);
  EXPECT_EQ(g().Count(), 2);
}

TEST_F(EditTest, ReplacePutsTheDataWhereTheLineWas) {
  selfHeld();
  build({{1024, 0}, {4, 1}, {5, 1}, {4, 1}});
  // The data: a Break step with its own comment, packed as a branch.
  add(6, 1);
  g().RecalcPositions();
  g().At(4)->GetUserItem(3)->Text("new");
  g().currentStep = g().At(4);
  const std::vector<uint8_t> data = branchBytes();
  ASSERT_FALSE(data.empty());
  g().hostLine = 4;
  ASSERT_EQ(g().Delete(0), 1);
  ASSERT_EQ(nids(), (std::vector<int>{1024, 4, 5, 4}));
  // Line 2 (the Subroutine) replaced: the Break follows line 1.
  g().hostLine = 2;
  EXPECT_EQ(g().Replace(data.data(), 0), 1);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4, 6, 4}));
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_STREQ(g().At(2)->GetUserItem(3)->OwnText(), "new");
  // The last line replaced: the data is not lost, it becomes the last.
  g().hostLine = 3;
  EXPECT_EQ(g().Replace(data.data(), 0), 1);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4, 6, 6}));
  // The head's line is not replaced, nor a line that does not resolve.
  g().hostLine = 0;
  EXPECT_EQ(g().Replace(data.data(), 0), 0);
  g().hostLine = 9;
  EXPECT_EQ(g().Replace(data.data(), 0), 0);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4, 6, 6}));
}

TEST_F(EditTest, AnyRunOfEditsKeepsTheHeadAndEveryHostDataOnce) {
  hostHeld(gedDefaultDescription(), 500, 160);
  build({{1024, 0}, {1, 1}, {4, 2}, {2, 2}, {4, 3}, {3, 1}, {6, 2}, {4, 1}});
  std::mt19937 rnd(71);
  const uint16_t kinds[] = {1, 2, 3, 4, 5, 6};
  for (int n = 0; n < 400; ++n) {
    const long count = g().Count();
    g().currentStep = g().At(static_cast<long>(rnd() % static_cast<unsigned>(count)));
    if (g().currentStep->IsNode() && rnd() % 4 == 0) g().currentStep->collapsed ^= 1;
    g().RecalcPositions();
    const long px = g().LevToPos(static_cast<int>(rnd() % 5));
    const long py = static_cast<long>(rnd() % 400) - 40;
    switch (rnd() % 9) {
      case 0: g().Insert(win->defs.StepDef(kinds[rnd() % 6]), px, py); break;
      case 1: g().StepMove(px, py); break;
      case 2: g().BranchMove(px, py); break;
      case 3: g().StepCopy(px, py); break;
      case 4: g().BranchCopy(px, py); break;
      case 5: g().StepRemove(); break;
      case 6: g().BranchRemove(); break;
      case 7:
        g().hostLine = static_cast<long>(rnd() % static_cast<unsigned>(count));
        g().Delete(static_cast<int>(rnd() % 3));
        break;
      default:
        if (count > 30) {
          g().hostLine = 1;
          g().Delete(1);
        }
        break;
    }
    if (n % 50 == 0) paint();
    std::vector<gedGraphStep *> s = g().Steps();
    ASSERT_FALSE(s.empty());
    ASSERT_TRUE(s[0]->IsHead()) << n;
    ASSERT_EQ(s[0]->level, 0) << n;
    for (size_t i = 1; i < s.size(); ++i) ASSERT_GE(s[i]->level, 1) << n;
    if (g().currentStep) {
      ASSERT_GE(g().IndexOf(g().currentStep), 0) << n;
    }
  }
  // The run did edit: many steps came and went.
  EXPECT_GT(h.removed.size(), 50u);
  EXPECT_GT(h.created.size(), 20u);
  // Every step's data came from the host once and went back once.
  std::vector<GTC_DATA> live;
  for (gedGraphStep *st : g().Steps()) live.push_back(st->userId);
  std::vector<GTC_DATA> gone = h.removed;
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(std::adjacent_find(gone.begin(), gone.end()), gone.end());
  for (GTC_DATA id : live) EXPECT_FALSE(std::binary_search(gone.begin(), gone.end(), id)) << id;
}

}  // namespace

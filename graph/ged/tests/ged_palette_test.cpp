// Step definitions in the palette: layout, lookups, hit tests and the
// raster operation chosen by the background, on the headless back end.
#include <gtest/gtest.h>

#include <vector>

#include "pm_fixture.h"
#include "veq/ged.h"

namespace {

// A step kind whose palette drawing succeeds (0) or fails (2) as told.
class TestType : public gedStepType {
 public:
  TestType(const char *name, int result) : gedStepType(name), result_(result) {}
  int DrawDef(PM_HWND, oscPS &, long, long, long rop) const override {
    lastRop = rop;
    return result_;
  }
  mutable long lastRop = 0;

 private:
  int result_;
};

class GedPalette : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    win = top(0, 0, 200, 200);
    ASSERT_NE(win, 0u);
    drain();
  }
  // Makes n definitions; those whose index is in `failing` fail to draw.
  void make(int n, std::vector<int> failing = {}) {
    for (int i = 0; i < n; ++i) {
      bool fails = false;
      for (int f : failing) fails = fails || f == i;
      auto *t = new TestType("T", fails ? 2 : 0);
      types.Insert(t);
      defs.Insert(new gedStepDef("D", t, nullptr, nullptr, static_cast<uint16_t>(i + 1)));
    }
  }
  std::vector<gedStepDef *> listed() {
    std::vector<gedStepDef *> out;
    for (int rc = defs.start(); rc == 0; rc = defs.fwd())
      out.push_back(static_cast<gedStepDef *>(defs.get()));
    return out;
  }
  PM_HWND win = 0;
  gedStepTList types;
  gedStepDList defs;
};

TEST_F(GedPalette, ColumnsAndRowsForTheRoomGiven) {
  make(7);
  // Pictures of 0 by 0: every cell takes 5 by 5 pixels.
  EXPECT_EQ(defs.CellWidth(), 0);
  struct {
    long height;  // room for height / 5 rows
    long columns, rows;
  } cases[] = {{15, 3, 3}, {50, 1, 7}, {2, 7, 1}};
  for (const auto &c : cases) {
    oscStandardPS ps(win);
    long w = 100, h = c.height;
    defs.Draw(win, ps, 0, 0, &w, &h);
    SCOPED_TRACE(c.height);
    EXPECT_EQ(w, 5 * c.columns + 4);
    EXPECT_EQ(h, 5 * c.rows + 4);
    auto d = listed();
    // Column by column, top to bottom.
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i]->x - d[0]->x, 5 * (static_cast<long>(i) / c.rows)) << i;
      EXPECT_EQ(d[i]->y - d[0]->y, 5 * (static_cast<long>(i) % c.rows)) << i;
    }
  }
}

TEST_F(GedPalette, AFailedDrawingLeavesNoGap) {
  make(4, {1});
  oscStandardPS ps(win);
  long w = 100, h = 100;
  defs.Draw(win, ps, 10, 10, &w, &h);
  auto d = listed();
  EXPECT_EQ(d[2]->y - d[0]->y, 5);  // the third takes the second's cell
  EXPECT_EQ(d[3]->y - d[0]->y, 10);
  // The covered rectangle reaches the last drawn cell's bottom edge.
  EXPECT_EQ(defs.Covered().x1(), d[0]->x);
  EXPECT_EQ(defs.Covered().y2(), d[3]->y - 3 + 5);
}

TEST_F(GedPalette, LookupsAndHits) {
  make(3);
  auto *headType = new gedStepTypeHead("Main");
  types.Insert(headType);
  defs.SetHead(new gedStepDef("Main", headType, nullptr, nullptr, 1024));
  auto *hdrType = new gedStepTypeHeader("Top");
  types.Insert(hdrType);
  defs.SetHeader(new gedStepDef("Top", hdrType, nullptr, nullptr, 500));
  EXPECT_FALSE(defs.SetHeader(new gedStepDef("Top2", hdrType, nullptr, nullptr, 501)));

  EXPECT_EQ(defs.StepDef("Main"), defs.Head());
  EXPECT_EQ(defs.StepDef("Top"), nullptr);  // header and footer only by number
  EXPECT_EQ(defs.StepDef(static_cast<uint16_t>(500)), defs.Header());
  EXPECT_EQ(defs.StepDef(static_cast<uint16_t>(1024)), defs.Head());
  EXPECT_EQ(defs.StepDef(static_cast<uint16_t>(501)), nullptr);
  EXPECT_EQ(defs.StepDef(static_cast<uint16_t>(2)), listed()[1]);
  EXPECT_EQ(defs.Head()->NumberOfDefs(), 0);

  oscStandardPS ps(win);
  long w = 100, h = 100;
  defs.Draw(win, ps, 0, 0, &w, &h);
  gedStepDef *second = listed()[1];
  // Within counts its edges (a picture of 0 by 0 is one point).
  EXPECT_TRUE(second->Within(second->x, second->y));
  EXPECT_FALSE(second->Within(second->x + 1, second->y));
  EXPECT_FALSE(second->Within(second->x, second->y - 1));
  EXPECT_EQ(defs.MakeCurrent(second->x, second->y), 1);
  EXPECT_EQ(defs.Current(), second);
  EXPECT_EQ(defs.MakeCurrent(-50, -50), 0);
  EXPECT_EQ(defs.Current(), nullptr);
}

TEST_F(GedPalette, RasterOperationByBackground) {
  oscStandardPS ps(win);
  pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_RGB, 0, 0, nullptr);
  struct {
    int32_t rgb;
    long rop;
    bool darkGreyBrush;
  } cases[] = {
      {0xFFFFFF, 0x88, false},     // white
      {0xC8C8E6, 0xFB, false},     // light
      {0x000080, 0xF90845, false}, // dark
      {0xC0C0C0, 0x8B0666, false}, // pale grey
      {0x808080, 0xB906E6, true},  // grey
      {0x404040, 0xB906E6, true},  // dark grey
      {0x202020, 0xBB, false},     // other greys
      {0x000000, 0xBB, false},
  };
  for (const auto &c : cases) {
    pm_gpiSetBackColor(ps.Handle(), c.rgb);
    long brush = 0;
    EXPECT_EQ(gedRasterForBackground(ps, &brush), c.rop) << std::hex << c.rgb;
    // In RGB mode the dark grey brush is the RGB value, not index 8.
    if (c.darkGreyBrush) EXPECT_EQ(brush, 0x808080) << std::hex << c.rgb;
    else EXPECT_EQ(brush, c.rgb) << std::hex << c.rgb;
    // The step type is drawn with that operation.
    TestType t("T", 0);
    gedStepDef d("D", &t, nullptr, nullptr, 1);
    d.Draw(win, ps, 0, 0);
    d.DrawDef(win, ps, 0, 0);
    EXPECT_EQ(t.lastRop, c.rop) << std::hex << c.rgb;
  }
  // With the default colour table the brush is the table's dark grey.
  oscStandardPS indexed(win);
  pm_gpiSetBackColor(indexed.Handle(), CLR_DARKGRAY);
  long brush = 0;
  EXPECT_EQ(gedRasterForBackground(indexed, &brush), 0xB906E6);
  EXPECT_EQ(brush, CLR_DARKGRAY);
}

TEST(GedFieldGeometry, ScaledByTheUnits) {
  gedStepFList fields(1);
  auto *f = new gedStepFieldNorm("F");
  f->pos = 12;
  f->width = 100;
  f->height = 16;
  fields.Insert(f);
  auto *g = new gedStepFieldCond("G");
  g->height = 40;
  fields.Insert(g);
  EXPECT_EQ(f->Xpos(), 12);  // no units: as written
  EXPECT_EQ(fields.MaxHeight(), 40);
  fields.UnitSize(9, 24);
  EXPECT_EQ(f->Xpos(), 18);
  EXPECT_EQ(f->Width(), 150);
  EXPECT_EQ(f->Height(), 24);
  EXPECT_EQ(fields.MaxHeight(), 60);
  f->relXUnit = 0;
  EXPECT_EQ(f->Width(), 100);
  EXPECT_EQ(fields.StepField("G"), g);
  EXPECT_EQ(g->condition, 1);
  {
    // A list that does not own its definitions leaves them alive.
    gedStepFList borrowed(0);
    borrowed.Insert(f);
  }
  EXPECT_STREQ(f->Name(), "F");
  gedStepTypeLeaf t("L");
  EXPECT_EQ(t.InsertField(nullptr), 60);
  t.InsertField(new gedStepTypeField(f));
  t.InsertField(new gedStepTypeField(g, 2, 5));
  EXPECT_EQ(t.fields.StepField("G")->gap, 5);
  EXPECT_EQ(t.fields.Last()->field, g);
  EXPECT_EQ(t.fields.Previous()->field, f);
  EXPECT_EQ(t.fields.Previous(), nullptr);
}

}  // namespace

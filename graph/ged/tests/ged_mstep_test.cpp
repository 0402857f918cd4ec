// The steps that step definitions make: the kind by the step type, name,
// definition, size and hit test; a static-text control per field kind.
#include <gtest/gtest.h>

#include <memory>

#include "veq/ged.h"

namespace {

TEST(GedMakeStep, TheStepKindFollowsTheType) {
  gedStepTypeNode node("N");
  gedStepTypeHead head("H");
  gedStepTypeLeaf leaf("L");
  gedStepTypeHeader header("Hd");
  gedStepTypeFooter footer("F");
  gedStepType base("B");
  struct {
    gedStepType *type;
    bool made, isNode, isHead, isHeader, isFooter;
  } cases[] = {
      {&node, true, true, false, false, false},   {&head, true, true, true, false, false},
      {&leaf, true, false, false, false, false},  {&header, true, false, false, true, false},
      {&footer, true, false, false, false, true}, {&base, false, false, false, false, false},
  };
  for (const auto &c : cases) {
    gedStepDef def("D", c.type, nullptr, nullptr, 4);
    std::unique_ptr<gedStep> step(def.MakeStep("S"));
    ASSERT_EQ(step != nullptr, c.made) << c.type->Name();
    if (!step) continue;
    EXPECT_STREQ(step->Name(), "S");
    EXPECT_EQ(step->def, &def);
    EXPECT_EQ(bool(step->IsNode()), c.isNode) << c.type->Name();
    EXPECT_EQ(bool(step->IsHead()), c.isHead) << c.type->Name();
    EXPECT_EQ(bool(step->IsHeader()), c.isHeader) << c.type->Name();
    EXPECT_EQ(bool(step->IsFooter()), c.isFooter) << c.type->Name();
    EXPECT_EQ(step->selected, 0);
    EXPECT_EQ(step->focus, 0);
  }
  gedStepDef untyped("D", nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(untyped.MakeStep("S"), nullptr);
}

TEST(GedMakeStep, PositionSizeAndHitTest) {
  // A picture of a module without resource file: 0 by 0, so the step
  // measures what its definition measures and its hit area is its corner.
  gedStepTypeLeaf leaf("L");
  gedStepDef def("D", &leaf, nullptr, nullptr, 4);
  std::unique_ptr<gedStep> step(def.MakeStep("S"));
  ASSERT_NE(step, nullptr);
  step->SetPosition(10, 20);
  long x, y, w, h;
  step->GetPosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  step->Size(&w, &h);
  EXPECT_EQ(w, def.Width());
  EXPECT_EQ(h, def.Height());
  EXPECT_EQ(step->After(), 20 + def.Height());
  EXPECT_TRUE(step->Within(10, 20));
  EXPECT_TRUE(step->Within(10 + w, 20 + h));
  EXPECT_FALSE(step->Within(9, 20));
  EXPECT_FALSE(step->Within(10, 21 + h));
}

TEST(GedMakeControl, EachFieldKindMakesAStaticText) {
  gedStepFieldNorm norm("N");
  gedStepFieldCond cond("C");
  gedStepFieldMult mult("M");
  for (const gedStepField *f : {static_cast<const gedStepField *>(&norm), static_cast<const gedStepField *>(&cond),
                                static_cast<const gedStepField *>(&mult)}) {
    std::unique_ptr<oscStatic> control(f->MakeControl());
    EXPECT_NE(control, nullptr) << f->Name();
  }
}

}  // namespace

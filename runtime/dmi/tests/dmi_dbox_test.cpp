// Dialog-box steps in a running model, driven headless as an operator
// would: typing, Enter, the Cancel button's key action, keys handed over
// by the window handler, model requests that interrupt the wait.
#include "dmi_box_fixture.h"

namespace {

using dmitest::Model;

class DmiDbox : public DmiBoxTest {};

TEST_F(DmiDbox, EnterEndsTheStepAndTheModelGoesOn) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"box", 1, 24, {{"fn", "boxes"}, {"ob", "AMT"}, {"db", "dial"}}},
                       {"after", 1, 13, {}, "", "", "dial.after = dial.AMOUNT"}}});
  ASSERT_EQ(attachModel("main"), 0);
  type("125");
  enter();
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "125");
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

}  // namespace

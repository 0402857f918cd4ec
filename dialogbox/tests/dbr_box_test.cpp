// The box as the interpreter sees it: creation from the creation block,
// the run's result kinds, events, the getters, the end.
#include "dbox_fixture.h"

namespace {

using namespace dbxtest;

class DbrBoxTest : public DbxTest {
 protected:
  fx_box simple() {
    fx_box b(fx_frame("Payment"));
    b.controls.push_back(fx_static("label", "Amount", 10, 90));
    b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 10, 10));
    b.controls.push_back(fx_push("cancel", "Cancel", 0, 70, 10));
    return b;
  }
};

TEST_F(DbrBoxTest, ShownThenWaits) {
  DbrBox *box = make(simple());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(start(box), (std::vector<std::string>{"kind 8"}));
  EXPECT_EQ(pm_queryFocus(), control(box, DBR_PUSH << 8 | 1));
}

}  // namespace

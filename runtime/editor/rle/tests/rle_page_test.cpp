// A ruler section on a page: attached through the section manager's row 4,
// drawn in its window, and the text sections below it read its ruler.
#include "../../../ssm/tests/ssm_fixture.h"

#include "veq/rle.h"

namespace {

class RlePage : public SsmTest {
 protected:
  void SetUp() override {
    SsmTest::SetUp();
    ssm_esetrow(SSM_RULER, nullptr);  // the ruler editor itself
    rle_init();
  }
};

TEST_F(RlePage, ANewRulerSectionIsDrawnFromTheCurrentRuler) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0, 78), 0);
  ASSERT_EQ(attach(1, SSM_RULER, 1, 17, 1, 0, 0), 0);
  SSM_SD *ruler = attached();
  ASSERT_NE(ruler, nullptr);
  EXPECT_EQ(ruler->type, SSM_RULER);
  EXPECT_EQ(ruler->cols, 78);
  ASSERT_NE(ruler->editor_data, nullptr);
  const std::string want = static_cast<Rle_Sect *>(ruler->editor_data)->saved_line;
  EXPECT_EQ(want.substr(0, 12), "(---*---10--");
  const veq::tse::Ruler *cur = nullptr;
  rle_rlinfo(&cur, nullptr);
  EXPECT_EQ(veq::tse::rle_rlinfo(), cur);
}

}  // namespace

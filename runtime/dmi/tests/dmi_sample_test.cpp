// The sample model samples/models/teller.DM.txt, built into the staged
// object directory "samples": a teller transaction that computes a quarter
// of interest (a repeated sequence), the account fee (a step that its guard
// skips), the new balance in a model subroutine called with gosub, and ends
// at its end step.
#include "dmi_fixture.h"

namespace {

class DmiSample : public DmiTest {
 protected:
  void SetUp() override {
    sysPath_ = veq_short_path((std::string(VEQ_STAGE_DIR) + "/objects").c_str());
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
};

TEST_F(DmiSample, TheTellerTransactionComputesInterestFeeAndBalanceAndEnds) {
  ASSERT_EQ(attachModel("teller", "samples"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(dialItem("account"), "DE-2201-0042");
  EXPECT_EQ(dialItem("months"), "+3");
  EXPECT_EQ(dialItem("interest"), "+90");
  EXPECT_EQ(dialItem("fee"), "+2.4");       // the waiver was skipped by its guard
  EXPECT_EQ(dialItem("balance"), "+10087.6");
  EXPECT_EQ(dialItem("status"), "booked");
  EXPECT_EQ(dialItem("never"), "(none)");    // behind the end step
  EXPECT_EQ(dialItem("ui"), "Teller");
}

}  // namespace

// The sub-model step: another model of the same object or of another
// object runs beneath the step, in the caller's window or from its own
// dialogue start, and the parent model goes on behind it.
#include "dmi_fixture.h"

namespace {

using dmitest::Model;

class DmiSubModel : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
  }
  // The parent model "main" with a sub-model step of the attributes given;
  // the same object holds the model "inner", the object "other" the model
  // "outer". Each model's dialogue start notes that it ran.
  void models(dmitest::Attrs attrs) {
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"before", 1, 13, {}, "", "", "dial.ran = dial.ran & \"<before>\""},
                         {"call", 1, 6, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", "dial.ran = dial.ran & \"<after>\" & !obj"},
                         {"inner", 0, 0, {{"wn", "ml"}}, "", "", "dial.ran = dial.ran & \"<inner start>\""},
                         {"i1", 1, 13, {}, "", "", "dial.ran = dial.ran & \"<i1>\""},
                         {"i2", 1, 5},
                         {"i21", 2, 13, {}, "", "", "dial.ran = dial.ran & \"<i21>\""}}});
    write("other", Model{{{"outer", 0, 0, {{"wn", "ml"}}, "", "", "dial.ran = dial.ran & \"<outer start>\""},
                          {"o1", 1, 13, {}, "", "", "dial.ran = dial.ran & \"<o1 \" & !obj & \">\""}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
};

TEST_F(DmiSubModel, ASubModelRunsBeneathTheStepAndTheParentGoesOn) {
  struct Case {
    dmitest::Attrs attrs;
    const char *ran;
  };
  const Case cases[] = {
      {{{"oi", "inner"}}, "<before><i1><i21><after>main"},
      {{{"ob", "other"}}, "<before><o1 other><after>main"},
      {{{"ob", "other"}, {"oi", "outer"}, {"fn", "models"}}, "<before><o1 other><after>main"},
      {{{"oi", "inner"}, {"wn", "se"}}, "<before><inner start><i1><i21><after>main"},
  };
  int n = 0;
  for (const Case &c : cases) {
    tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
    models(c.attrs);
    EXPECT_EQ(run(), 4) << n;
    EXPECT_EQ(dialItem("ran"), c.ran) << n;
    EXPECT_EQ(curr("!obj"), "main") << n;
    EXPECT_EQ(curr("!file"), "models") << n;
    ++n;
  }
}

TEST_F(DmiSubModel, AStepWithoutModelOrAModelThatCannotBeLoadedEndsWithTheLoadersCode) {
  models({});
  EXPECT_EQ(run(), 27) << "neither \"ob\" nor \"oi\"";
  EXPECT_EQ(dialItem("ran"), "<before>");
  tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
  models({{"ob", "nosuch"}});
  const int rc = run();
  EXPECT_NE(rc, 0);
  EXPECT_NE(rc, 4);
  EXPECT_EQ(state()->objName, "main") << "the parent model is the interpreter's again";
  tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
  models({{"oi", "nosuchmodel"}});
  EXPECT_EQ(run(), 27);
  EXPECT_EQ(state()->objName, "main");
  models({{"ob", std::string(40, 'x')}});
  EXPECT_EQ(run(), 27) << "an object name over 32 characters";
}

}  // namespace

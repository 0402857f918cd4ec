// The selection step chosen by the program: the child named by the field
// runs alone, else the unnamed child, else none (menus: dmi_menu_test).
#include "dmi_fixture.h"

namespace {

using dmitest::Model;

class DmiSelect : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
  void selectModel(dmitest::Attrs attrs, bool unnamed) {
    std::vector<dmitest::Step> steps{{"main", 0, 0, {{"wn", "ml"}}},
                                     {"sel", 1, 2, std::move(attrs)},
                                     {"A", 2, 13, {}, "", "", "dial.ran = dial.ran & \"A\""},
                                     {"B", 2, 5},
                                     {"B1", 3, 13, {}, "", "", "dial.ran = dial.ran & \"B1\""},
                                     {"B2", 3, 13, {}, "", "", "dial.ran = dial.ran & \"B2\""}};
    if (unnamed) steps.push_back({"", 2, 13, {}, "", "", "dial.ran = dial.ran & \"default\""});
    steps.push_back({"after", 1, 13, {}, "", "", "dial.after = \"ran\""});
    write("main", Model{steps});
    ASSERT_EQ(attachModel("main"), 0);
  }
};

TEST_F(DmiSelect, ByProgramTheNamedChildRunsElseTheUnnamedElseNone) {
  struct Case {
    dmitest::Attrs attrs;
    const char *kind;  // the field's value (null: no field)
    bool unnamed;      // the selection has an unnamed child
    const char *ran;
  };
  const Case cases[] = {
      {{{"st", "db"}, {"si", "dial.kind"}}, "A", true, "A"},
      {{{"st", "db"}, {"si", "dial.kind"}}, "B", true, "B1B2"},
      {{{"st", "db"}, {"si", "dial.kind"}}, "Z", true, "default"},
      {{{"st", "db"}, {"si", "dial.kind"}}, "", true, "default"},
      {{{"st", "db"}, {"si", "dial.kind"}}, "Z", false, ""},
      {{{"st", "db"}, {"si", "kind"}}, "B", false, "B1B2"},  // a field of the default buffer
      {{{"st", "db"}, {"si", "dial.kind"}}, nullptr, true, ""},
      {{{"st", "db"}}, "A", true, ""},
  };
  int n = 0;
  for (const Case &c : cases) {
    tlv_dall(dial_);
    tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
    if (c.kind != nullptr) tlv_witem(dial_, TLV_TEXT, "kind", 0, c.kind);
    selectModel(c.attrs, c.unnamed);
    EXPECT_EQ(run(), 4) << n;
    EXPECT_EQ(dialItem("ran"), c.ran) << n;
    EXPECT_EQ(dialItem("after"), "ran") << n << ": the step after the selection runs";
    EXPECT_EQ(dmi::newest(state()), nullptr) << n;
    ++n;
  }
}

TEST_F(DmiSelect, ASelectionInAnIterationChoosesAgainOnEachPass) {
  tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
  tlv_witem(dial_, TLV_TEXT, "kind", 0, "A");
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"it", 1, 3, {{"ii", "dial.n"}, {"nr", "3"}}},
                       {"sel", 2, 2, {{"st", "db"}, {"si", "dial.kind"}}},
                       {"A", 3, 13, {}, "", "", "dial.ran = dial.ran & \"A\"\ndial.kind = \"B\""},
                       {"B", 3, 13, {}, "", "", "dial.ran = dial.ran & \"B\"\ndial.kind = \"A\""},
                       {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "ABA");
  EXPECT_EQ(dialItem("after"), "ran");
}

}  // namespace

// The list menus of the creators and the look-up of the dialogues.
#include "rez_fixture.h"
#include "veq/wcu_menu.h"

namespace {

class RezMenu : public RezEditTest {
 protected:
  // A new section of 2 x 10 stored in the work file under a name.
  void store(const std::string &name) {
    dsc::Sattr sa;
    sa.ml = 2;
    sa.mc = 10;
    dsc::Fattr fa;
    dsc::Object obj;
    dsc::Prototypes proto;
    ASSERT_FALSE(dsc::rez_i5_default_values(sa, fa, obj, proto));
    writeObject(obj, name);
  }
};

TEST_F(RezMenu, AChoiceComesBackWithoutItsTrailingBlanks) {
  d_.choices.push_back("beta    ");
  key(8, 5);
  std::string chosen;
  int kt = -1, kv = -1;
  EXPECT_EQ(wcu_menu("alpha\nbeta\x01gamma", chosen, &kt, &kv, 3, 0), 0);
  EXPECT_EQ(chosen, "beta");
  EXPECT_EQ(kt, 8);
  EXPECT_EQ(kv, 5);
  EXPECT_EQ(d_.count(0x8002, 0x2000), 1);
  EXPECT_EQ(d_.count(0x4007, 0x80000201), 1);
  EXPECT_EQ(d_.count(0x205, 0x60000004), 1);
  EXPECT_EQ(d_.count(0x8003, 0x2000), 1) << "the list window is closed again";
}

TEST_F(RezMenu, LeavingWithoutAChoice) {
  const struct {
    cre::Key key;
    int quitMode;
    bool answerYes;
    int result;
  } cases[] = {
      {{3, 24, 3}, 0, false, 3},
      {{8, 15, 3}, 0, false, 3},
      {{8, 15, 3}, 1, true, 3},
      {{8, 5, 4, 5}, 0, false, 4},
      {{8, 5, 12}, 0, false, 12},
  };
  for (const auto &c : cases) {
    d_.keys.clear();
    d_.keys.push_back(c.key);
    if (c.answerYes) yes();
    std::string chosen = "old";
    EXPECT_EQ(wcu_menu("a\nb", chosen, nullptr, nullptr, 1, c.quitMode), c.result) << c.key.type << "/" << c.key.value;
    EXPECT_EQ(chosen, "");
  }
}

TEST_F(RezMenu, TheObjectMenuOfAnEmptyFileAnswersThreeWithoutAName) {
  std::string chosen;
  int kt = -1, kv = -1;
  EXPECT_EQ(wcu_obj_menu("work", 'S', chosen, &kt, &kv, 1, 0), 3);
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(kt, 0);
  EXPECT_EQ(d_.count(0x205), 0) << "no menu is shown";

  store("FIRST");
  d_.choices.push_back("FIRST");
  key(8, 5);
  EXPECT_EQ(wcu_obj_menu("work", 'S', chosen, &kt, &kv, 1, 0), 0);
  EXPECT_EQ(chosen, "FIRST");
}

TEST_F(RezMenu, AnEmptyLookUpSaysSo) {
  d_.buffers["dial"]["ERR42EMLI"] = "empty list";
  no();
  EXPECT_EQ(rez::dsf_07_menu("work", 'S'), 3);
  EXPECT_EQ(countMessage("empty list"), 1);
}

TEST_F(RezMenu, TheLookUpWritesTheChoiceIntoTheInputFieldOrQuitsOnYes) {
  store("MENU1");
  KOZ_PB *rec = awi_rec_pb();
  koz_puts(rec, HOI_CF_ID, HOI_CF_ID_SIZE, "secskref");
  d_.choices.push_back("MENU1");
  key(8, 5);
  EXPECT_EQ(rez::dsf_07_menu("work", 'S'), 0);
  EXPECT_EQ(d_.buffers["section"]["secskref"], "MENU1");
  char cf[HOI_CF_ID_SIZE] = {};
  koz_gets(awi_rec_pb(), HOI_CF_ID, HOI_CF_ID_SIZE, cf);
  EXPECT_STREQ(cf, "secskref") << "the receive block's field stays";

  // The quit key in the menu asks; no goes back, yes ends the creator
  // normally (the close-down carries 1 for an end with 0).
  key(8, 15, 3);
  no();
  EXPECT_EQ(rez::dsf_07_menu("work", 'S'), 3);
  key(8, 15, 3);
  yes();
  int code = -1;
  try {
    rez::dsf_07_menu("work", 'S');
  } catch (const rez::CloseDown &c) {
    code = c.code;
  }
  EXPECT_EQ(code, 1);
}

}  // namespace

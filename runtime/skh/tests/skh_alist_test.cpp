// Action lists, "k" arguments, model references, labels and toggles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "veq/skh_alist.h"

namespace {

struct ElemCase {
  const char *element;
  int mode, toolbar;
  int rc;
  const char *directory, *name;
  int level, kind;
};

TEST(SkhAlist, ElementsGiveDirectoryNameLevelAndKind) {
  const ElemCase cases[] = {
      {"HTH_SK>pb", 0, 0, 0, "DEF", "HTH_SK", 1, SKH_KIND_BUTTONS},
      {"D.N.2", 0, 0, 0, "D", "N", 2, SKH_KIND_MENU},
      {"N.2", 0, 0, 0, "DEF", "N", 2, SKH_KIND_MENU},
      {"D.N", 0, 0, 0, "D", "N", 1, SKH_KIND_MENU},
      {"N.0", 0, 0, 0, "DEF", "N", 1, SKH_KIND_MENU},  // level 0 is level 1
      {"N>dl", 0, 0, 0, "DEF", "N", 1, SKH_KIND_MENU},  // lists only in mode 1
      {"N>dl", 1, 0, 0, "DEF", "N", 1, SKH_KIND_DDLIST},
      {"N>dm", 1, 1, 0, "DEF", "N", 1, SKH_KIND_DDMENU},
      {"N>dm", 0, 1, 0, "DEF", "N", 1, SKH_KIND_TOOLBAR},  // default with the tool bar's soft keys
      {"N>pm", 0, 0, 0, "DEF", "N", 1, SKH_KIND_ALL},
      {"N>Pm", 0, 0, 0, "DEF", "N", 1, SKH_KIND_PARALLEL},
      {"N>ca", 0, 0, 0, "DEF", "N", 1, SKH_KIND_CMENU},
      {"N>sk", 0, 0, 0, "DEF", "N", 1, SKH_KIND_TOOLBAR},
      {"N>zz", 0, 0, 0, "DEF", "N", 1, SKH_KIND_MENU},
      {"N>pb>x", 0, 0, 0, "DEF", "N", 1, SKH_KIND_MENU},  // three parts: no kind name
      {"D.N.3.4", 0, 0, 90, "", "", 0, 0},                // level "3.4"
      {"D.N.x", 0, 0, 90, "", "", 0, 0},
      {"N.256", 0, 0, 90, "", "", 0, 0},
      {"D.", 0, 0, 90, "", "", 0, 0},
      {">pb", 0, 0, 90, "", "", 0, 0},
      {"", 0, 0, 90, "", "", 0, 0},
  };
  for (const ElemCase &c : cases) {
    SCOPED_TRACE(c.element);
    SKH_AELEM e{};
    ASSERT_EQ(skh_aelem(c.element, static_cast<int32_t>(std::strlen(c.element)), "DEF", c.mode, c.toolbar, &e), c.rc);
    if (c.rc != 0) continue;
    EXPECT_STREQ(e.directory, c.directory);
    EXPECT_STREQ(e.name, c.name);
    EXPECT_EQ(e.level, c.level);
    EXPECT_EQ(e.kind, c.kind);
  }
}

TEST(SkhAlist, ListsLeaveOutBadElementsAndLongNames) {
  SKH_AELEM out[4]{};
  EXPECT_EQ(skh_alist("A>pb,,B.2,C.x.y.z", "DEF", 0, 0, out, 4), 2);
  EXPECT_STREQ(out[0].name, "A");
  EXPECT_STREQ(out[1].name, "B");
  EXPECT_EQ(out[1].level, 2);
  EXPECT_EQ(skh_alist(nullptr, "DEF", 0, 0, out, 4), 0);

  const std::string longName(300, 'N'), longDir(82, 'D');
  EXPECT_EQ(skh_alist((longName + ",OK").c_str(), "DEF", 0, 0, out, 4), 1);
  EXPECT_STREQ(out[0].name, "OK");
  EXPECT_EQ(skh_alist((longDir + ".N").c_str(), "DEF", 0, 0, out, 4), 0);
  EXPECT_EQ(skh_alist("N", longDir.c_str(), 0, 0, out, 4), 0);

  // A thousand elements fill the room and no more.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += (i != 0 ? ",S" : "S") + std::to_string(i);
  EXPECT_EQ(skh_alist(many.c_str(), "DEF", 0, 0, out, 4), 4);
  EXPECT_STREQ(out[3].name, "S3");
}

TEST(SkhAlist, KeyArgumentsAreTwoDecimalBytes) {
  struct {
    const char *arg;
    int rc, type, value;
  } cases[] = {{"8/5", 0, 8, 5},   {"3/99", 0, 3, 99}, {"nothing", 0, 0, 0}, {"", 0, 0, 0},
               {"256/1", -1, 0, 0}, {"1/256", -1, 0, 0}, {"/5", -1, 0, 0},   {"8/", -1, 0, 0},
               {"a/b", -1, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arg);
    int t = -9, v = -9;
    ASSERT_EQ(skh_kval(c.arg, &t, &v), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(t, c.type);
      EXPECT_EQ(v, c.value);
    } else {
      EXPECT_EQ(t, -9) << "a refused argument leaves the key alone";
    }
  }
  std::string longType = std::string(100, '1') + "/1";
  EXPECT_EQ(skh_kval(longType.c_str(), nullptr, nullptr), -1);
}

TEST(SkhAlist, ModelReferencesGetTheRunningModelsDirectory) {
  char ref[32], second[16], buffer[16];
  EXPECT_EQ(skh_mref("MODEL,part,BUF", "APPDIR.sub", ref, sizeof ref, second, sizeof second, buffer, sizeof buffer), 0);
  EXPECT_STREQ(ref, "APPDIR.MODEL");
  EXPECT_STREQ(second, "part");
  EXPECT_STREQ(buffer, "BUF");
  EXPECT_EQ(skh_mref("OTHER.MODEL", "APPDIR", ref, sizeof ref, second, sizeof second, buffer, sizeof buffer), 0);
  EXPECT_STREQ(ref, "OTHER.MODEL");
  EXPECT_STREQ(second, "");
  EXPECT_EQ(skh_mref("M,a,b,c", nullptr, ref, sizeof ref, second, sizeof second, buffer, sizeof buffer), 0);
  EXPECT_STREQ(ref, "M");
  EXPECT_STREQ(buffer, "b");
  EXPECT_EQ(skh_mref(",x", "D", ref, sizeof ref, second, sizeof second, buffer, sizeof buffer), 90);
  EXPECT_EQ(skh_mref("M", std::string(40, 'D').c_str(), ref, sizeof ref, second, sizeof second, buffer,
                     sizeof buffer),
            90);
}

TEST(SkhAlist, LabelsShowTheirMarks) {
  SKH_LABEL l;
  skh_label("~Deposit\\tCtrl+D", &l);
  EXPECT_STREQ(l.text, "Deposit");
  EXPECT_STREQ(l.accel, "Ctrl+D");
  EXPECT_EQ(l.mnemonic, 'D');
  EXPECT_EQ(l.disabled + l.hidden, 0);
  skh_label("_With~draw", &l);
  EXPECT_STREQ(l.text, "Withdraw");
  EXPECT_EQ(l.mnemonic, 'D');
  EXPECT_EQ(l.disabled, 1);
  skh_label("@hidden", &l);
  EXPECT_EQ(l.hidden, 1);
  skh_label("@%field", &l);
  EXPECT_EQ(l.hidden, 0);
  skh_label("end~", &l);
  EXPECT_STREQ(l.text, "end~");
  EXPECT_EQ(l.mnemonic, 0);
  skh_label(std::string(400, 'x').c_str(), &l);
  EXPECT_EQ(std::strlen(l.text), sizeof l.text - 1);
}

TEST(SkhAlist, ShortcutsMatchOnlyAtTheLabelsEnd) {
  EXPECT_EQ(skh_lmatch("Deposit F5", "F5"), 1);
  EXPECT_EQ(skh_lmatch("Deposit F5\\tCtrl+D", "F5"), 1);  // the accelerator text is not the label
  EXPECT_EQ(skh_lmatch("F5 Deposit", "F5"), 0);
  EXPECT_EQ(skh_lmatch("Deposit F5x", "F5"), 0);
  EXPECT_EQ(skh_lmatch("Deposit", ""), 0);
  EXPECT_EQ(skh_lmatch(nullptr, "F5"), 0);
  EXPECT_STREQ(skh_kname(SKH_KIND_MENU), "tm");
  EXPECT_STREQ(skh_kname(16), "pr");
  EXPECT_STREQ(skh_kname(SKH_KIND_DDMENU), "dm");
  EXPECT_STREQ(skh_kname(SKH_KIND_TOOLBAR), "");
}

TEST(SkhAlist, PoolLimitIsKilobytesClampedTo200) {
  struct {
    const char *text;
    int32_t limit;
  } cases[] = {{nullptr, 0}, {"0", 0}, {"", 0}, {"abc", 0}, {"-5", 0}, {"1", 1024}, {"200", 204800},
               {"500", 204800}, {"99999999999999999999", 204800}, {" 12", 12288}};
  for (const auto &c : cases) EXPECT_EQ(skh_plimit(c.text), c.limit) << (c.text != nullptr ? c.text : "(none)");
}

TEST(SkhAlist, TogglingTurnsPlusZeroIntoPlusOneAndBack) {
  EXPECT_STREQ(skh_toggle("+0"), "+1");
  EXPECT_STREQ(skh_toggle(skh_toggle("+0")), "+0");
  EXPECT_STREQ(skh_toggle("+7"), "+0");
  EXPECT_STREQ(skh_toggle(nullptr), "+1");
  EXPECT_STREQ(skh_toggle("+99999999999999999999"), "+0");
}

}  // namespace

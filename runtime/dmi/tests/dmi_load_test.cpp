// Reading model objects through the object pool, selecting models inside
// them, attribute lookup, and damaged objects.
#include "dmi_fixture.h"
#include "veq/bind_misc.h"
#include "veq/bind_pool.h"
#include "veq/bind_tlv.h"
#include "veq/com_pool.h"

namespace {

using dmitest::Bytes;
using dmitest::Model;
using dmitest::Step;

class DmiLoad : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
  // The text of a named item inside the constructor at item.
  static std::string inner(TLV_ITEM *at, const char *name) {
    dmi::Item c, it;
    if (!dmi::item(at, at + tlv_length(at), &c) || !dmi::find(c.value, c.end, name, &it) || it.text() == nullptr)
      return "(none)";
    return it.text();
  }
  // The pool entry of a model object (null when none).
  COM_PENTRY *entry(const char *dir, const char *name) {
    return com_psrch(&dmi_global->pool->pool->entries, dir, name);
  }
};

TEST_F(DmiLoad, TheDirectoryItemsKeepOrCutTheKozEnding) {
  struct Case {
    const char *dir, *shown;
  } cases[] = {{"models.koz", "models"}, {"models.KOZ", "models.KOZ"}, {"models", "models"}, {"a.b.koz", "a.b.koz"}};
  write("main", Model{{{"main", 0, 0}}});
  for (const Case &c : cases) {
    attachModel("main", c.dir);
    EXPECT_EQ(curr("!dir"), c.shown) << c.dir;
    EXPECT_EQ(curr("!file"), c.dir) << c.dir;
    EXPECT_EQ(curr("!obj"), "main") << c.dir;
  }
  EXPECT_EQ(attachModel("main", "models.koz"), 0);  // the object files cut the ending
}

TEST_F(DmiLoad, ObjectNamesOfMoreThan32CharactersAreCut) {
  const std::string name32(32, 'm');
  write(name32, Model{{{"main", 0, 0}}});
  EXPECT_EQ(attachModel(name32.c_str()), 0);
  EXPECT_EQ(state()->objName, name32);
  EXPECT_EQ(attachModel((name32 + "x").c_str()), 0);  // the 33rd character is cut
  EXPECT_EQ(state()->objName, name32);
}

TEST_F(DmiLoad, TheFirstModelOfKindZeroIsAttachedAndANameSelectsAnother) {
  write("two", Model{{{"rulers", 0, 15},
                      {"r1", 1, 13},
                      {"first", 0, 0},
                      {"a", 1, 13},
                      {"second", 0, 0},
                      {"b", 1, 13},
                      {"more", 0, 15},
                      {"r2", 1, 13}}});
  ASSERT_EQ(attachModel("two"), 0);
  DMI_STATE *st = state();
  EXPECT_STREQ(st->mName, "first");
  EXPECT_STREQ(dmi::stepName(st->cursor), "first");
  // The model runs up to the next head.
  dmi::Item it;
  ASSERT_TRUE(dmi::item(dmi::modelStart(st), dmi::modelEnd(st), &it));
  uint8_t *second = dmi::modelStart(st) + it.span;
  ASSERT_TRUE(dmi::item(second, dmi::modelEnd(st), &it));
  EXPECT_STREQ(it.name, "a");
  EXPECT_EQ(second + it.span, dmi::modelEnd(st));
  // The rest view: the steps of the first model of kind 15 behind its head.
  ASSERT_GT(st->restLen, 0u);
  ASSERT_TRUE(dmi::item(st->obj + st->restStart, st->obj + st->restStart + st->restLen, &it));
  EXPECT_STREQ(it.name, "r1");
  EXPECT_EQ(it.span, st->restLen);
  ASSERT_EQ(dmi_eimod(dd(), "second", 0), 0);
  EXPECT_STREQ(st->mName, "second");
  EXPECT_EQ(dmi_eimod(dd(), "rulers", 0), DMI_RC_BADOBJ);  // of kind 15
  EXPECT_EQ(dmi_eimod(dd(), "none", 0), DMI_RC_BADOBJ);
}

TEST_F(DmiLoad, ObjectsThatAreNoModelGive27AndAreReleasedAtOnce) {
  Bytes other = dmitest::modelObject(Model{{{"main", 0, 0}}});
  other[1] = 0x5F;  // another object type
  write("other", other);
  EXPECT_EQ(attachModel("other"), DMI_RC_BADOBJ);
  EXPECT_EQ(state()->obj, nullptr);
  COM_PENTRY *e = entry("models", "other");
  if (e != nullptr) {
    EXPECT_EQ(e->refs, 0);
  }
  Model late{{{"main", 0, 0}}};
  late.fr = "10";
  write("late", late);
  EXPECT_EQ(attachModel("late"), DMI_RC_BADOBJ);  // a format release above 9
  late.fr = "9";
  write("nine", late);
  EXPECT_EQ(attachModel("nine"), 0);
  Model headless{{{"main", 0, 0}}};
  headless.steps[0].pattern = false;  // a head without "d" is no model
  write("headless", headless);
  EXPECT_EQ(attachModel("headless"), DMI_RC_BADOBJ);
  EXPECT_EQ(attachModel("absent"), 20);
}

TEST_F(DmiLoad, AttachPublishesTheModelHeadAndTheObjectHeader) {
  write("main", Model{{{"main", 0, 0, {{"ui", "Teller"}}, "Cash desk"}}});
  TLV_ADM *about = tlv_openUsr("veqabout", 0, 512);
  TLV_ADM *skey = tlv_openUsr("skey", 0, 256);
  hoi_cddr()->skey = skey;
  hoi_cddr()->objBase = strdup("APPL.koz");
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(curr("fn"), "models");
  EXPECT_EQ(curr("ob"), "main");
  EXPECT_EQ(text(about, "family"), veq_ident(1));
  EXPECT_EQ(text(skey, "STDSUB"), "APPL.stdsub.keycatch");
  TLV_ADM *level = hoi_fpbd(main_)->level;
  TLV_ITEMREF *nested = tlv_sitem(level, 0xD401, nullptr);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(inner(nested->item, "c"), "Cash desk");
  EXPECT_EQ(inner(nested->item, "ui"), "Teller");
  EXPECT_EQ(inner(nested->item, "vn"), "3");
  TLV_ITEMREF *version = tlv_sitem(level, 0xC412, nullptr);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->value[0], 3);
  EXPECT_EQ(dialItem("ui"), "Teller");
  EXPECT_EQ(text(state()->header, "fr"), "7");
  // A header without "vn": no "vn" item, and 0xC412 holds 0.
  Model plain{{{"main", 0, 0}}};
  plain.vn = "";
  write("plain", plain);
  ASSERT_EQ(attachModel("plain"), 0);
  version = tlv_sitem(level, 0xC412, nullptr);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->value[0], 0);
  nested = tlv_sitem(level, 0xD401, nullptr);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(inner(nested->item, "vn"), "(none)");
  hoi_cddr()->skey = nullptr;
  std::free(hoi_cddr()->objBase);
  hoi_cddr()->objBase = nullptr;
  tlv_close(about);
  tlv_close(skey);
}

TEST_F(DmiLoad, AttributesResolveReferencesAndDataButKeepFileNames) {
  write("main", Model{{{"main", 0, 0}}});
  ASSERT_EQ(attachModel("main"), 0);
  TLV_ADM *attr = state()->attr;
  tlv_witem(dial_, TLV_TEXT, "amount", 0, "125.50");
  tlv_witem(curr_, TLV_TEXT, "!present", 0, "here");
  struct Case {
    const char *value;
    const char *resolved;  // null: none
  } cases[] = {
      {"plain", "plain"},          {"%!present", "here"},   {"%!missing", nullptr},
      {"icon.ico", "icon.ico"},    {"ICON.ICO", "ICON.ICO"}, {"APPL.koz", "APPL.koz"},
      {"dial.amount", "125.50"},   {"%loop", nullptr},
  };
  tlv_witem(attr, TLV_TEXT, "loop", 0, "%loop");  // refers to itself
  for (const Case &c : cases) {
    tlv_witem(attr, TLV_TEXT, "xx", 0, c.value);
    const char *got = dmi_egpar(attr, "xx", 0);
    if (c.resolved == nullptr) {
      EXPECT_EQ(got, nullptr) << c.value;
    } else {
      ASSERT_NE(got, nullptr) << c.value;
      EXPECT_STREQ(got, c.resolved) << c.value;
    }
  }
  EXPECT_EQ(dmi_egpar(attr, "none", 0), nullptr);
  tlv_witem(attr, TLV_TEXT, "xx", 0, "dial.amount");
  TLV_ADM *named = nullptr;
  EXPECT_STREQ(dmi_egref(attr, "xx", &named, 0), "amount");
  EXPECT_EQ(named, dial_);
  tlv_witem(attr, TLV_TEXT, "xx", 0, "nobuffer.amount");
  EXPECT_STREQ(dmi_egref(attr, "xx", &named, 0), "nobuffer.amount");
  EXPECT_EQ(named, nullptr);
  tlv_witem(attr, TLV_TEXT, "yy", 0, "vi");
  EXPECT_EQ(dmi_ecmp(attr, "yy", "vi", 0), 0);
  EXPECT_EQ(dmi_ecmp(attr, "yy", "co", 0), 1);
  EXPECT_EQ(dmi_ecmp(attr, "none", "vi", 0), 1);
}

// Damaged objects stop with the interpreter's codes and never read outside
// the object.
TEST_F(DmiLoad, DamagedModelsStopWithACodeInsteadOfRunningOn) {
  const Bytes good = dmitest::modelObject(Model{{{"main", 0, 0}, {"s", 1, 5}, {"a", 2, 13}}});
  struct Case {
    const char *what;
    Bytes obj;
    int attach, run;
  };
  std::vector<Case> cases;
  Bytes cut = good;
  cut.resize(cut.size() - 6);  // the object's length runs past its file: the object files refuse it
  cases.push_back({"truncated", cut, 47, 0});
  Bytes past = good;
  past[past.size() - 13] = 0x7F;  // an item longer than its constructor
  cases.push_back({"item past its constructor", past, 0, DMI_RC_BADOBJ});
  Model noPattern{{{"main", 0, 0}, {"s", 1, 5}, {"a", 2, 13}}};
  noPattern.steps[2].pattern = false;
  cases.push_back({"step without pattern", dmitest::modelObject(noPattern), 0, DMI_RC_BADOBJ});
  cases.push_back({"pattern above 25", dmitest::modelObject(Model{{{"main", 0, 0}, {"x", 1, 26}}}), 0,
                   DMI_RC_BADOBJ});
  cases.push_back({"depth jumps", dmitest::modelObject(Model{{{"main", 0, 0}, {"x", 5, 13}, {"y", 1, 13}}}), 0, 4});
  cases.push_back({"depth falls to 0", dmitest::modelObject(Model{{{"main", 0, 0}, {"x", 1, 13}, {"y", 0, 13}}}),
                   0, 4});
  cases.push_back({"long end-of-step action",
                   dmitest::modelObject(Model{{{"main", 0, 0, {{"eo", std::string(300, 'e')}}}, {"x", 1, 13}}}), 0,
                   4});
  cases.push_back({"references in a ring",
                   dmitest::modelObject(Model{{{"main", 0, 0, {{"eo", "%!r1"}, {"pw", "%!r1"}}}, {"x", 1, 13}}}), 0,
                   4});
  tlv_witem(curr_, TLV_TEXT, "!r1", 0, "%!r2");
  tlv_witem(curr_, TLV_TEXT, "!r2", 0, "%!r1");
  for (const Case &c : cases) {
    write("bad", c.obj);
    const int a = attachModel("bad");
    EXPECT_EQ(a, c.attach) << c.what;
    if (a != 0) continue;
    EXPECT_EQ(run(), c.run) << c.what;
  }
}

}  // namespace

// The model editor driven by scripted keys: line entry, moves, copy and
// paste, the Basic code of steps, model moves, and the menus and key
// bindings of each state.
#include "zev_fixture.h"

namespace zev_test {

namespace {

struct BedCall {
  std::string title, item;
  int kind = 0;
  std::map<std::string, std::string> skey, dial;
};
std::vector<BedCall> g_beds;
int g_bedFormat = 7;
cre::Double *g_double = nullptr;

int fakeBed(const char *title, int kind, int *formatNo, TLV_ADM *items, const char *itemName) {
  BedCall c{title, itemName, kind, g_double->buffers["skey"], g_double->buffers["dial"]};
  g_beds.push_back(c);
  *formatNo = g_bedFormat;
  const uint8_t code[12] = {0xD4, 0x04, 0x00, 0xFF, 0, 0, 0, 8, 0, 0, 0, 0};
  return tlv_witem(items, TLV_BYTES, itemName, int32_t(sizeof code), code) != nullptr ? 0 : 51;
}

}  // namespace

class ZevEdit : public ZevTest {
 protected:
  void SetUp() override {
    ZevTest::SetUp();
    start();
    d_.buffers["dial"]["koz_filename"] = "work.koz";
    d_.buffers["dial"]["koz_dmname"] = "teller";
    g_beds.clear();
    g_bedFormat = 7;
    g_double = &d_;
    zev::set_bed(fakeBed);
  }
  void show(DMM_STEP *current) {
    ASSERT_EQ(closeCode([] { dmm_96_display_chain(); }), -1);
    dmm_curr = zev::chainOf(current);
    dmm_curr->current = current;
  }
  // Runs the editor until the keys are used up (then quit: close-down 0).
  int run() { return closeCode([] { dmm_00_main("zev.koz"); }); }
};

TEST_F(ZevEdit, EnterOnTheLastLineStartsLineEntryAndEnterOnTheEmptyNewLineEndsIt) {
  DMM_CHAIN *c = chain(0, "m");
  DMM_STEP *a = step(c, 7, 1, "a");
  show(a);
  key(8, 5);
  EXPECT_EQ(run(), 101);
  ASSERT_EQ(lines(c).size(), 3u);
  EXPECT_EQ(c->head.prev->kind, DMM_UNDEF);
  EXPECT_EQ(d_.buffers["dial"]["delline"], "8/5") << "new-line bindings";
  EXPECT_EQ(d_.buffers["dial"]["getline"], "29/5");
  EXPECT_EQ(d_.buffers["dial"]["insline"], "");
  EXPECT_EQ(d_.buffers["skey"]["edit1"], "_~Insert line\\tCtrl+I");
  EXPECT_EQ(d_.buffers["skey"]["edit3"], "C~ut line\\tCtrl+D");
  EXPECT_EQ(d_.buffers["skey"]["Save"], "_~Save");
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "yes");
  TearDown();
  SetUp();
  c = chain(0, "m");
  a = step(c, 7, 1, "a");
  show(a);
  key(8, 5);
  key(8, 5);
  EXPECT_EQ(run(), 101);
  EXPECT_EQ(lines(c).size(), 2u);
  EXPECT_EQ(c->current, a);
  EXPECT_EQ(d_.buffers["dial"]["delline"], "28/2") << "defined-line bindings";
  EXPECT_EQ(d_.buffers["skey"]["Save"], "~Save");
}

TEST_F(ZevEdit, MovingOffANewLineWithoutTypeRemovesIt) {
  for (int kv : {1, 2, 12}) {
    DMM_CHAIN *c = chain(0, "m");
    DMM_STEP *a = step(c, 7, 1, "a");
    show(a);
    key(8, 5);
    key(8, kv);
    EXPECT_EQ(run(), 101);
    EXPECT_EQ(lines(c).size(), 2u) << kv;
    EXPECT_NE(c->current->kind, DMM_UNDEF) << kv;
    TearDown();
    SetUp();
  }
}

TEST_F(ZevEdit, CopyOnAHeadCopiesOnlyADialogueHead) {
  for (uint16_t kind : {uint16_t(12), uint16_t(0)}) {
    DMM_CHAIN *c = chain(kind, "head");
    step(c, kind == 0 ? 7 : 13, 1, "a");
    show(&c->head);
    key(28, 4);
    EXPECT_EQ(run(), 101);
    const int slot = zev::clipSlot(kind);
    if (kind == 0) {
      ASSERT_NE(dmm_clip[slot], nullptr);
      EXPECT_STREQ(dmm_clip[slot]->name, "head");
    } else {
      EXPECT_EQ(dmm_clip[slot], nullptr);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ZevEdit, PasteWithAnEmptyClipboardShowsTheMessageAndChangesNothing) {
  DMM_CHAIN *c = chain(0, "m");
  DMM_STEP *a = step(c, 7, 1, "a");
  show(a);
  key(28, 5);
  EXPECT_EQ(run(), 101);
  EXPECT_EQ(shown(), std::vector<std::string>{"Clipboard empty"});
  EXPECT_EQ(lines(c).size(), 2u);
  EXPECT_EQ(zev_modified, 0);
}

TEST_F(ZevEdit, StepProcessingCodeOpensTheEditorOnlyForSectionSteps) {
  struct Case {
    int type;
    size_t calls;
  };
  for (const Case &k : {Case{10, 0}, Case{7, 1}, Case{22, 1}}) {
    DMM_CHAIN *c = chain(0, "m");
    show(step(c, k.type, 1, "s"));
    key(28, 27);
    EXPECT_EQ(run(), 101);
    EXPECT_EQ(g_beds.size(), k.calls) << k.type;
    if (k.calls == 1) {
      EXPECT_EQ(g_beds[0].item, "s");
      EXPECT_EQ(g_beds[0].title, "Step processing ofs ");
      EXPECT_EQ(g_beds[0].dial["insline"], "8/22") << "Basic-editing bindings while the editor runs";
      EXPECT_EQ(g_beds[0].skey["edit2"], "_~Append line");
      EXPECT_EQ(g_beds[0].skey["Open"], "_~Open...");
    }
    EXPECT_EQ(d_.buffers["dial"]["MOD_TYPE"], "M");
    EXPECT_EQ(d_.buffers["dial"]["insline"], "28/1");
    TearDown();
    SetUp();
  }
}

TEST_F(ZevEdit, GuardCodeStoredInAReleaseOneModelRaisesTheReleaseToEight) {
  DMM_CHAIN *c = chain(0, "m");
  DMM_STEP *s = step(c, 7, 1, "s");
  show(s);
  key(28, 25);
  EXPECT_EQ(run(), 101);
  ASSERT_EQ(g_beds.size(), 1u);
  EXPECT_EQ(g_beds[0].kind, 6);
  EXPECT_EQ(zev::text(dmm_hdr, "fr"), "8");
  EXPECT_NE(tlv_sitem(s->attr, TLV_BYTES, "g"), nullptr);
  EXPECT_EQ(zev_modified, 1);
}

TEST_F(ZevEdit, NextAndPreviousModelStopAtTheEnds) {
  DMM_CHAIN *first = chain(0, "one");
  step(first, 7, 1, "a");
  DMM_CHAIN *last = chain(0, "two");
  step(last, 7, 1, "b");
  show(&last->head);
  key(28, 10);
  EXPECT_EQ(run(), 101);
  EXPECT_EQ(dmm_curr, last);
  TearDown();
  SetUp();
  first = chain(0, "one");
  step(first, 7, 1, "a");
  last = chain(0, "two");
  show(first->head.next);
  key(28, 11);
  EXPECT_EQ(run(), 101);
  EXPECT_EQ(dmm_curr, first);
  EXPECT_EQ(first->current, &first->head);
}

TEST_F(ZevEdit, ANewChainOffersOnlyPasteAndAnEmptySetNoEditing) {
  struct Case {
    int kv;
    const char *edit1, *edit5;
    size_t chains;
  };
  for (const Case &k : {Case{15, "_~Insert line\\tCtrl+I", "~Paste line", 2},
                        Case{2, "_~Insert line\\tCtrl+I", "_~Paste line", 1}}) {
    DMM_CHAIN *c = chain(0, "m");
    step(c, 7, 1, "a");
    show(&c->head);
    key(28, k.kv);
    if (k.kv == 2) key(8, 5);  // yes: delete the whole model
    EXPECT_EQ(run(), 101);
    EXPECT_EQ(d_.buffers["skey"]["edit1"], k.edit1) << k.kv;
    EXPECT_EQ(d_.buffers["skey"]["edit5"], k.edit5) << k.kv;
    EXPECT_EQ(size_t(chains()), k.chains);
    EXPECT_EQ(dmm_curr->kind, DMM_NOKIND);
    TearDown();
    SetUp();
  }
}

TEST_F(ZevEdit, KeyFiftyTwoOnANewLineIsIgnored) {
  DMM_CHAIN *c = chain(0, "m");
  show(step(c, 7, 1, "a"));
  key(8, 5);
  key(3, 52);
  EXPECT_EQ(run(), 101) << "the editor did not leave for the attribute dialogue";
  EXPECT_EQ(c->head.prev->kind, DMM_UNDEF);
}

TEST_F(ZevEdit, FileCommandsGoBackToTheCaller) {
  DMM_CHAIN *c = chain(0, "m");
  show(step(c, 7, 1, "a"));
  key(28, 21);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(zev_pb->bytes[HOI_KEY_TYPE], 28);
  EXPECT_EQ(zev_pb->bytes[HOI_KEY_VAL], 21);
}

TEST_F(ZevEdit, NamesReadBackThatDoNotFitTheirAreasAreNotTaken) {
  std::snprintf(zev_file, sizeof zev_file, "old");
  std::snprintf(zev_objname, sizeof zev_objname, "oldset");
  d_.buffers["dial"]["koz_filename"] = std::string(15, 'f');
  d_.buffers["dial"]["koz_dmname"] = std::string(33, 'n');
  DMM_CHAIN *c = chain(0, "m");
  show(step(c, 7, 1, "a"));
  EXPECT_EQ(run(), 101);
  EXPECT_STREQ(zev_file, "old");
  EXPECT_STREQ(zev_objname, "oldset");
  d_.buffers["dial"]["koz_filename"] = std::string(14, 'f');
  d_.buffers["dial"]["koz_dmname"] = std::string(32, 'n');
  start();
  EXPECT_EQ(run(), 101);
  EXPECT_EQ(std::string(zev_file), std::string(14, 'f'));
  EXPECT_EQ(std::string(zev_objname), std::string(32, 'n'));
}

}  // namespace zev_test

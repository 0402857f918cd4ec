// Line, step and model operations, and the step defaults they use.
#include "zev_fixture.h"

namespace zev_test {

class ZevOps : public ZevTest {
 protected:
  void SetUp() override {
    ZevTest::SetUp();
    start();
  }
  // Shows the graph and makes a line current.
  void show(DMM_STEP *current) {
    ASSERT_EQ(closeCode([] { dmm_96_display_chain(); }), -1);
    dmm_curr = zev::chainOf(current);
    dmm_curr->current = current;
  }
  void setCursor(const char *field) { koz_puts(zev_pb, HOI_CF_ID, HOI_CF_ID_SIZE, field); }
};

TEST_F(ZevOps, ANewLineTakesItsLevelFromTheLineAbove) {
  struct Case {
    int type, level, expect;
  };
  for (const Case &k : {Case{2, 2, 3}, Case{7, 3, 3}, Case{1, 3, 2}, Case{5, 10, 10}}) {
    DMM_CHAIN *c = chain(0, "m");
    DMM_STEP *above = step(c, 5, 1, "top");
    for (int l = 2; l <= k.level; ++l) above = step(c, l == k.level ? k.type : 5, l, "s");
    show(above);
    ASSERT_EQ(closeCode([] { dmm_21_new_line(1); }), -1);
    EXPECT_EQ(dmm_curr->current->level, k.expect) << k.type << " at " << k.level;
    EXPECT_EQ(dmm_curr->current->kind, DMM_UNDEF);
    TearDown();
    SetUp();
  }
}

TEST_F(ZevOps, TwoCutsLeaveTheSecondInTheClipboard) {
  DMM_CHAIN *c = chain(0, "m");
  step(c, 7, 1, "first");
  DMM_STEP *b = step(c, 7, 1, "second");
  step(c, 7, 1, "third");
  show(c->head.next);
  ASSERT_EQ(closeCode([] { dmm_22_delete_line(); }), -1);
  EXPECT_STREQ(dmm_clip[0]->name, "first");
  EXPECT_EQ(c->current, b);
  ASSERT_EQ(closeCode([] { dmm_22_delete_line(); }), -1);
  EXPECT_STREQ(dmm_clip[0]->name, "second");
  EXPECT_EQ(lines(c).size(), 2u);
  EXPECT_EQ(zev_modified, 1);
}

TEST_F(ZevOps, CuttingTheHeadOfTheOnlyChainLeavesAnEmptySet) {
  DMM_CHAIN *c = chain(0, "m");
  step(c, 7, 1, "a");
  zev::hdrPut("vn", 7);
  zev::hdrPut("u", 12);
  zev::hdrPut("fr", 4);
  zev_modified = 1;
  show(&c->head);
  key(8, 5);  // yes to "WRN03DELG"
  ASSERT_EQ(closeCode([] { dmm_22_delete_line(); }), -1);
  ASSERT_EQ(chains(), 1);
  EXPECT_EQ(dmm_first->kind, DMM_NOKIND);
  EXPECT_EQ(zev::text(dmm_hdr, "u"), "0");
  EXPECT_EQ(zev::text(dmm_hdr, "fr"), "1");
  EXPECT_EQ(zev::text(dmm_hdr, "vn"), "7");
  EXPECT_EQ(zev_modified, 0);
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "no");
}

TEST_F(ZevOps, MoveTreeLeftFromLevelOneDeletesTheRangesStepsButNotItsComments) {
  DMM_CHAIN *c = chain(0, "m");
  step(c, 7, 1, "keep");
  DMM_STEP *from = step(c, 5, 1, "seq");
  step(c, 7, 2, "child");
  comment(c, "a note");
  step(c, 7, 1, "next");
  show(from);
  key(8, 5);  // yes to "WRN04DELS"
  ASSERT_EQ(closeCode([] { dmm_27_mv_tree(9); }), -1);
  EXPECT_EQ(shown().back(), "Delete lines at the edge?");
  const auto l = lines(c);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_STREQ(l[1]->name, "keep");
  EXPECT_STREQ(l[2]->name, "child");
  EXPECT_EQ(l[2]->level, 1);
  EXPECT_EQ(l[3]->kind, DMM_COMMENT);
  EXPECT_EQ(c->current, l[2]);
}

TEST_F(ZevOps, PasteIntoANewLineTakesTheLevelOfTheCursorField) {
  struct Case {
    const char *field;
    int level;
  };
  for (const Case &k : {Case{"L10", 10}, Case{"L3", 3}, Case{"L11", 2}, Case{"L99", 2}, Case{"id", 2}}) {
    DMM_CHAIN *c = chain(0, "m");
    DMM_STEP *top = step(c, 5, 1, "seq");
    step(c, 7, 2, "data");
    show(top->next);
    ASSERT_EQ(closeCode([] { dmm_24_put_line(); }), -1);
    ASSERT_EQ(closeCode([] { dmm_21_new_line(1); }), -1);
    setCursor(k.field);
    ASSERT_EQ(closeCode([] { dmm_23_get_curr(); }), -1);
    EXPECT_EQ(c->current->level, k.level) << k.field;
    EXPECT_STREQ(c->current->name, "data");
    TearDown();
    SetUp();
  }
}

TEST_F(ZevOps, DefiningAStepRaisesTheReleaseToItsTypesMinimum) {
  struct Case {
    int letter;
    long fr;
  };
  for (const Case &k : {Case{'B', 8}, Case{'D', 4}}) {
    DMM_CHAIN *c = chain(0, "m");
    show(&c->head);
    zev::hdrPut("fr", 4);
    ASSERT_EQ(closeCode([] { dmm_21_new_line(1); }), -1);
    ASSERT_EQ(closeCode([&] { EXPECT_NE(dmm_9a_def_step(k.letter, 1), nullptr); }), -1);
    EXPECT_EQ(zev::hdrNumber("fr"), k.fr) << char(k.letter);
    TearDown();
    SetUp();
  }
}

TEST_F(ZevOps, StepsAreNumberedFromTheHeaderCounter) {
  DMM_CHAIN *c = chain(0, "m");
  show(&c->head);
  zev::hdrPut("u", 8);
  for (const char *want : {"9", "10"}) {
    ASSERT_EQ(closeCode([] { dmm_21_new_line(1); }), -1);
    ASSERT_EQ(closeCode([] { dmm_9a_def_step('D', 1); }), -1);
    EXPECT_EQ(zev::text(c->current->attr, "u"), want);
  }
  EXPECT_EQ(zev::text(dmm_hdr, "u"), "10");
}

TEST_F(ZevOps, LettersNotOfTheChainsKindDefineNothing) {
  struct Case {
    uint16_t kind;
    int letter;
    bool defines;
  };
  for (const Case &k : {Case{0, 'D', true}, Case{0, 'R', false}, Case{12, 'P', true}, Case{12, 'D', false},
                        Case{15, 'R', true}, Case{15, 'x', false}}) {
    DMM_CHAIN *c = chain(k.kind, "m");
    show(&c->head);
    ASSERT_EQ(closeCode([] { dmm_21_new_line(1); }), -1);
    DMM_STEP *r = nullptr;
    ASSERT_EQ(closeCode([&] { r = dmm_9a_def_step(k.letter, 1); }), -1);
    EXPECT_EQ(r != nullptr, k.defines) << k.kind << char(k.letter);
    EXPECT_EQ(c->current->kind == DMM_UNDEF, !k.defines);
    TearDown();
    SetUp();
  }
}

TEST_F(ZevOps, ATypedLetterDefinesTheLineAtTheLevelOfItsField) {
  struct Case {
    const char *field;
    bool defines;
  };
  for (const Case &k : {Case{"L2", true}, Case{"L11", false}, Case{"L0", false}, Case{"c", false}}) {
    DMM_CHAIN *c = chain(0, "m");
    step(c, 5, 1, "seq");
    show(c->head.next);
    ASSERT_EQ(closeCode([] { dmm_21_new_line(1); }), -1);
    setCursor(k.field);
    // The field's value as the runtime hands it over: "!FID" of list 0xD401.
    AWI_ITEM items[] = {{"!FID", 1, const_cast<char *>("D"), 0}, {nullptr, 0, nullptr, 0}};
    ASSERT_EQ(awi_putitems(&zev_pb, items), 0);
    ASSERT_EQ(closeCode([] { dmm_2c_new_symbol(); }), -1);
    EXPECT_EQ(c->current->kind != DMM_UNDEF, k.defines) << k.field;
    if (k.defines) {
      EXPECT_EQ(c->current->level, 2);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ZevOps, DefaultsAreTheFormsNonEmptyValuesAndEmptyForTypesWithoutForm) {
  std::vector<TLV_ADM *> built;
  for (int t : {15, 16, 23}) {
    ASSERT_EQ(dma_getde(t, &zev_pb), 0);
    ASSERT_NE(dma_default(t), nullptr);
    EXPECT_EQ(tlv_sstart(dma_default(t)), nullptr) << t;
    built.push_back(dma_default(t));
  }
  ASSERT_EQ(dma_getde(7, &zev_pb), 0);
  TLV_ADM *d = dma_default(7);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(zev::text(d, "dm"), "no");
  EXPECT_EQ(zev::text(d, "ks"), "yes");
  EXPECT_EQ(tlv_sitem(d, TLV_BYTES, "ob"), nullptr) << "empty values are left out";
  EXPECT_EQ(tlv_sitem(d, TLV_BYTES, "ui"), nullptr);
  // A new step of the type gets them as its "d"; the defaults are forgotten
  // at the next start.
  ASSERT_EQ(dma_defa(&zev_pb), 0);
  EXPECT_EQ(dma_default(7), nullptr);
  tlv_close(d);
  for (TLV_ADM *b : built) tlv_close(b);
  d_.customs.erase("TXTATT");
  EXPECT_EQ(dma_getde(8, &zev_pb), 20) << "a missing form is the runtime's answer";
}

}  // namespace zev_test

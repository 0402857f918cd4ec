// Attaching, detaching and deleting sections through the runtime host's
// operations 7 and 8.
#include "ssm_fixture.h"

#include "veq/dmi.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/skh_set.h"
#include "veq/slh.h"

namespace {

class SsmAttach : public SsmTest {};

TEST_F(SsmAttach, InsertingAfterASectionFollowedByATopSectionIsRefused) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1, 1), 0);  // 1: top
  ASSERT_EQ(attach(1, 1, 1, 2), 0);  // 2: top, behind it
  ASSERT_EQ(attach(1, 1, 1, 17), 0); // 3: body
  ASSERT_EQ(select(0x800, 1), 0);
  const std::vector<int> before = order();
  const uint16_t rows = page()->rows;
  EXPECT_EQ(attach(3, 1, 1, 17), 22);
  EXPECT_EQ(order(), before);
  EXPECT_EQ(page()->rows, rows);
  // Behind the second top section a new body section may follow.
  ASSERT_EQ(select(0x800, 2), 0);
  ASSERT_EQ(attach(3, 1, 1, 1), 0);
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 4, 3}));
  EXPECT_EQ(sect(4)->place, 17);
  // Insert before: ahead of the current section.
  ASSERT_EQ(select(0x800, 3), 0);
  ASSERT_EQ(attach(4, 1, 1, 17), 0);
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 4, 5, 3}));
}

TEST_F(SsmAttach, AListSectionNeedsAFormOfItsOwn) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);
  EXPECT_EQ(attach(1, 2, 1, 17, 1), 29);
  EXPECT_EQ(attach(1, 1, 1, 17, 7), 29);  // no form 7
  ASSERT_EQ(attach(1, 2, 1, 17, 0), 0);    // form 0 missing: the lowest free number
  EXPECT_EQ(hoi_pbu16(main_, HOI_FORM_NO), 2);
  EXPECT_EQ(attached()->pd->fd->form_no, 2);
  EXPECT_EQ(ssm_fdsrch(dd(), 0), nullptr);
}

TEST_F(SsmAttach, TopSectionsBeyondTheFixedRowsGoToTheBodyUntilRowsAreFreed) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 10, 2), 0);
  ASSERT_EQ(attach(1, 1, 10, 2), 0);
  EXPECT_EQ(page()->top_rows, 20);
  ASSERT_EQ(attach(1, 1, 6, 2), 0);  // 26 rows would be fixed
  EXPECT_EQ(sect(3)->place, 17);
  EXPECT_NE(page()->layout & SSM_PL_FULL, 0);
  ASSERT_EQ(attach(1, 1, 1, 2), 0);  // the page is full
  EXPECT_EQ(sect(4)->place, 17);
  EXPECT_EQ(page()->top_rows, 20);
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0x8000, 20), 0);  // display the page
  hoi_pbput16(main_, HOI_SEC_SEQ_NO, 1);
  ASSERT_EQ(call(0x4008, 0x800), 0);  // a top section goes
  EXPECT_EQ(page()->top_rows, 10);
  EXPECT_EQ(page()->layout & SSM_PL_FULL, 0);
  ASSERT_EQ(attach(1, 1, 2, 2), 0);
  EXPECT_EQ(attached()->place, 2);
  EXPECT_EQ(page()->top_rows, 12);
}

TEST_F(SsmAttach, DeletingTheAttachedSectionAttachesTheNextElseThePrevious) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);  // 1
  ASSERT_EQ(attach(1, 1, 1), 0);  // 2
  ASSERT_EQ(call(0x8002, 0x1000), 0);
  ASSERT_EQ(attach(1, 1, 1), 0);  // 3: second page
  ASSERT_EQ(attach(1, 1, 1, 17, -1), 0);  // 4: form 2
  ASSERT_EQ(select(0x800, 1), 0);
  const struct {
    int deleted, next;
  } steps[] = {{1, 2}, {2, 3}, {3, 4}};
  for (const auto &s : steps) {
    EXPECT_EQ(attached()->seq_no, s.deleted);
    ASSERT_EQ(call(0x4008, 0), 0);
    EXPECT_EQ(sect(s.deleted), nullptr);
    ASSERT_NE(attached(), nullptr);
    EXPECT_EQ(attached()->seq_no, s.next);
    EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_SEQ_NO), s.next);
  }
  ASSERT_EQ(attach(1, 1, 1, 17, 2), 0);  // 5 beside 4 in form 2
  ASSERT_EQ(call(0x4008, 0), 0);         // 5 goes: none behind it, so 4
  EXPECT_EQ(attached()->seq_no, 4);
  ASSERT_EQ(call(0x4008, 0), 0);  // the last: the form goes with it
  EXPECT_EQ(attached(), nullptr);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(main_, HOI_FORM_NO)), -1);
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);
  hoi_pbput16(main_, HOI_SEC_SEQ_NO, 9);
  EXPECT_EQ(call(0x4008, 0x800), 23);
}

TEST_F(SsmAttach, ATemporarySectionGoesWhenAnotherIsAttachedUnlessKept) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);      // 1
  ASSERT_EQ(attach(1, 1, 2, 18), 0);  // 2: temporary
  EXPECT_EQ(page()->rows, 3);
  ASSERT_EQ(select(0x800, 1), 0);
  EXPECT_EQ(sect(2), nullptr);
  EXPECT_EQ(page()->rows, 1);
  ASSERT_EQ(attach(1, 1, 2, 18), 0);  // 3: temporary, kept
  attached()->sd_flags |= SSM_SDF_KEEP;
  ASSERT_EQ(select(0x800, 1), 0);
  EXPECT_NE(sect(3), nullptr);
  EXPECT_EQ(order(), (std::vector<int>{1, 3}));
}

TEST_F(SsmAttach, EveryAttachPublishesTheSectionInCurrAndTheBlock) {
  openDialogue();
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(attach(1, 1, i, 17, 1, 0, 0, 0, "amount due"), 0);
    EXPECT_EQ(currText("!seqno"), "+" + std::to_string(65536 + i));
    EXPECT_EQ(currText("!section"), "amount");
    EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_SEQ_NO), i);
    EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_LEN), i);
    EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_WIDTH), 78);  // the plain-row default
    EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_TYPE), 1);
  }
  ASSERT_EQ(select(0x800, 2), 0);
  EXPECT_EQ(currText("!seqno"), "+65538");
  // The attached section's input buffer is "sectattr"; a detached one's is not.
  TLV_ADM *infb = ssm_infb(attached(), 1);
  ASSERT_EQ(select(0x800, 1), 0);
  ASSERT_EQ(select(0x800, 2), 0);
  EXPECT_EQ(tlv_gbid("sectattr", 0, 0), infb);
  ASSERT_EQ(select(0x800, 1), 0);
  EXPECT_NE(tlv_gbid("sectattr", 0, 0), infb);
}

TEST_F(SsmAttach, SelectorsPickSectionsWithinThePageOrTheForm) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);  // 1
  ASSERT_EQ(attach(1, 1, 2), 0);  // 2
  ASSERT_EQ(attach(1, 1, 1), 0);  // 3
  ASSERT_EQ(call(0x8002, 0x1000), 0);
  ASSERT_EQ(attach(1, 1, 1), 0);  // 4: second page
  ASSERT_EQ(attach(1, 1, 1), 0);  // 5
  struct Case {
    int from;
    uint32_t sub;
    int row;
    int rc, want;
  };
  const Case cases[] = {
      {2, 0x800, 0, 0, 3},  // by sequence number (3)
      {2, 0x1801, 0, 0, 1}, {2, 0x1802, 0, 0, 3}, {2, 0x1803, 0, 0, 1}, {2, 0x1804, 0, 0, 3},
      {1, 0x1801, 0, 24, 1}, {3, 0x1802, 0, 24, 3},
      {2, 0x805, 3, 0, 2},  {2, 0x805, 9, 24, 2},  // the section at page row 2 (1-based 3)
      {3, 0x2802, 0, 0, 4}, {4, 0x2801, 0, 0, 3}, {5, 0x2802, 0, 24, 5},
      {4, 0x2803, 0, 0, 1}, {2, 0x2804, 0, 0, 5},
      {2, 0x1806, 0, 99, 2}, {2, 0x2806, 0, 99, 2}, {2, 0x801, 0, 99, 2},
      {2, 0x2805, 0, 24, 2},  // selector 0x805 acts within the page
  };
  for (const Case &c : cases) {
    ASSERT_EQ(select(0x800, c.from), 0);
    hoi_pbput16(main_, HOI_CUR_ROW, static_cast<uint16_t>(c.row));
    hoi_pbput16(main_, HOI_CUR_COL, 5);
    const int seq = c.sub == 0x800 ? 3 : 0;
    EXPECT_EQ(select(c.sub, seq), c.rc) << std::hex << c.sub << " from " << c.from;
    EXPECT_EQ(attached()->seq_no, c.want) << std::hex << c.sub << " from " << c.from;
    if (c.sub == 0x805 && c.rc == 0) {
      EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_ROW), 2);  // 1-based inside section 2
      EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_COL), 5);
    }
  }
  EXPECT_EQ(select(0x800, 77), 23);
  EXPECT_EQ(attached()->seq_no, 2);
}

TEST_F(SsmAttach, SelectOnlyMakesThePageCurrentAndLeavesNothingAttached) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);  // 1
  EXPECT_EQ(select(0x10000800, 1), 90) << "a plain dialogue";
  EXPECT_EQ(attached()->seq_no, 1);

  dd()->mode = HOI_DD_MODEL;
  ASSERT_EQ(attach(1, 1, 2), 0);  // 2
  ASSERT_EQ(call(0x8002, 0x1000), 0);
  ASSERT_EQ(attach(1, 1, 1), 0);  // 3: second page
  SSM_PD *first = sect(1)->pd, *second = sect(3)->pd;
  ASSERT_NE(first, second);
  ssmtest::g_calls.clear();
  EXPECT_EQ(select(0x10008800, 1), 0);
  EXPECT_EQ(form()->cur_page, first);
  EXPECT_EQ(first->attached, nullptr);
  EXPECT_EQ(first->cur_sect, nullptr);
  EXPECT_EQ(sect(1)->attached, 0);
  EXPECT_EQ(hoi_pbu32(main_, HOI_SUB_FUN) & 0x8000u, 0u) << "nothing is displayed";
  EXPECT_EQ(form()->lwin, nullptr);
  for (const std::string &c : ssmtest::g_calls) EXPECT_EQ(c.rfind("oldsec", 0), std::string::npos) << c;
}

TEST_F(SsmAttach, AnotherRulerBecomesCurrentAndPaintsWhereTheOldOneWasShown) {
  openDialogue(true);
  slh_switch(SLH_ON, 10);  // after the open, which switches every indicator off
  ASSERT_EQ(attach(1, 4, 1, 17, 1, 0, 20), 0);       // 1: ruler
  ASSERT_EQ(attach(1, 1, 2, 17, 1, 0x8000, 20), 0);  // 2, displayed
  SSM_PD *pd = page();
  ASSERT_EQ(pd->cur_ruler, sect(1));
  ASSERT_EQ(sect(1)->state, SSM_SHOWN);
  // A second ruler of the page that is not current.
  SSM_SD *other = ssm_sdallc();
  ASSERT_NE(other, nullptr);
  other->type = SSM_RULER;
  other->rows = 1;
  other->cols = 20;
  other->seq_no = 9;
  other->pd = pd;
  com_link(pd->rulers.prev, &other->link);  // behind the page's ruler
  SKH_BAR *keys = nullptr;  // the ruler's soft keys (no set behind them)
  ASSERT_EQ(skh_qinsSet(1, "RULERKEYS", "", {}, &keys), 0);
  ssm_cur->skq[SSM_RULER] = keys;
  ssmtest::g_calls.clear();
  ssm_ard(other);
  EXPECT_EQ(pd->cur_ruler, other);
  EXPECT_EQ(ssmtest::g_calls, (std::vector<std::string>{"deatt 1", "oldsec 9", "displ 9 0 1", "deatt 9"}));
  EXPECT_EQ(other->state, SSM_SHOWN);
  EXPECT_EQ(sect(1)->state, SSM_NOTSHOWN);
  EXPECT_EQ(ssm_cur->skq[SSM_RULER], nullptr) << "the ruler's soft keys are dropped";
  // Already current: painted again only when not on show.
  ssmtest::g_calls.clear();
  ssm_ard(other);
  EXPECT_TRUE(ssmtest::g_calls.empty());
  other->state = SSM_NOTSHOWN;
  ssm_ard(other);
  EXPECT_EQ(ssmtest::g_calls, (std::vector<std::string>{"displ 9 0 1"}));
  // With the ruler indicator off a ruler made current stays hidden.
  slh_switch(SLH_OFF, 10);
  ssmtest::g_calls.clear();
  ssm_ard(sect(1));
  EXPECT_EQ(sect(1)->visible, 0);
  EXPECT_EQ(ssmtest::g_calls, (std::vector<std::string>{"deatt 9", "oldsec 1", "deatt 1"}));
  com_unlink(&other->link);
  ssm_sdfree(other);
}

TEST_F(SsmAttach, BadSizesAndNamesFromTheBlockAreRefusedOrCut) {
  openDialogue();
  EXPECT_EQ(attach(1, 1, 0xFFFF), 90);
  EXPECT_EQ(attach(1, 1, 1, 17, 1, 0, 0xFFFF), 90);
  ASSERT_EQ(attach(1, 1, 0), 0);  // 0 rows: the table's default
  EXPECT_EQ(attached()->rows, 1);
  std::string longName(40, 'n');
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0, 0, 0, longName.c_str()), 0);
  EXPECT_EQ(std::string(attached()->name), std::string(32, 'n'));
}

TEST_F(SsmAttach, AFailingEditorLeavesNothingAndAttachesThePreviousSectionAgain) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);
  ssmtest::g_cfg[0].newsec = 27;
  ssmtest::g_calls.clear();
  EXPECT_EQ(attach(1, 0, 1, 17, -1), 27);
  EXPECT_EQ(ssm_fdsrch(dd(), 2), nullptr);  // the new form went with it
  ASSERT_NE(attached(), nullptr);
  EXPECT_EQ(attached()->seq_no, 1);
  EXPECT_EQ(ssmtest::g_calls, (std::vector<std::string>{"deatt 1", "newsec 0", "oldsec 1"}));
}

TEST_F(SsmAttach, ReplacingKeepsTheSectionsPlaceAndRepaintsItAtItsNewSize) {
  openDialogue();
  hoi_pbput16(main_, HOI_SEC_LEN, 16);  // a window of 12 lines
  hoi_pbput16(main_, HOI_SEC_WIDTH, 24);
  ASSERT_EQ(call(0x8002, 0x2000), 0);
  ASSERT_EQ(attach(1, 1, 2, 17, 1, 0, 20), 0);
  ASSERT_EQ(attach(1, 1, 3, 17, 1, 0, 20), 0);
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0x8000, 20), 0);
  ASSERT_EQ(select(0x800, 2), 0);
  ssmtest::g_calls.clear();
  ASSERT_EQ(attach(2, 1, 5, 17, 1, 0, 20), 0);
  EXPECT_EQ(attached(), sect(2));
  EXPECT_EQ(sect(2)->rows, 5);
  EXPECT_EQ(sect(3)->row, 7);
  EXPECT_EQ(page()->rows, 8);
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ssmtest::g_calls, (std::vector<std::string>{"delete 2", "newsec 2", "displ 2 0 5"}));
  VTH_LS *ls = form()->lwin;
  for (int r = 0; r < 5; ++r) EXPECT_EQ(line(ls, 2 + r), "2." + std::to_string(r)) << r;
  EXPECT_EQ(line(ls, 7), "3.0");
}

std::vector<std::pair<int, int>> g_told;  // (section, predecessor) told to the interpreter

TEST_F(SsmAttach, TheInterpretersHookRemovesASectionByName) {
  openDialogue(true);
  ASSERT_EQ(attach(1, 1, 1), 0);
  ASSERT_EQ(attach(1, 1, 1), 0);
  ASSERT_EQ(attach(1, 1, 1), 0);
  tlv_witem(ssm_infb(sect(3), 1), TLV_BYTES, "se", 0, "note");
  EXPECT_EQ(ssm_dlname("note"), 0);  // the interpreter's own hook
  EXPECT_EQ(sect(3), nullptr);
  tlv_witem(ssm_infb(sect(2), 1), TLV_BYTES, "se", 0, "memo");
  g_told.clear();
  dmi_setdelete([](HOI_DD *, SSM_SD *sd, SSM_SD *prev) {
    g_told.emplace_back(sd->seq_no, prev != nullptr ? prev->seq_no : 0);
    return 0;
  });
  EXPECT_EQ(ssm_dlname("nothing"), 23);
  EXPECT_EQ(ssm_dlname("memo"), 0);
  EXPECT_EQ(sect(2), nullptr);
  EXPECT_EQ(g_told, (std::vector<std::pair<int, int>>{{2, 1}}));
  dmi_setdelete(nullptr);
}

}  // namespace

// Forms, pages and sections of a dialogue: form numbers, lookups by number,
// sequence number and name, navigation, the interpreter forwarder and the
// empty type of the section-editor table.
#include "ssm_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "../../skh/tests/skh_setfile.h"
#include "veq/bind_fih.h"

#include "veq/dmi.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/vth_key.h"

namespace {

class SsmFunc : public SsmTest {};

TEST_F(SsmFunc, ANewFormTakesTheFirstGapAfterTheFormsInUseAndFormZeroDoesNotCount) {
  openDialogue();
  ASSERT_EQ(call(0x8002, 0x2000), 0);
  EXPECT_EQ(hoi_pbu16(main_, HOI_FORM_NO), 1);  // none yet: 1
  for (int n : {2, 3, 4}) {
    ASSERT_EQ(call(0x8002, 0x2000), 0);
    EXPECT_EQ(hoi_pbu16(main_, HOI_FORM_NO), n);
  }
  hoi_pbput16(main_, HOI_FORM_NO, 3);
  ASSERT_EQ(call(0x8003, 0x2000), 0);
  EXPECT_EQ(ssm_fdsrch(dd(), 3), nullptr);
  ASSERT_EQ(call(0x8002, 0x2000), 0);  // forms 1, 2 and 4: 3
  EXPECT_EQ(hoi_pbu16(main_, HOI_FORM_NO), 3);
  ASSERT_EQ(attach(1, 1, 1, 17, 0), 0);  // the root form 0
  ASSERT_NE(ssm_fdsrch(dd(), 0), nullptr);
  ASSERT_EQ(call(0x8002, 0x2000), 0);
  EXPECT_EQ(hoi_pbu16(main_, HOI_FORM_NO), 5);
  hoi_pbput16(main_, HOI_FORM_NO, 9);
  EXPECT_EQ(call(0x8003, 0x2000), 97);  // no such form
}

TEST_F(SsmFunc, FormSearchStopsAtTheFirstLargerNumber) {
  openDialogue();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(call(0x8002, 0x2000), 0);
  hoi_pbput16(main_, HOI_FORM_NO, 3);
  ASSERT_EQ(call(0x8003, 0x2000), 0);
  // A form 3 linked out of order behind form 4 is never reached.
  SSM_FD *stray = ssm_fdallc();
  ASSERT_NE(stray, nullptr);
  stray->form_no = 3;
  stray->dlg = dd();
  com_link(dd()->sections.prev, &stray->link);
  EXPECT_EQ(ssm_fdsrch(dd(), 3), nullptr);
  EXPECT_NE(ssm_fdsrch(dd(), 4), nullptr);
  com_unlink(&stray->link);
  ssm_fdfree(stray);
}

TEST_F(SsmFunc, SequenceNumbersWrapToOneAndThenSkipNumbersInUse) {
  openDialogue();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(attach(1, 1, 1), 0);
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));
  hoi_pbput16(main_, HOI_SEC_SEQ_NO, 1);
  ASSERT_EQ(call(0x4008, 0x800), 0);  // section 1 goes
  dd()->lastSeq = 32766;              // as after 32,766 sections
  ASSERT_EQ(attach(1, 1, 1), 0);
  EXPECT_EQ(attached()->seq_no, 1);
  ASSERT_EQ(attach(1, 1, 1), 0);
  EXPECT_EQ(attached()->seq_no, 4);  // 2 and 3 are in use
  EXPECT_EQ(dd()->seqWrap, 1);
}

TEST_F(SsmFunc, NamesFindSectionsByTheirInputBufferNameThenByNumberOrReference) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);
  SSM_SD *own = attached();
  HOI_DD *one = dd();
  KOZ_PB *second = nullptr;
  ASSERT_EQ(hoi_pball(&second, 0), 0);
  ASSERT_EQ(hoi_func(2, 0x1, &second), 0);
  HOI_DD *other = hoi_ddget(2, nullptr);
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 5; ++i) {
    hoi_pbput16(second, HOI_FORM_NO, static_cast<uint16_t>(i == 0 ? -1 : 1));
    hoi_pbput16(second, HOI_SEC_LEN, 1);
    ASSERT_EQ(hoi_func(0x4007, 0x101, &second), 0);
  }
  SSM_SD *fifth = ssm_sdsrch(other, 5);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(ssm_sdname(one, "+131077", -1), fifth);
  EXPECT_EQ(ssm_sdname(one, "+131077", 0x100), fifth);  // of type 1
  EXPECT_EQ(ssm_sdname(one, "+131077", 0x200), nullptr);
  // A section whose field-input buffer names it so wins.
  TLV_ADM *infb = ssm_infb(own, 1);
  ASSERT_NE(infb, nullptr);
  ASSERT_NE(tlv_witem(infb, TLV_BYTES, "se", 0, "+131077"), nullptr);
  EXPECT_EQ(ssm_sdname(one, "+131077", -1), own);
  tlv_witem(infb, TLV_BYTES, "se", 0, "total");
  EXPECT_EQ(ssm_sdname(one, "total", -1), own);
  // The chain link leads to further dialogues.
  TLV_ADM *fifthInfb = ssm_infb(fifth, 1);
  tlv_witem(fifthInfb, TLV_BYTES, "se", 0, "remote");
  EXPECT_EQ(ssm_sdname(one, "remote", -1), nullptr);
  one->chain = other;
  EXPECT_EQ(ssm_sdname(one, "remote", -1), fifth);
  one->chain = nullptr;
  EXPECT_EQ(ssm_sdname(one, "#2.remote", -1), fifth);
  for (const char *bad : {"+", "+abc", "+0", "+131072", "+65541x", "+99999999999", "+4294967301", "#9.remote",
                          "#2.", "#x.remote", "", "abcdefghijklmnopqrstuvwxyz0123456"})
    EXPECT_EQ(ssm_sdname(one, bad, -1), nullptr) << bad;
  hoi_pbput16(second, HOI_DIAL_NO, 2);
  hoi_func(3, 0x4000, &second);
  hoi_pbfree(&second);
}

TEST_F(SsmFunc, ClosingTheDialogueGivesBackItsWindowSize) {
  hoi_pbput16(main_, HOI_SEC_LEN, 20);
  hoi_pbput16(main_, HOI_SEC_WIDTH, 60);
  ASSERT_EQ(call(2, 0x80), 0);
  ASSERT_EQ(attach(1, 1, 3, 17, 1, 0, 40), 0);
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_LEN), 3);
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_WIDTH), 40);
  ssm_close(dd());
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_LEN), 20);
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_WIDTH), 60);
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);
}

TEST_F(SsmFunc, APlainDialogueReachesTheInterpreterOnlyWithInternalOperations) {
  openDialogue();
  EXPECT_EQ(call(0x400A, 0), 97);
  hoi_pbput16(main_, HOI_MAIN_FUN, 0x8000);
  EXPECT_EQ(ssm_dmi(dd()), 0);  // init passes (the interpreter's record is there)
  hoi_pbput16(main_, HOI_MAIN_FUN, 0x8003);
  EXPECT_EQ(ssm_dmi(dd()), 97);  // close passes: no interpreter state to close
  dd()->mode = HOI_DD_MODEL;
  hoi_pbput16(main_, HOI_MAIN_FUN, 0x400A);
  EXPECT_EQ(ssm_dmi(dd()), 26);  // a model execute without interpreter state
  hoi_pbput16(main_, HOI_MAIN_FUN, 0x4009);
  EXPECT_EQ(ssm_dmi(dd()), 99);  // an empty slot
  EXPECT_EQ(ssm_stnd(dd()), 0);
  dd()->mode = HOI_DD_CALLER;
  EXPECT_EQ(ssm_stnd(dd()), 90);
}

TEST_F(SsmFunc, NextAndPreviousReachAcrossPagesAndForms) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);  // 1: form 1, first page
  ASSERT_EQ(attach(1, 1, 1), 0);  // 2
  ASSERT_EQ(call(0x8002, 0x1000), 0);
  ASSERT_EQ(attach(1, 1, 1), 0);  // 3: second page
  ASSERT_EQ(attach(1, 1, 1, 17, -1), 0);  // 4: form 2
  EXPECT_EQ(sect(4)->pd->fd->form_no, 2);
  EXPECT_NE(sect(3)->pd, sect(2)->pd);
  struct Case {
    bool next;
    int from, reach, want;
  };
  const Case cases[] = {
      {true, 1, 1, 2}, {true, 2, 1, 0}, {true, 2, 2, 3}, {true, 2, 3, 3}, {true, 3, 2, 0}, {true, 3, 3, 4},
      {true, 4, 3, 0}, {false, 2, 1, 1}, {false, 3, 1, 0}, {false, 3, 2, 2}, {false, 4, 2, 0}, {false, 4, 3, 3},
      {false, 1, 3, 0},
  };
  for (const Case &c : cases) {
    SSM_SD *got = c.next ? ssm_nxtsec(c.reach, nullptr, nullptr, sect(c.from))
                         : ssm_presec(c.reach, nullptr, nullptr, sect(c.from));
    EXPECT_EQ(got != nullptr ? got->seq_no : 0, c.want) << (c.next ? "next" : "prev") << c.from << " " << c.reach;
  }
}

TEST_F(SsmFunc, TheEmptyTypeHasNoEditorAndTypesBeyondTheTableAreRefused) {
  openDialogue();
  EXPECT_EQ(attach(1, 6, 1), 99);  // newsec of the empty type
  EXPECT_EQ(attach(1, 7, 1), 99);
  EXPECT_EQ(ssm_uded(6, nullptr, nullptr), 99);
  EXPECT_EQ(ssm_ue1_3(6, nullptr, nullptr), 99);
  EXPECT_EQ(ssm_uded(7, nullptr, nullptr), 99);
  for (int bad : {0, 5, 0xFF}) EXPECT_EQ(attach(bad, 1, 1), 90) << bad;
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);
}

TEST_F(SsmFunc, SoftKeyQueuesBelongToTheSectionType) {
  // The sets the section type names, in the object directory "lib".
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path base = std::filesystem::path(run != nullptr ? run : "/tmp") /
                                     ("ssmsk-" + std::to_string(getpid()));
  const skhtest::Bytes level = skhtest::key(0, "Go", "k", "8/5");
  for (const char *name : {"KEYS", "OTHER", "ACTIONS"})
    skhtest::writeSet(base, "lib", name, skhtest::levels({level, level, level}));
  setenv("VEQ_PATH", base.c_str(), 1);
  setenv("VEQ_SYSPATH", base.c_str(), 1);
  fih_Close();
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Open(&st), 0);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
      unsetenv("VEQ_PATH");
      unsetenv("VEQ_SYSPATH");
    }
  } cleanup{base};
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);
  SSM_SD *sd = attached();
  auto *&queue = reinterpret_cast<SKH_BAR *&>(ssm_cur->skq[1]);
  const int before = skh_qcount();
  EXPECT_EQ(ssm_eskh(sd, 3, "KEYS", "lib", nullptr), 0);
  ASSERT_NE(queue, nullptr);
  SKH_BAR *made = queue;
  EXPECT_EQ(ssm_eskh(sd, 3, "OTHER", "lib", nullptr), 0);
  EXPECT_EQ(queue, made) << "a name replaces the queue's entry";
  EXPECT_STREQ(skh_qsetn(queue), "OTHER");
  EXPECT_EQ(ssm_eskh(sd, 2, nullptr, "lib", "ACTIONS"), 0);
  ASSERT_NE(queue, nullptr);
  EXPECT_STREQ(skh_qsetn(queue), "ACTIONS") << "an action list builds the queue anew";
  EXPECT_EQ(skh_qcount(), before + 1);
  EXPECT_EQ(ssm_eskh(sd, 0, nullptr, nullptr, ""), 0);
  EXPECT_EQ(queue, nullptr);
  EXPECT_EQ(skh_qcount(), before);
  // Detaching keeps the queue for a section of the same type only.
  ssm_eskh(sd, 3, "KEYS", "lib", nullptr);
  ASSERT_EQ(attach(1, 1, 1), 0);
  EXPECT_NE(queue, nullptr);
  ASSERT_EQ(attach(1, 3, 1), 0);
  EXPECT_EQ(queue, nullptr);
}

TEST_F(SsmFunc, FunctionKeyTextsAreExecutedOncePerSectionType) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1), 0);  // 1
  ASSERT_EQ(attach(1, 3, 1), 0);  // 2
  TLV_ADM *text = tlv_openUsr("fkeys", 0, 256);
  ASSERT_NE(text, nullptr);
  const uint8_t keys[] = {15, 8};
  tlv_wnid(text, 0xC408, sizeof keys, keys);
  auto executed = [] {
    uint8_t got[8] = {};
    TLV_ADM *ufkt = vth_ufktTable();
    const bool has = ufkt != nullptr && tlv_rnid(ufkt, 0xC408, sizeof got, got) == 2;
    if (ufkt != nullptr) vth_ufkt(0, 0xC408, 0, nullptr);  // taken away again
    return has;
  };
  ssm_xfkt(nullptr, nullptr, 0, 0);
  EXPECT_EQ(ssm_xfkt(sect(1), text, 0, 0), 0);
  EXPECT_TRUE(executed());
  EXPECT_EQ(ssm_xfkt(sect(1), text, 0, 0), 0);
  EXPECT_FALSE(executed()) << "the same type's texts are on show";
  EXPECT_EQ(ssm_xfkt(sect(2), text, 0, 0), 0);
  EXPECT_TRUE(executed());
  ssm_xfkt(nullptr, nullptr, 0, 0);  // forgotten
  EXPECT_EQ(ssm_xfkt(sect(2), text, 0, 0), 0);
  EXPECT_TRUE(executed());
  EXPECT_EQ(ssm_refkt(), 3);
  EXPECT_EQ(ssm_xfkt(sect(2), text, 0, 0), 0);
  EXPECT_TRUE(executed()) << "ssm_refkt forgot the type";
  tlv_close(text);
}

TEST_F(SsmFunc, ReceiveAndSendReachTheAttachedSectionsEditor) {
  openDialogue();
  EXPECT_EQ(call(4, 0), 22);  // no section yet
  ASSERT_EQ(attach(1, 1, 2, 17, 1, 0, 30), 0);
  ssmtest::g_calls.clear();
  EXPECT_EQ(ssm_receiv(dd()), 0);
  EXPECT_EQ(ssm_send(dd()), 0);
  ASSERT_EQ(ssmtest::g_calls.size(), 2u);
  EXPECT_EQ(ssmtest::g_calls[0], "receiv 1");
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_LEN), 2);
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_WIDTH), 30);
}

}  // namespace

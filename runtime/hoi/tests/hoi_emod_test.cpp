// Event dialogue models: starting an event dialogue from a soft key or with
// a given model, the interrupted state in "veqint", failures that leave the
// interrupted dialogue current, and the answer that hoi_kmod carries back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddBuf.h"
#include "veq/hoi_emod.h"
#include "veq/hoi_func.h"
#include "veq/tlv_levl.h"
#include "veq/vth_evme.h"

namespace {

// Model attach (operation 7) stands in for the model loader.
struct Attach {
  int rc = 0;
  int calls = 0;
  std::string sec, dir;
} g_attach;

int fakeAttach(HOI_DD *dd) {
  ++g_attach.calls;
  g_attach.sec = reinterpret_cast<const char *>(dd->pb->bytes + HOI_SEC);
  g_attach.dir = dd->dirPath != nullptr ? dd->dirPath : "";
  return g_attach.rc;
}

TLV_ADM *listed(HOI_DD *dd, const char *name) {
  for (int i = 0; dd != nullptr && i < hoi_ddBuf_size(dd->bufList, 3); ++i) {
    TLV_ADM *h = hoi_ddBuf_at(dd->bufList, 3, i);
    if (h->name != nullptr && std::strcmp(h->name, name) == 0) return h;
  }
  return nullptr;
}

std::string text(TLV_ADM *h, const char *name) {
  TLV_ITEMREF *r = h != nullptr ? tlv_hsitem(h, TLV_BYTES, name, 0) : nullptr;
  return r != nullptr ? reinterpret_cast<const char *>(r->value) : "(none)";
}

class HoiEmod : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    root_ = hoi_cddr();
    curr_ = tlv_openUsr("curr", 0, 1024);
    dial_ = tlv_openUsr("dial", 0, 512);
    ASSERT_TRUE(curr_ && dial_);
    root_->globalCurr = root_->curr = curr_;
    root_->dial = dial_;  // the dialogue buffer handler may give the dialogue its own
    g_attach = Attach{};
    hoi_fsetop(7, fakeAttach);
    KOZ_PB *pb = main_;
    ASSERT_EQ(hoi_func(0, 0, &pb), 0);
    ASSERT_EQ(hoi_func(2, 0x80, &pb), 0);
    first_ = root_->cur;
  }
  void TearDown() override {
    hoi_fsetop(7, nullptr);
    KOZ_PB *pb = main_;
    hoi_func(1, 0, &pb);
    root_->globalCurr = root_->curr = root_->dial = nullptr;
    tlv_close(curr_);
    tlv_close(dial_);
    hoi_sethod(0);
    hoi_ddend();
    hoi_pbfree(&main_);
    comCloseDll();
  }
  // The interrupted block: its result and section type.
  void interrupted(int rc, int secType, int keyVal = 0, int32_t extRc = 0) {
    hoi_pbput16(main_, HOI_RC, static_cast<uint16_t>(rc));
    hoi_pbput16(main_, HOI_SEC_TYPE, static_cast<uint16_t>(secType));
    hoi_pbput32(main_, HOI_EXT_RC, static_cast<uint32_t>(extRc));
    main_->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(keyVal);
  }
  KOZ_PB *main_ = nullptr;
  HOI_ROOT *root_ = nullptr;
  HOI_DD *first_ = nullptr;
  TLV_ADM *curr_ = nullptr, *dial_ = nullptr;
};

TEST_F(HoiEmod, SoftKeyStartTakesItsDirectoryAndModelItems) {
  ASSERT_NE(tlv_witem(curr_, TLV_TEXT, "FIL5", 0, "APPL"), nullptr);
  ASSERT_NE(tlv_witem(curr_, TLV_TEXT, "MOD5", 0, "EVMOD"), nullptr);
  ASSERT_NE(tlv_witem(curr_, TLV_TEXT, "!steptype", 0, "data"), nullptr);
  interrupted(3, 1, 5);
  ASSERT_EQ(hoi_imod(main_, nullptr, nullptr, "caller", nullptr), 0);

  HOI_DD *ev = root_->cur;
  ASSERT_NE(ev, first_);
  EXPECT_EQ(ev->base, first_);
  EXPECT_EQ(ev->stack, first_);
  EXPECT_EQ(first_->stack, ev);
  EXPECT_EQ(ev->mode, HOI_DD_MODEL);
  EXPECT_STREQ(ev->refName, "caller");
  EXPECT_EQ(g_attach.sec, "EVMOD");
  EXPECT_EQ(g_attach.dir, "APPL.koz");
  EXPECT_EQ(hoi_pbu16(ev->pb, HOI_MAIN_FUN), 0x400A);
  EXPECT_EQ(hoi_pbu32(ev->pb, HOI_SUB_FUN), 0u);
  EXPECT_EQ(vth_dial_GetMainDialNo(), 1);
  EXPECT_EQ(vth_dial_GetDialNo(), ev->dialNo);

  TLV_ADM *vi = listed(ev, "veqint");
  ASSERT_NE(vi, nullptr);
  EXPECT_EQ(text(vi, "rc"), "+3");
  EXPECT_EQ(text(vi, "ec"), "+1");  // started from a soft key
  EXPECT_EQ(text(vi, "key_val"), "+5");
  EXPECT_EQ(text(vi, "sec_type"), "P");
  EXPECT_EQ(text(vi, "dial_no"), "+1");
  EXPECT_EQ(text(vi, "form_no"), "-1");
  EXPECT_EQ(text(vi, "steptype"), "data");
  for (const char *name : {"retstep", "retsect", "retdial", "retcurr"}) EXPECT_NE(listed(ev, name), nullptr) << name;
  ASSERT_NE(ev->curr, nullptr);
  EXPECT_EQ(text(ev->curr, "!dial_type"), "event");
  EXPECT_EQ(text(ev->curr, "!dial_ref"), "caller");
  EXPECT_EQ(text(ev->curr, "!dial_no"), "+" + std::to_string(ev->dialNo));

  EXPECT_EQ(hoi_kmod(ev->pb), main_);
  EXPECT_EQ(root_->cur, first_);
  EXPECT_EQ(first_->stack, nullptr);
  EXPECT_EQ(root_->openCount, 1);
}

TEST_F(HoiEmod, WithoutAModelItemTheStartFailsAndTheInterruptedDialogueStaysCurrent) {
  ASSERT_NE(tlv_witem(curr_, TLV_TEXT, "FIL5", 0, "APPL"), nullptr);
  ASSERT_NE(tlv_witem(root_->dial, TLV_TEXT, "MOD6", 0, "OTHER"), nullptr);
  interrupted(3, 0, 5);
  EXPECT_EQ(hoi_imod(main_, nullptr, nullptr, nullptr, nullptr), 95);
  EXPECT_EQ(g_attach.calls, 0);
  EXPECT_EQ(root_->cur, first_);
  EXPECT_EQ(first_->stack, nullptr);
  EXPECT_EQ(root_->openCount, 1);

  // A failing attach is handed back the same way.
  g_attach.rc = 20;
  EXPECT_EQ(hoi_imod(main_, "APPL", "EVENT", nullptr, nullptr), 20);
  EXPECT_EQ(root_->cur, first_);
  EXPECT_EQ(root_->openCount, 1);
  // The model item may also stand in the dialogue buffer.
  g_attach.rc = 0;
  interrupted(3, 0, 6);
  ASSERT_EQ(hoi_imod(main_, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(g_attach.sec, "OTHER");
  hoi_kmod(root_->cur->pb);
}

TEST_F(HoiEmod, GivenDirectoriesGetKozAppendedOnce) {
  const struct {
    const char *dir, *expected;
  } cases[] = {{"APPL", "APPL.koz"}, {"APPL.koz", "APPL.koz"}, {"A.koz.B", "A.koz.B.koz"},
               {"X.KOZ", "X.KOZ.koz"}, {"a/b", "a\\b.koz"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dir);
    ASSERT_EQ(hoi_imod(main_, c.dir, "M", nullptr, nullptr), 0);
    EXPECT_EQ(g_attach.dir, c.expected);
    EXPECT_EQ(g_attach.sec, "M");
    hoi_kmod(root_->cur->pb);
  }
}

TEST_F(HoiEmod, VeqintShowsTheInterruptedState) {
  // The base's data section input.
  TLV_ADM *area = hoi_fpbd(main_)->level;
  TLV_ADM *lv = tlv_loa(area, 0xD401, nullptr, nullptr);
  ASSERT_NE(lv, nullptr);
  tlv_witem(lv, TLV_TEXT, "!FID", 0, "1200");
  tlv_witem(lv, TLV_TEXT, "!ORM", 0, "amount");
  tlv_witem(lv, TLV_TEXT, "!PRE", 0, "AMT");
  tlv_lcl(lv);
  const struct {
    int rc, secType;
    int32_t extRc;
    const char *ec, *secName;
  } cases[] = {
      {0, 0, 0, "+1", "D"},  // a data section's rc 0 counts as 1
      {3, 0, 0, "+3", "D"},
      {0, 1, 0, "+0", "P"},
      {4, 9, 5, "+1", "+9"},  // a signal
      {4, 3, 2, "+4", "T"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rc * 100 + c.secType);
    interrupted(c.rc, c.secType, 0, c.extRc);
    ASSERT_EQ(hoi_imod(main_, "APPL", "EVENT", nullptr, nullptr), 0);
    TLV_ADM *vi = listed(root_->cur, "veqint");
    EXPECT_EQ(text(vi, "ec"), c.ec);
    EXPECT_EQ(text(vi, "sec_type"), c.secName);
    EXPECT_EQ(text(vi, "ext_rc"), std::to_string(c.extRc).insert(0, "+"));
    EXPECT_EQ(text(vi, "inp"), c.secType == 0 ? "1200" : "(none)");
    EXPECT_EQ(text(vi, "orm"), c.secType == 0 ? "amount" : "(none)");
    EXPECT_EQ(text(vi, "fid"), c.secType == 0 ? "AMT" : "(none)");
    hoi_kmod(root_->cur->pb);
  }
}

TEST_F(HoiEmod, TheAnswerGoesBackToTheInterruptedBlock) {
  const struct {
    const char *retfunc;  // null: none
    const char *rcItem, *ecItem;
    uint32_t subFun;
    int rc;
  } cases[] = {
      {"nextfld", nullptr, nullptr, 0x4000, 3}, {"firstfld", nullptr, nullptr, 0x4000, 0},
      {"cfidkey", nullptr, nullptr, 0x4000, 10}, {"postproc", nullptr, nullptr, 0x8000, 42},
      {"endstep", nullptr, nullptr, 0x1000, 42}, {"nextstep", nullptr, nullptr, 0x802, 42},
      {"restart", nullptr, nullptr, 0x10000, 42}, {"viewstate", nullptr, nullptr, 0x2000, 42},
      {"somewhere", "+7", nullptr, 0x4000, 7},   {nullptr, nullptr, "+5", 0x4000, 5},
      {"quit", nullptr, nullptr, 0x99, 42},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.retfunc != nullptr ? c.retfunc : "(none)");
    interrupted(3, 5);
    ASSERT_EQ(hoi_imod(main_, "APPL", "EVENT", nullptr, nullptr), 0);
    HOI_DD *ev = root_->cur;
    TLV_ADM *vi = listed(ev, "veqint");
    if (c.retfunc != nullptr) tlv_witem(vi, TLV_TEXT, "retfunc", 0, c.retfunc);
    if (c.rcItem != nullptr) tlv_witem(vi, TLV_NUMBER, "rc", 0, c.rcItem);
    if (c.ecItem != nullptr) tlv_witem(vi, TLV_NUMBER, "ec", 0, c.ecItem);
    tlv_witem(vi, TLV_NUMBER, "cur_row", 0, "+4");
    tlv_witem(vi, TLV_TEXT, "cf_id", 0, "AMOUNT");
    tlv_witem(listed(ev, "retcurr"), TLV_TEXT, "fromEvent", 0, "yes");
    tlv_witem(listed(ev, "retdial"), TLV_TEXT, "dialItem", 0, "set");
    hoi_pbput16(main_, HOI_MAIN_FUN, 0x400A);
    hoi_pbput32(main_, HOI_SUB_FUN, 0x99);
    hoi_pbput16(main_, HOI_RC, 42);

    EXPECT_EQ(hoi_kmod(ev->pb), main_);
    EXPECT_EQ(root_->cur, first_);
    EXPECT_EQ(root_->openCount, 1);
    EXPECT_EQ(hoi_pbu32(main_, HOI_SUB_FUN), c.subFun);
    EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(main_, HOI_RC)), c.rc);
    EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_ROW), 4);
    EXPECT_STREQ(reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID), "AMOUNT");
    EXPECT_EQ(text(curr_, "fromEvent"), "yes");
    EXPECT_EQ(text(root_->dial, "dialItem"), "set");
    EXPECT_EQ(root_->closeEvents, c.retfunc != nullptr && std::strcmp(c.retfunc, "quit") == 0 ? 1 : 0);
    root_->closeEvents = 0;
    tlv_ditem(curr_, TLV_TEXT, "fromEvent");
  }
}

TEST_F(HoiEmod, TheParameterBufferBecomesVeqLocal) {
  TLV_ADM *param = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  ASSERT_NE(param, nullptr);
  tlv_witem(param, TLV_TEXT, "account", 0, "4711");
  ASSERT_EQ(hoi_imod(main_, "APPL", "EVENT", "ref", param), 0);
  EXPECT_EQ(text(listed(root_->cur, "veqLocal"), "account"), "4711");
  hoi_kmod(root_->cur->pb);
}

TEST_F(HoiEmod, KmodWithoutAnEventDialogueChangesNothing) {
  EXPECT_EQ(hoi_kmod(main_), main_);
  EXPECT_EQ(root_->cur, first_);
  EXPECT_EQ(root_->openCount, 1);
}

}  // namespace

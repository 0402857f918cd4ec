// Customizing texts: found texts, references, the not-found text for short
// and long keys, a missing buffer; pending signals; the notification hook.
#include <gtest/gtest.h>

#include <string>

#include "../../evt/tests/evt_fake.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/tlv.h"
#include "veq/vth_evme.h"

namespace {

class HoiCust : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    cust_ = tlv_openUsr("customizing", 0, 2048);
    ASSERT_NE(cust_, nullptr);
    hoi_cddr()->customizing = cust_;
  }
  void TearDown() override {
    hoi_cddr()->customizing = nullptr;
    tlv_close(cust_);
    hoi_ddend();
    hoi_pbfree(&main_);
    comCloseDll();
  }
  KOZ_PB *main_ = nullptr;
  TLV_ADM *cust_ = nullptr;
};

TEST_F(HoiCust, FoundTextsAndResolvedReferences) {
  TLV_ADM *curr = tlv_openUsr("curr", 0, 256);
  ASSERT_NE(curr, nullptr);
  ASSERT_NE(tlv_witem(curr, 0xCF00, "!title", 0, "Teller desk"), nullptr);
  ASSERT_NE(tlv_witem(cust_, 0xCF00, "eu53", 0, "Exit the application?"), nullptr);
  ASSERT_NE(tlv_witem(cust_, 0xCF00, "dm05", 0, "%!title"), nullptr);
  ASSERT_NE(tlv_witem(cust_, 0xCF00, "dm06", 0, "%!nothing"), nullptr);

  EXPECT_STREQ(hoi_custom("eu53"), "Exit the application?");
  EXPECT_STREQ(hoi_custom("dm05"), "Teller desk");
  // A reference that leads nowhere reads as a missing key.
  EXPECT_STREQ(hoi_custom("dm06"), "dm06:   Customizing text not found");
  tlv_close(curr);
}

TEST_F(HoiCust, MissingKeysShareOneBuffer) {
  const char *first = hoi_custom("ab123");
  EXPECT_STREQ(first, "ab123:  Customizing text not found");
  const char *second = hoi_custom("zz");
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "zz:     Customizing text not found");
}

TEST_F(HoiCust, LongKeysAndTextsAreKeptWhole) {
  struct Case {
    std::string key, expected;
  } cases[] = {
      {"", ":       Customizing text not found"},
      {"abcdefg", "abcdefg:Customizing text not found"},
      {"abcdefghij", "abcdefghij:Customizing text not found"},
      {std::string(300, 'k'), std::string(300, 'k') + ":Customizing text not found"},
  };
  for (const Case &c : cases) EXPECT_EQ(hoi_custom(c.key.c_str()), c.expected) << c.key.size();
  EXPECT_STREQ(hoi_custom(nullptr), ":       Customizing text not found");

  const std::string longText(1500, 't');
  ASSERT_NE(tlv_witem(cust_, 0xCF00, "big", 0, longText.c_str()), nullptr);
  EXPECT_EQ(hoi_custom("big"), longText);
}

TEST_F(HoiCust, MissingBufferOrItemWithoutTextGivesTheNotFoundText) {
  // An item whose value holds no NUL is no text.
  ASSERT_NE(tlv_witem(cust_, 0xCC00, "raw", 3, "abc"), nullptr);
  EXPECT_STREQ(hoi_custom("raw"), "raw:    Customizing text not found");
  ASSERT_NE(tlv_witem(cust_, 0xCF00, "ok", 0, "fine"), nullptr);
  hoi_cddr()->customizing = nullptr;
  EXPECT_STREQ(hoi_custom("ok"), "ok:     Customizing text not found");
}

TEST_F(HoiCust, SecondSignalWhilePendingIsDropped) {
  EXPECT_EQ(hoi_signal(17), 1);
  EXPECT_EQ(hoi_signal(23), 0);
  EXPECT_EQ(hoi_cddr()->signal, 17);
  hoi_cddr()->signal = 0;  // delivered by the dispatcher
  EXPECT_EQ(hoi_xsignal(23), 1);
  EXPECT_EQ(hoi_cddr()->signal, 23);
}

TEST_F(HoiCust, ASignalHandledByItsSubroutineIsNotPending) {
  TLV_ADM *curr = tlv_openUsr("curr", 0, 256);
  TLV_ADM *event = tlv_openUsr("veqevent", 0, 256);
  ASSERT_TRUE(curr && event);
  hoi_cddr()->curr = curr;
  hoi_cddr()->veqevent = event;
  evttest::Fake fake;
  std::string signo;
  fake.body = [&](evttest::SubRun &run) {
    TLV_ITEMREF *r = tlv_sitem(run.sect, TLV_NUMBER, "signo");
    signo = r != nullptr ? reinterpret_cast<const char *>(r->value) : "";
  };
  evttest::g_fake = &fake;
  const COM_RTBRIDGE bridge = evttest::makeBridge();
  comSetRtBridge(&bridge);
  vth_ssig(0);

  ASSERT_NE(tlv_witem(curr, TLV_TEXT, "SIGSUB", 0, "APPL.onSignal"), nullptr);
  EXPECT_EQ(hoi_xsignal(12), 2);
  EXPECT_EQ(signo, "+12");
  EXPECT_EQ(hoi_cddr()->signal, 0);
  EXPECT_EQ(vth_ssig_get(), 0);
  // Without a subroutine the signal becomes pending and wakes the window
  // handler.
  tlv_ditem(curr, TLV_TEXT, "SIGSUB");
  EXPECT_EQ(hoi_xsignal(12), 1);
  EXPECT_EQ(hoi_cddr()->signal, 12);
  EXPECT_EQ(vth_ssig_get(), 1);
  EXPECT_EQ(fake.runs, 1);

  comSetRtBridge(nullptr);
  evttest::g_fake = nullptr;
  hoi_cddr()->curr = hoi_cddr()->veqevent = nullptr;
  tlv_close(curr);
  tlv_close(event);
}

void notifyProc(int, const KOZ_PB *) {}

TEST_F(HoiCust, OnlyKindSixInstallsTheNotificationHook) {
  EXPECT_EQ(hoi_proc(5, notifyProc), 0);
  EXPECT_EQ(hoi_procNotify(), nullptr);
  EXPECT_EQ(hoi_proc(6, notifyProc), 0);
  EXPECT_EQ(hoi_procNotify(), &notifyProc);
  hoi_proc(6, nullptr);
  EXPECT_EQ(hoi_procNotify(), nullptr);
}

}  // namespace

TEST(HoiCustNoRoot, WithoutRootRecordNothingCrashes) {
  EXPECT_STREQ(hoi_custom("ab123"), "ab123:  Customizing text not found");
  EXPECT_EQ(hoi_xsignal(3), 0);
}

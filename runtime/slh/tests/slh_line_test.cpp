// The status line as row 3 of the handler table: indicators published in
// the runtime buffer "@", customizing, the status text, the mode section
// text and saved insert modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_func.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/slh.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_tbar.h"
#include "../../vth/tests/vth_fixture.h"

namespace {

// The runtime root with the handlers up and a dialogue open; customizing
// items written by custom() before the first open.
class SlhTest : public VthRootTest {
 protected:
  virtual void custom(TLV_ADM *) {}
  void SetUp() override {
    setenv("VEQ_OPT", "W", 1);
    VthRootTest::SetUp();
    if (HasFatalFailure()) return;
    com_fwopt(nullptr);
    hoi_cddr()->globalCurr = curr_;
    custom(cust_);
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    ASSERT_EQ(vth_pmin(), 1);
    ASSERT_EQ(hoi_func(0, 0, &main_), 0);
    ASSERT_EQ(hoi_func(2, 0, &main_), 0);
    at_ = tlv_gbid("@", 0, 0);
    ASSERT_NE(at_, nullptr);
  }
  void TearDown() override {
    slh_erase(0);
    hoi_func(1, 0, &main_);
    fih_Close();
    VthRootTest::TearDown();
    setenv("VEQ_OPT", "W", 1);
    com_fwopt(nullptr);
  }
  std::string item(uint16_t type, const std::string &name) {
    char text[256] = {};
    return tlv_ritem(at_, type, name.c_str(), sizeof text - 1, text) > 0 ? std::string(text) : "<none>";
  }
  static void setText(TLV_ADM *h, const char *name, const char *text) {
    tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(std::strlen(text) + 1), text);
  }
  TLV_ADM *at_ = nullptr;
};

TEST_F(SlhTest, SwitchingPublishesChangesAndAnswersThePreviousState) {
  EXPECT_EQ(slh_otab()->count, 6);
  EXPECT_EQ(slh_otab()->switchIt, &slh_switch);
  EXPECT_EQ(item(TLV_NUMBER, "_insert_t"), "+0");
  EXPECT_EQ(slh_switch(SLH_ON, SLH_INSERT), 0);
  EXPECT_EQ(item(TLV_NUMBER, "_insert_t"), "+1");
  tlv_ditem(at_, TLV_NUMBER, "_insert_t");
  EXPECT_EQ(slh_switch(SLH_ON, SLH_INSERT), 1);
  EXPECT_EQ(item(TLV_NUMBER, "_insert_t"), "<none>") << "no change, nothing written";
  EXPECT_EQ(slh_switch(SLH_QUERY, SLH_INSERT), 1);
  EXPECT_EQ(slh_switch(SLH_TOGGLE, SLH_INSERT), 1);
  EXPECT_EQ(item(TLV_NUMBER, "_insert_t"), "+0");
  EXPECT_EQ(slh_switch(SLH_TOGGLE, SLH_INSERT), 0);
  EXPECT_EQ(slh_switch(SLH_OFF, SLH_INSERT), 1);
  EXPECT_EQ(slh_switch(SLH_OFF, SLH_INSERT), 0);

  const std::pair<int, int> bad[] = {{5, 2}, {0, 2}, {-1, 2}, {1, 18}, {1, -1}, {4, 0x7FFFFFFF}};
  for (const auto &b : bad) {
    SCOPED_TRACE(::testing::Message() << b.first << "," << b.second);
    EXPECT_EQ(slh_switch(b.first, b.second), -1);
  }
  EXPECT_EQ(item(TLV_NUMBER, "_insert_t"), "+0");
}

TEST_F(SlhTest, ColumnsAndTextItems) {
  EXPECT_EQ(slh_column(SLH_AUTO), 70);
  EXPECT_EQ(slh_column(13), 81);
  EXPECT_EQ(slh_column(18), -1);
  EXPECT_EQ(slh_onChar(6), '8');
  EXPECT_EQ(slh_onAttr(6), 0x12u | 0x4000000u);
  // A missing "tx" key publishes the not-found text.
  EXPECT_EQ(item(TLV_TEXT, "_bold_x").rfind("slBOtx:", 0), 0u);
}

class SlhCustom : public SlhTest {
 protected:
  void custom(TLV_ADM *c) override {
    setText(c, "slIRon", "X");
    setText(c, "slIRof", "x");
    setText(c, "slIRan", "0x2F");
    setText(c, "slIRaf", "not hex at all");
    setText(c, "slGUan", "33");
    setText(c, "slBOtx", "Bold");
    setText(c, "slDsec", "DATA section");
    setText(c, "slPsec", "Pr");
  }
};

TEST_F(SlhCustom, CustomizingChangesCharactersAttributesAndTexts) {
  EXPECT_EQ(slh_onChar(SLH_INSERT), 'X');
  EXPECT_EQ(slh_offChar(SLH_INSERT), 'x');
  EXPECT_EQ(slh_onAttr(SLH_INSERT), 0x2Fu | 0x4000000u);
  EXPECT_NE(slh_offAttr(SLH_INSERT) & 0x4000000u, 0u) << "any text is taken, hexadecimal or not";
  EXPECT_EQ(slh_onAttr(SLH_GUID), 0x33u | 0x4000000u);
  EXPECT_EQ(slh_offAttr(SLH_GUID), 0x33u | 0x4000000u) << "the guidance takes both from slGUan";
  EXPECT_EQ(slh_onChar(SLH_AUTO), 'A') << "undefined keys keep the built-in";
  EXPECT_EQ(item(TLV_TEXT, "_bold_x"), "Bold");
}

TEST_F(SlhCustom, TheModeSectionTextShowsOncePerType) {
  slh_sect(-1);
  EXPECT_EQ(slh_sect(0), 0);
  EXPECT_STREQ(slh_sectText(), "DATA");
  EXPECT_EQ(slh_sectShown(), 0);
  setText(cust_, "slDsec", "Else");
  EXPECT_EQ(slh_sect(0), 0);
  EXPECT_STREQ(slh_sectText(), "DATA") << "the same type again does nothing";
  EXPECT_EQ(slh_sect(1), 0);
  EXPECT_STREQ(slh_sectText(), "Pr");
  EXPECT_EQ(slh_sect(0), 0);
  EXPECT_STREQ(slh_sectText(), "Else");
  EXPECT_EQ(slh_sect(-1), 0);
  EXPECT_EQ(slh_sectShown(), -1);
  EXPECT_STREQ(slh_sectText(), "");
  EXPECT_EQ(slh_sect(-1), 0) << "-1 always runs";
  EXPECT_EQ(slh_sect(9), 0);
  EXPECT_STREQ(slh_sectText(), "");
  EXPECT_EQ(slh_uhto(-1), 0);
  EXPECT_EQ(slh_sectShown(), -1) << "a full redraw resets the shown type";
}

class SlhGuidance : public SlhTest {
 protected:
  void custom(TLV_ADM *) override {
    setenv("VEQ_OPT", "gW", 1);
    com_fwopt(nullptr);
  }
};

TEST_F(SlhGuidance, OptionGSwitchesTheGuidanceOnAtOpen) {
  EXPECT_EQ(item(TLV_NUMBER, "_guid_t"), "+1");
  EXPECT_EQ(slh_switch(SLH_QUERY, SLH_GUID), 1);
  EXPECT_EQ(item(TLV_NUMBER, "_auto_t"), "+0");
}

TEST_F(SlhTest, StatusTextIsCutTo60Characters) {
  const std::string text(75, 's');
  EXPECT_EQ(slh_wrappl(1, text.c_str()), 0);
  EXPECT_EQ(std::string(slh_statusText()), std::string(60, 's'));
  EXPECT_EQ(slh_wrappl(1, ""), 0);
  EXPECT_STREQ(slh_statusText(), "");
  EXPECT_EQ(slh_wrappl(1, nullptr), 0);
  EXPECT_EQ(slh_write(2, 0, 0, "other types show nothing"), 0);
  EXPECT_STREQ(slh_statusText(), "");

  // With the tool bar showing the status the text goes to its buffer.
  VTH_TBAR *saved = vth_tbar_setCurrent(vth_tbar_new());
  PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  ASSERT_EQ(vth_tbar_attach(w, 0, 0, 3, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
  ASSERT_EQ(vth_tbar_set(w, VTH_TBAR_STATUS, "slhstat"), 1);
  TLV_ADM *stat = tlv_openUsr("slhstat", 0, 1024);
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(slh_wrappl(1, "Branch 42 open"), 0);
  char got[128] = {};
  EXPECT_GT(tlv_ritem(stat, TLV_TEXT, "status", sizeof got - 1, got), 0);
  EXPECT_STREQ(got, "Branch 42 open");
  EXPECT_EQ(slh_erase(1), 0);
  EXPECT_GT(tlv_ritem(stat, TLV_TEXT, "status", sizeof got - 1, got), 0);
  EXPECT_STREQ(got, "");
  tlv_close(stat);
  vth_tbar_detach(w);
  vth_tbar_delete(vth_tbar_setCurrent(saved));
  pm_destroyWindow(w);
}

TEST_F(SlhTest, SavedModesRestoreTheInsertIndicator) {
  slh_switch(SLH_ON, SLH_INSERT);
  SLH_MODE *on = slh_stmo();
  ASSERT_NE(on, nullptr);
  slh_switch(SLH_OFF, SLH_INSERT);
  SLH_MODE *off = slh_stmo();
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(slh_remo(on), 0);
  EXPECT_EQ(slh_switch(SLH_QUERY, SLH_INSERT), 1);
  EXPECT_EQ(slh_remo(on), 90) << "a removed record is unknown";
  EXPECT_EQ(slh_remo(nullptr), 90);
  EXPECT_EQ(slh_remo(off), 0);
  EXPECT_EQ(slh_switch(SLH_QUERY, SLH_INSERT), 0);
  EXPECT_EQ(item(TLV_NUMBER, "_insert_t"), "+0");
}

TEST_F(SlhTest, EraseSwitchesOffWithoutPublishing) {
  slh_switch(SLH_ON, SLH_AUTO);
  EXPECT_EQ(item(TLV_NUMBER, "_auto_t"), "+1");
  EXPECT_EQ(slh_erase(3), 0);
  EXPECT_EQ(slh_switch(SLH_QUERY, SLH_AUTO), 0);
  EXPECT_EQ(item(TLV_NUMBER, "_auto_t"), "+1") << "erase publishes nothing";
}

}  // namespace

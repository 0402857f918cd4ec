// Data sections attached, typed into and received through hoi_func: the
// input cycle, the field read and end of field, the key actions.
#include "../../../ssm/tests/ssm_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/com.h"
#include "veq/pcconv.h"
#include "veq/dse.h"
#include "veq/kernel/clock.h"
#include "veq/mlh_msg.h"
#include "veq/slh.h"
#include "veq/tlv_levl.h"
#include "veq/vth_key.h"
#include "../../../../cmake/toolpaths/veq_shortdir.h"
#include "dse_build.h"

namespace {

using namespace dsetest;

class DseInput : public SsmTest {
 protected:
  void SetUp() override {
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_DATA, nullptr);  // the data section editor itself
    char tmpl[] = "/tmp/dse_input_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    short_ = std::make_unique<VeqShortDir>(dir_.c_str());
    fih_Open(&fihStatus_);
    openDialogue();
    std::free(dd()->dirPath);
    dd()->dirPath = strdup(dir_.c_str());
    tlv_witem(cust_, TLV_TEXT, "ds1", 9, "mandatory");
    tlv_witem(cust_, TLV_TEXT, "ds2", 10, "too short");
    slh_switch(SLH_OFF, 0);
    hoi_cddr()->background = 1;  // a read past the keys given ends with 3/0
  }
  void TearDown() override {
    hoi_cddr()->background = 0;
    SsmTest::TearDown();
    fih_Close();
    short_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void save(const char *name, const std::vector<uint8_t> &o) {
    uint8_t *buf = nullptr;
    ASSERT_EQ(fih_BufAlloc(static_cast<uint16_t>(o.size()), &buf), 0);
    std::memcpy(buf, o.data(), o.size());
    std::memset(buf, 0, 6);  // the header names the object
    std::memcpy(buf, name, std::min<size_t>(std::strlen(name), 6));
    com_pcwr(buf);
    int32_t *st = nullptr;
    const int rc = fih_Write(&st, 'S', name, dir_.c_str(), &buf);
    fih_BufFree(&buf);
    ASSERT_EQ(rc, 0);
  }
  // The payment-like form: AMOUNT numeric, 2 decimals, entry "no",
  // mandatory, common; NAME text, minimum 3, common; NOTE local.
  void payment(uint8_t objFlags = 0) {
    Field amount{"AMOUNT", 0x20, 0x80 | 0x02, uint16_t(2 | 1 << 4), 9, 10, 0, 0, 1, 10, {}};
    Field name{"NAME", 0x21, 0x80, 0, 12, 12, 3, 0, 2, 10, {}};
    Field note{"NOTE", 0x25, 0, 0, 8, 8, 0, 0, 3, 10, {}};
    std::vector<uint8_t> o = object({amount, name, note}, "ZZZ.ZZ9,99", 5, 40);  // the object's separator is ','
    o[10] = objFlags;
    save("PAYM", o);
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "PAYM"), 0);
  }
  int receive(int mode, uint32_t sub = 0x4000) {
    hoi_pbput32(main_, HOI_RC, static_cast<uint32_t>(mode));
    return call(4, sub);
  }
  std::string value(const char *name) {
    const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, TLV_BYTES, name);
    return r != nullptr ? std::string(reinterpret_cast<const char *>(r->value)) : "<none>";
  }
  std::string handedOut() {
    std::string out;
    TLV_ADM *level = hoi_bopen(&main_);
    TLV_ADM *list = level != nullptr ? tlv_lor(level, 0xD401, nullptr, nullptr) : nullptr;
    if (list == nullptr) return "<no list>";
    for (const TLV_ITEMREF *r = tlv_sstart(list); r != nullptr; r = tlv_snext(list)) {
      out += std::string(reinterpret_cast<const char *>(r->item + 4)) + "=" +
             reinterpret_cast<const char *>(r->value) + ";";
    }
    tlv_close(list);
    return out;
  }
  std::pair<int, int> key_() { return {main_->bytes[HOI_KEY_TYPE], main_->bytes[HOI_KEY_VAL]}; }
  int32_t *fihStatus_ = nullptr;
  std::string dir_;
  std::unique_ptr<VeqShortDir> short_;
};

TEST_F(DseInput, AFormIsShownTypedIntoAndHandedBack) {
  payment();
  SSM_SD *sd = attached();
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(sd->rows, 5);
  vth_keybuf("12345", 8, 3);
  vth_keybuf("Smith", 8, 3);
  vth_keybuf("memo", 8, 5);
  EXPECT_EQ(receive(0), 0);
  EXPECT_EQ(value("AMOUNT"), "+123.45");
  EXPECT_EQ(value("NAME"), "Smith");
  // The values on the cell copy of the form's list window.
  EXPECT_EQ(line(form()->lwin, 2, 40), "          Smith");
  EXPECT_EQ(line(form()->lwin, 3, 40), "          memo");
  EXPECT_EQ(line(form()->lwin, 1, 40), "          123.45");  // under the customizing separator
  EXPECT_EQ(value("NOTE"), "memo");
  EXPECT_EQ(handedOut(), "AMOUNT=+123.45;NAME=Smith;");
  EXPECT_NE(tlv_sitem(ssm_dial(), TLV_BYTES, "NAME"), nullptr);
  EXPECT_EQ(tlv_sitem(ssm_dial(), TLV_BYTES, "NOTE"), nullptr);
}

}  // namespace

namespace {

TEST_F(DseInput, MandatoryAndMinimumLengthChecks) {
  payment();
  // An empty mandatory field shows "ds1" with the alarm; the error is not
  // accepted by 8/5 (only the alarm again); a command key reads the field
  // again with the text kept.
  const int alarms = pm_headlessAlarms();
  const int shown = mlh_writeCount();
  vth_keybuf(nullptr, 8, 3);   // leaves AMOUNT empty
  vth_keybuf(nullptr, 8, 5);   // 8/5 on an error: alarm only
  vth_keybuf(nullptr, 3, 16);  // a command key: read again
  vth_keybuf("7", 8, 3);
  vth_keybuf("ab", 8, 3);      // NAME too short
  vth_keybuf(nullptr, 3, 16);
  vth_keybuf("c", 8, 5);
  EXPECT_EQ(receive(0), 0);
  EXPECT_EQ(value("AMOUNT"), "+0.07");
  EXPECT_EQ(value("NAME"), "abc");
  EXPECT_GE(pm_headlessAlarms() - alarms, 3);
  EXPECT_EQ(mlh_writeCount() - shown, 2);  // "ds1" (8/5 only sounded the alarm), then "ds2"
  EXPECT_EQ(std::string(mlh_text()), "too short");
}

TEST_F(DseInput, LeavingBackwardsWithNothingTypedIsNotChecked) {
  for (int key : {1, 4, 11, 12}) {
    SCOPED_TRACE(key);
    if (attached() != nullptr) ssm_sddel(1, attached());
    payment();
    const int shown = mlh_writeCount();
    vth_keybuf(nullptr, 8, static_cast<uint8_t>(key));
    EXPECT_EQ(receive(0), 3);
    EXPECT_EQ(key_(), std::make_pair(8, key));
    EXPECT_EQ(mlh_writeCount(), shown);
  }
}

TEST_F(DseInput, KeysHandedToTheCaller) {
  const struct {
    uint8_t type, value;
    int rc;
    std::pair<int, int> out;
  } cases[] = {
      {8, 9, 3, {8, 9}},    // a key with the exit mark: handed over at once
      {8, 14, 3, {8, 14}},  // the field ends first, then the key is handed over
      {3, 0, 41, {8, 27}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    if (attached() != nullptr) ssm_sddel(1, attached());
    payment();
    vth_keybuf("42", 8, 3);
    vth_keybuf("Joe", c.type, c.value);
    EXPECT_EQ(receive(0), c.rc);
    EXPECT_EQ(key_(), c.out);
    if (c.value == 14) {
      EXPECT_EQ(handedOut(), "!FID=Joe;");
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID)).substr(0, 4), "NAME");
    }
  }
}

TEST_F(DseInput, TheLastFieldKeepsTheCursorWithoutLeaveAtEnd) {
  payment();
  slh_switch(SLH_ON, 0);
  vth_keybuf("1", 8, 3);
  vth_keybuf("Abc", 8, 3);
  vth_keybuf("x", 8, 3);  // on the last input field: the cursor stays, _auto goes off
  vth_keybuf("y", 8, 14);
  EXPECT_EQ(receive(0), 3);
  EXPECT_EQ(slh_switch(SLH_QUERY, 0), 0);
  EXPECT_EQ(value("NOTE"), "y");
  // With leave at end (object flag bit 0) 8/3 on the last field finishes.
  if (attached() != nullptr) ssm_sddel(1, attached());
  payment(1);
  vth_keybuf("1", 8, 3);
  vth_keybuf("Abc", 8, 3);
  vth_keybuf("x", 8, 3);
  EXPECT_EQ(receive(0), 0);
}

TEST_F(DseInput, ChangedOnlyHandsOutWhatWasTypedInThisInput) {
  payment();
  vth_keybuf("1", 8, 3);
  vth_keybuf("Abc", 8, 5);
  EXPECT_EQ(receive(0), 0);
  vth_keybuf(nullptr, 8, 3);
  vth_keybuf("Xyz", 8, 5);
  EXPECT_EQ(receive(0, 0x4000 | 0x2000), 0);
  EXPECT_EQ(handedOut(), "NAME=Xyz;");
}

TEST_F(DseInput, UpAndDownMoveToTheNearestFieldOfAnotherRow) {
  // Row 1: A at 0, B at 20; row 3: C at 18.
  Field a{"A", 0x21, 0, 0, 4, 4, 0, 0, 1, 0, {}};
  Field b{"B", 0x21, 0, 0, 4, 4, 0, 0, 1, 20, {}};
  Field c{"C", 0x21, 0, 0, 4, 4, 0, 0, 3, 18, {}};
  save("GRID", object({a, b, c}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "GRID"), 0);
  vth_keybuf("a", 8, 3);
  vth_keybuf("b", 8, 2);   // down from B: C
  vth_keybuf("c", 8, 1);   // up from C: B, nearest to the remembered column
  vth_keybuf("B", 8, 14);
  EXPECT_EQ(receive(0), 3);
  EXPECT_EQ(value("B"), "B");
  EXPECT_EQ(value("C"), "c");
  EXPECT_EQ(value("A"), "a");
}

}  // namespace

// The fixture of the data section tests that go through hoi_func: a
// dialogue with the data section editor in row 0, objects saved into a
// temporary object directory, receives and the hand-out list.
#pragma once

#include "../../../ssm/tests/ssm_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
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

namespace dsetest {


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

}  // namespace dsetest

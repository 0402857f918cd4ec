// The pending request of the client call library: parameters in plain,
// field and buffer form, argument checks, UPX_OPT and the calls that need no
// server. Nothing here talks to a server or the ambassador.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../upx_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"
#include "veq/upx.h"

namespace {

// A snapshot of the parameter constructor 0xD401 of the pending request.
class Params {
 public:
  Params() {
    UPI_PB *pb = upx::state().pb;
    copy_ = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    upi_cpretb(pb, copy_);
    params_ = tlv_lor(copy_, 0xD401, nullptr, nullptr);
  }
  ~Params() {
    if (params_) tlv_close(params_);
    tlv_close(copy_);
  }
  bool present() const { return params_ != nullptr; }
  // Names of the parameters in order, e.g. "p0 p2".
  std::string names() const {
    std::string out;
    if (!params_) return out;
    for (TLV_ITEMREF *r = tlv_sstart(params_); r; r = tlv_snext(params_)) {
      if (!out.empty()) out += ' ';
      out += reinterpret_cast<const char *>(r->item + 4);
    }
    return out;
  }
  // Text of a plain parameter; "<cons>" for a constructor; "" when absent.
  std::string plain(const char *name) const {
    TLV_ITEMREF *r = params_ ? tlv_sitem(params_, TLV_BYTES, name) : nullptr;
    if (!r) return "";
    if (r->item[0] & 0x10) return "<cons>";
    EXPECT_EQ(tlv_typeGet(r->item), TLV_TEXT);
    return reinterpret_cast<const char *>(r->value);
  }
  // "a=1,b=2" for a parameter in field or buffer form, sorted (a replaced
  // field may move behind the others).
  std::string fields(const char *name) const {
    TLV_ADM *l = params_ ? tlv_lor(params_, TLV_NAMEDCONS, name, nullptr) : nullptr;
    if (!l) return "<none>";
    std::vector<std::string> all;
    for (TLV_ITEMREF *r = tlv_sstart(l); r; r = tlv_snext(l))
      all.push_back(std::string(reinterpret_cast<const char *>(r->item + 4)) + "=" +
                    reinterpret_cast<const char *>(r->value));
    tlv_close(l);
    std::sort(all.begin(), all.end());
    std::string out;
    for (const std::string &f : all) out += (out.empty() ? "" : ",") + f;
    return out;
  }

 private:
  TLV_ADM *copy_ = nullptr;
  TLV_ADM *params_ = nullptr;
};

// No ambassador answers here: its port is a name of this process, and a
// connect gives up at once, so that the end of the library (which tells the
// ambassador) costs nothing.
void noAmbassador() {
  setenv("TAM_PORT", ("\\t\\upxnotam" + std::to_string(getpid())).c_str(), 1);
  setenv("VEQ_DCTIMEOUT", ",0", 1);
}

class UpxRequest : public ::testing::Test {
 protected:
  void SetUp() override { noAmbassador(); }
  void TearDown() override { upx_end(); }
};

TEST_F(UpxRequest, ArgumentErrorsGive90AndSendNothing) {
  struct Case {
    const char *what;
    int (*op)();
  };
  const Case cases[] = {
      {"empty server name", [] { return upx_call("", "f", nullptr); }},
      {"null server name", [] { return upx_call(nullptr); }},
      {"exchange without name", [] { return upx_exch(""); }},
      {"index 0", [] { return upx_pstr(0, "x"); }},
      {"negative index", [] { return upx_pfld(-1, "a", "b"); }},
      {"null text", [] { return upx_pstr(1, nullptr); }},
      {"null field name", [] { return upx_pfld(1, nullptr, "v"); }},
      {"null field value", [] { return upx_pfld(1, "a", nullptr); }},
      {"preload without name", [] { return upx_preload(""); }},
      {"close without name", [] { return upx_close(nullptr); }},
      {"list without buffer name", [] {
         char **l = nullptr;
         return upx_glst("", &l);
       }},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.op(), -4) << c.what;
    EXPECT_EQ(upx_get_errno(), 90) << c.what;
  }
  EXPECT_EQ(upx_gfld("retd", nullptr), nullptr);
  EXPECT_EQ(upx_get_errno(), 90);
  EXPECT_EQ(upx_gfld(nullptr, "a"), nullptr);
  EXPECT_EQ(upx_get_errno(), 90);
}

TEST_F(UpxRequest, PlainAndFieldFormsReplaceEachOther) {
  ASSERT_EQ(upx_pstr(2, "two"), 0);
  {
    Params p;
    EXPECT_EQ(p.names(), "p2");  // p0 joins only at the exchange
    EXPECT_EQ(p.plain("p2"), "two");
  }
  ASSERT_EQ(upx_pfld(3, "a", "1"), 0);
  ASSERT_EQ(upx_pfld(3, "b", "2"), 0);
  ASSERT_EQ(upx_pfld(3, "a", "one"), 0);  // same field: value replaced
  {
    Params p;
    EXPECT_EQ(p.fields("p3"), "a=one,b=2");
  }
  ASSERT_EQ(upx_pstr(3, "plain"), 0);
  ASSERT_EQ(upx_pstr(2, "second"), 0);
  {
    Params p;
    EXPECT_EQ(p.plain("p3"), "plain");
    EXPECT_EQ(p.plain("p2"), "second");
    EXPECT_EQ(p.fields("p3"), "<none>");
  }
  ASSERT_EQ(upx_pfld(2, "x", "y"), 0);  // a field put drops the plain text
  {
    Params p;
    EXPECT_EQ(p.fields("p2"), "x=y");
  }
  EXPECT_EQ(upx_clr(), 0);
  Params p;
  EXPECT_EQ(p.names(), "");
}

TEST_F(UpxRequest, ExchangeSendsTheFullNameAsP0AndTheCutNameAsSn) {
  ASSERT_EQ(upx_pstr(2, "two"), 0);
  const char *name = "abcdefghijklmnopqrst";  // 20 characters
  EXPECT_EQ(upx_exch(name), -2);  // no ambassador answers: no connection
  EXPECT_EQ(upx_get_errno(), 0);
  EXPECT_STREQ(upx::state().pb->sn, "abcdefghijklmn");
  // After -2 the result buffer holds the request as it was sent.
  TLV_ADM *sent = tlv_lor(upx::state().result, 0xD401, nullptr, nullptr);
  ASSERT_NE(sent, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(tlv_sfval(sent, "p0")), name);
  EXPECT_STREQ(reinterpret_cast<const char *>(tlv_sfval(sent, "p2")), "two");
  EXPECT_EQ(tlv_sfval(sent, "p1"), nullptr);
  tlv_close(sent);
  EXPECT_EQ(upx_gfld("retd", "p0"), nullptr);
  EXPECT_EQ(upx_get_errno(), 95);
  Params p;
  EXPECT_EQ(p.names(), "") << "a completed exchange empties the request";
}

TEST_F(UpxRequest, BufferFormTakesTheItemsOfATlvImage) {
  ASSERT_EQ(upx_pstr(4, "old"), 0);
  UPI_PB *pb = upx::state().pb;
  // A TLV image: an unnamed constructor 0xB456 holding two named texts.
  TLV_ADM *img = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *lvl = tlvloa(img->ctx, img, 0xB456, nullptr, nullptr);
  tlv_witem(lvl, TLV_TEXT, "k", 0, "v");
  tlv_witem(lvl, TLV_TEXT, "m", 0, "w");
  tlv_lcl(lvl);
  EXPECT_EQ(upi_papar(pb, nullptr, img->start, 0xDC00, 0, 4), 0);
  {
    Params p;
    EXPECT_EQ(p.fields("p4"), "k=v,m=w");
  }
  // Anything but a 0xB456 image is refused, as is a buffer as a field.
  const uint8_t notImage[] = {0xCF, 0x00, 0x00, 0x06, 'x', 0};
  EXPECT_EQ(upi_papar(pb, nullptr, notImage, 0xDC00, 0, 5), 90);
  EXPECT_EQ(upi_papar(pb, "f", img->start, 0xDC00, 0, 5), 90);
  // An image whose length runs past its items is refused, not read.
  uint8_t broken[8] = {0xB4, 0x56, 0x00, 0x08, 0xCF, 0x00, 0x40, 0x00};
  EXPECT_EQ(upi_papar(pb, nullptr, broken, 0xDC00, 0, 5), 90);
  tlv_close(img);
  Params p;
  EXPECT_EQ(p.names(), "p4");
}

TEST_F(UpxRequest, UpxOptSetsAndClearsBothFlags) {
  ASSERT_EQ(upx_pstr(1, "x"), 0);
  UPI_PB *pb = upx::state().pb;
  ASSERT_EQ(com_penv("UPX_OPT", "xlzd"), 0);
  upx_gopt(pb);
  EXPECT_EQ(pb->debug, 1);
  EXPECT_EQ(pb->lg, 1);
  ASSERT_EQ(com_penv("UPX_OPT", "l"), 0);
  upx_gopt(pb);
  EXPECT_EQ(pb->debug, 0);
  EXPECT_EQ(pb->lg, 1);
  com_denv("UPX_OPT");
  upx_gopt(pb);
  EXPECT_EQ(pb->debug, 0);
  EXPECT_EQ(pb->lg, 0);
}

TEST_F(UpxRequest, CallsBeforeSetUpAndAfterEndTouchNoRecord) {
  EXPECT_EQ(upx_clr(), 0);
  EXPECT_EQ(upx_end(), 0);
  EXPECT_EQ(upx_close("echosrv"), -4);
  EXPECT_EQ(upx_get_errno(), 97);
  EXPECT_EQ(upx_gfld("retd", "a"), nullptr);
  EXPECT_EQ(upx_get_errno(), 95);
  ASSERT_EQ(upx_pstr(1, "x"), 0);
  EXPECT_EQ(upx_end(), 0);
  EXPECT_EQ(upx::state().pb, nullptr);
  EXPECT_EQ(upx_end(), 0);
  EXPECT_EQ(upx_clr(), 0);
  EXPECT_EQ(upx_close("echosrv"), -4);
  // The library sets itself up again after its end.
  EXPECT_EQ(upx_pstr(1, "again"), 0);
  Params p;
  EXPECT_EQ(p.plain("p1"), "again");
}

TEST(UpxSchedule, ZeroOrNegativeReturnsAtOnce) {
  EXPECT_EQ(veq_schedule(0), 0);
  EXPECT_EQ(veq_schedule(-3), 0);
}

}  // namespace

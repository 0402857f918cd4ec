// Lookups in the last reply (upx_gfld, upx_glst) over replies built here in
// the request record's message level, as the server client leaves them after
// an exchange, and copied with upi_cpretb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../upx_int.h"
#include "veq/bind.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"
#include "veq/upx.h"

namespace {

class UpxReply : public ::testing::Test {
 protected:
  void SetUp() override {
    // No ambassador: the end of the library gives up on it at once.
    setenv("TAM_PORT", ("\\t\\upxnotam" + std::to_string(getpid())).c_str(), 1);
    setenv("VEQ_DCTIMEOUT", ",0", 1);
    ASSERT_EQ(upx_pstr(1, "x"), 0);  // sets the library up
    pb_ = upx::state().pb;
    upx_clr();
  }
  void TearDown() override { upx_end(); }

  // Opens a result constructor of the reply for writing.
  TLV_ADM *open(uint16_t type) { return tlvloa(pb_->msg->ctx, pb_->msg, type, nullptr, nullptr); }
  // Makes what is in the message level the last reply.
  void keep() {
    ASSERT_EQ(upi_cpretb(pb_, upx::state().result), 0);
    upx_clr();
  }
  static std::vector<std::string> list(const char *buf, int *rc) {
    char **l = reinterpret_cast<char **>(1);
    *rc = upx_glst(buf, &l);
    std::vector<std::string> out;
    if (l == reinterpret_cast<char **>(1)) {
      out.push_back("<untouched>");
      return out;
    }
    if (!l) return out;
    for (char **p = l; *p; ++p) out.emplace_back(*p);
    std::free(l);
    return out;
  }

  UPI_PB *pb_ = nullptr;
};

TEST_F(UpxReply, FieldsOfRetdStatAndNamedBuffers) {
  TLV_ADM *retd = open(0xD403);
  tlv_witem(retd, TLV_TEXT, "a1", 0, "alpha");
  tlv_witem(retd, TLV_TEXT, "empty", 0, "");
  tlv_witem(retd, TLV_NUMBER, "n", 0, "+2");
  tlv_lcl(retd);
  TLV_ADM *stat = open(0xD402);
  tlv_witem(stat, TLV_TEXT, "rc", 0, "7");
  tlv_lcl(stat);
  TLV_ADM *bufs = open(0xD404);
  TLV_ADM *curr = tlvloa(bufs->ctx, bufs, TLV_NAMEDCONS, "curr", nullptr);
  tlv_witem(curr, TLV_TEXT, "!retc", 0, "ok");
  tlv_lcl(curr);
  TLV_ADM *none = tlvloa(bufs->ctx, bufs, TLV_NAMEDCONS, "none", nullptr);
  tlv_lcl(none);
  tlv_lcl(bufs);
  keep();

  upx_pstr(0, "x");  // upx_errno 90: lookups that find or miss a field keep it
  EXPECT_STREQ(upx_gfld("retd", "a1"), "alpha");
  EXPECT_STREQ(upx_gfld("retd", "empty"), "");
  EXPECT_STREQ(upx_gfld("retd", "n"), "+2");
  EXPECT_STREQ(upx_gfld("stat", "rc"), "7");
  EXPECT_STREQ(upx_gfld("curr", "!retc"), "ok");
  EXPECT_EQ(upx_gfld("retd", "rc"), nullptr);
  EXPECT_EQ(upx_gfld("none", "a"), nullptr);
  EXPECT_EQ(upx_get_errno(), 90);
  EXPECT_EQ(upx_gfld("other", "a"), nullptr);
  EXPECT_EQ(upx_get_errno(), 95);

  int rc = 0;
  EXPECT_EQ(list("retd", &rc), (std::vector<std::string>{"a1=alpha", "empty=", "n=+2"}));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(upx_get_errno(), 0);
  EXPECT_EQ(list("curr", &rc), std::vector<std::string>{"!retc=ok"});
  // An empty result constructor: 51 and a null list.
  EXPECT_EQ(list("none", &rc), std::vector<std::string>{});
  EXPECT_EQ(rc, -4);
  EXPECT_EQ(upx_get_errno(), 51);
  // A missing named buffer: 95 and a null list.
  EXPECT_EQ(list("other", &rc), std::vector<std::string>{});
  EXPECT_EQ(upx_get_errno(), 95);
}

TEST_F(UpxReply, MissingResultConstructorGives95) {
  TLV_ADM *ctl = open(0xD400);  // a reply with a control block only
  tlv_witem(ctl, TLV_NUMBER, "sr", 0, "-3");
  tlv_lcl(ctl);
  keep();
  for (const char *buf : {"retd", "stat", "curr"}) {
    EXPECT_EQ(upx_gfld(buf, "a"), nullptr) << buf;
    EXPECT_EQ(upx_get_errno(), 95) << buf;
    int rc = 0;
    // A missing 0xD403, 0xD402 or 0xD404 leaves the list pointer alone.
    EXPECT_EQ(list(buf, &rc), std::vector<std::string>{"<untouched>"}) << buf;
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(upx_get_errno(), 95) << buf;
  }
}

TEST_F(UpxReply, ValuesWithoutEndAreNotHandedOut) {
  // A server's field of raw bytes without a NUL: no text to give.
  TLV_ADM *retd = open(0xD403);
  tlv_witem(retd, TLV_BYTES, "raw", 4, "abcd");
  tlv_witem(retd, TLV_TEXT, "t", 0, "fine");
  tlv_lcl(retd);
  keep();
  EXPECT_EQ(upx_gfld("retd", "raw"), nullptr);
  EXPECT_STREQ(upx_gfld("retd", "t"), "fine");
  int rc = 0;
  EXPECT_EQ(list("retd", &rc), (std::vector<std::string>{"raw=abcd", "t=fine"}));
}

TEST_F(UpxReply, ANewReplyReplacesTheOldOne) {
  TLV_ADM *retd = open(0xD403);
  tlv_witem(retd, TLV_TEXT, "old", 0, "1");
  tlv_lcl(retd);
  keep();
  retd = open(0xD403);
  tlv_witem(retd, TLV_TEXT, "new", 0, "2");
  tlv_lcl(retd);
  keep();
  EXPECT_EQ(upx_gfld("retd", "old"), nullptr);
  EXPECT_STREQ(upx_gfld("retd", "new"), "2");
}

}  // namespace

// Forwarders of the TLV buffer package: they work on the module's own
// context.
#include <gtest/gtest.h>

#include "veq/bind_tlv.h"

namespace {

TEST(BindTlv, BuffersAndErrorNumberOfTheModuleContext) {
  COM_DLL *ctx = comOpenDll();
  ASSERT_NE(ctx, nullptr);
  TLV_ADM *h = tlv_open(nullptr, 3, 0, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->ctx, ctx);
  EXPECT_EQ(tlv_admBufSize(h), TLV_DEFSIZE);
  EXPECT_EQ(tlv_gerrno(), 0);
  EXPECT_EQ(tlv_witem(h, 0, "x", 0, "v"), nullptr);
  EXPECT_EQ(tlv_gerrno(), TLV_EARG);
  EXPECT_EQ(tlvgerrno(ctx), TLV_EARG);
  tlv_cerrno();
  EXPECT_EQ(tlv_gerrno(), 0);
  tlv_serrno(7);
  EXPECT_EQ(tlvgerrno(ctx), 7);
  EXPECT_EQ(tlv_bidroot(), tlvbidroot(ctx));
  EXPECT_EQ(tlv_cfile(0, 3, 4, 5), 3);
  EXPECT_EQ(tlvcfile(ctx, 2, 0, 0, 0), 4);
  EXPECT_EQ(tlv_cbproc(nullptr, nullptr), 0);
  EXPECT_EQ(tlv_close(h), 0);
  comCloseDll();
}

}  // namespace

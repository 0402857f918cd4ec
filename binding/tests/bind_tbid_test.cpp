// Forwarders of the named-buffer and nested-level packages: they work on the
// module's own context.
#include <gtest/gtest.h>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"

namespace {

class BindTbid : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

TEST_F(BindTbid, NamedBuffersOfTheModuleContext) {
  EXPECT_EQ(tlv_init(), 0);
  EXPECT_EQ(tlv_admSetOtherNum(4), 4);
  EXPECT_EQ(tlv_admOtherNum(), 4);
  EXPECT_EQ(tlv_admSetDialNum(9), 9);
  EXPECT_EQ(tlv_admDialNum(), 9);
  EXPECT_EQ(tlvadmOtherNum(comGetDllHandle()), 4);

  TLV_ADM *local = tlv_openUsr("buf", 3, 0);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(tlv_admBufNum(local), 4);
  TLV_ADM *alias = tlv_openAlias("al", local);
  EXPECT_EQ(tlv_gbid("al", 0, 0), local);
  EXPECT_EQ(tlv_gbidUsr("buf", 3), local);
  ASSERT_NE(tlv_bwit("buf", TLV_TEXT, "item", 0, "v"), nullptr);
  char *rest = nullptr;
  EXPECT_EQ(com_gbid("buf.item", '.', &rest), local);
  EXPECT_STREQ(rest, "item");
  EXPECT_EQ(com_gbidExt("buf", 0, 5, nullptr), nullptr);  // number 4 belongs to another dialogue

  TLV_LBID *list = tlv_lbid();
  ASSERT_NE(list, nullptr);
  int n = 0;
  for (COM_LINK *l = list->list.next; l != &list->list; l = l->next) ++n;
  EXPECT_EQ(n, 2);
  com_free(list);

  TLV_ADM *level = tlv_loa(local, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(level, nullptr);
  tlv_witem(level, TLV_TEXT, "x", 0, "1");
  ASSERT_GT(tlv_lcl(level), 0);
  TLV_ADM *again = tlv_low(local, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(again, nullptr);
  ASSERT_GT(tlv_lcl(again), 0);
  TLV_ADM *view = tlv_iopen(nullptr, local->ref.item, nullptr, 0, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_NE(tlv_sfval(view, "x"), nullptr);
  tlv_close(view);

  EXPECT_EQ(tlv_kill(), 0);
  EXPECT_EQ(tlv_gbid("buf", 0, 0), nullptr);
  (void)alias;
}

}  // namespace

// Dialogue buffer handler: each dialogue's "dial", shared through an alias
// by dialogues opened internally and in external mode, and receive and send
// on it.
#include <cstring>
#include <string>

#include "bh_fixture.h"

namespace {

using bhtest::BhTest;
using bhtest::Items;

class Dbh : public BhTest {
 protected:
  // A further dialogue (external: opened by an external call).
  HOI_DD *open(int external) {
    HOI_DD *dd = hoi_ddopen(block(), external);
    EXPECT_NE(dd, nullptr);
    return dd;
  }
};

TEST_F(Dbh, InitGivesTheFirstDialogueItsDialAndKillTakesItAway) {
  ASSERT_EQ(dbh_init(dd_), 0);
  TLV_ADM *dial = dd_->dial;
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(hoi_cddr()->dial, dial);
  EXPECT_EQ(tlv_gbid("dial", 0, 0), dial);
  EXPECT_EQ(tlv_admBufNum(dial), 1);
  EXPECT_EQ(tlv_admBufType(dial, 0xFFFF) & DBH_TYPE, DBH_TYPE);
  EXPECT_EQ(dbh_open(dd_), 0);  // it has one: nothing changes
  EXPECT_EQ(dd_->dial, dial);
  EXPECT_EQ(dbh_close(dd_), 0);  // dialogue 1 keeps it until kill
  EXPECT_EQ(dd_->dial, dial);
  EXPECT_EQ(dbh_kill(dd_), 0);
  EXPECT_EQ(dd_->dial, nullptr);
  EXPECT_EQ(hoi_cddr()->dial, nullptr);
  EXPECT_EQ(tlv_gbid("dial", 0, 0), nullptr);
}

TEST_F(Dbh, AnInternalDialogueSharesTheCurrentDialThroughAnAlias) {
  ASSERT_EQ(dbh_init(dd_), 0);
  HOI_DD *inner = open(0);
  ASSERT_EQ(inner->kind, HOI_DD_INTERNAL);
  ASSERT_EQ(dbh_open(inner), 0);
  ASSERT_NE(inner->dial, nullptr);
  EXPECT_TRUE(tlv_admIsAlias(inner->dial));
  EXPECT_EQ(tlv_admAlias(inner->dial), dd_->dial);
  EXPECT_EQ(tlv_admBufNum(inner->dial), inner->dialNo);
  EXPECT_EQ(hoi_cddr()->dial, dd_->dial);  // the current one stays

  // Written by the inner dialogue (made current), read by the first one.
  hoi_ucur(inner, dd_);
  putItems(level(inner->pb), {{"x", "1"}});
  setCall(inner->pb, 0x1, "caller");
  EXPECT_EQ(dbh_send(inner), 0);
  EXPECT_EQ(bhtest::BhTest::itemsOf(dd_->dial), (Items{{"x", "1"}}));
  EXPECT_EQ(bhtest::bhCf(inner->pb), "caller");  // cf_id given back
  hoi_ucur(dd_, inner);
  putNames(level(main_), {"x"});
  setCall(main_, 0x1, "");
  EXPECT_EQ(dbh_receiv(dd_), 0);
  EXPECT_EQ(received(level(main_)), (Items{{"x", "1"}}));

  // Closing the inner dialogue closes only its alias.
  EXPECT_EQ(dbh_close(inner), 0);
  EXPECT_EQ(inner->dial, nullptr);
  EXPECT_EQ(hoi_cddr()->dial, dd_->dial);
  EXPECT_EQ(bhtest::BhTest::itemsOf(dd_->dial), (Items{{"x", "1"}}));
}

TEST_F(Dbh, AnExternalDialogueHasItsOwnDialUnlessTheRuntimeIsDrivenFromOutside) {
  ASSERT_EQ(dbh_init(dd_), 0);
  HOI_DD *second = open(1);
  ASSERT_EQ(dbh_open(second), 0);
  EXPECT_FALSE(tlv_admIsAlias(second->dial));
  EXPECT_EQ(hoi_cddr()->dial, second->dial);
  EXPECT_EQ(tlv_admBufNum(second->dial), second->dialNo);
  EXPECT_EQ(dbh_close(second), 0);
  EXPECT_EQ(second->dial, nullptr);
  EXPECT_EQ(hoi_cddr()->dial, nullptr);  // it was the current one

  hoi_cddr()->dial = dd_->dial;
  int marker = 0;
  hoi_cddr()->extLink = &marker;  // DLL or external mode
  HOI_DD *third = open(1);
  ASSERT_EQ(dbh_open(third), 0);
  EXPECT_TRUE(tlv_admIsAlias(third->dial));
  EXPECT_EQ(tlv_admAlias(third->dial), dd_->dial);
  hoi_cddr()->extLink = nullptr;
}

// Receive and send reach the text buffer handler's flag rules.
TEST_F(Dbh, ReceiveAndSendFollowTheTextBufferFlags) {
  ASSERT_EQ(dbh_init(dd_), 0);
  TLV_ADM *lvl = level(main_);
  putItems(lvl, {{"a", "1"}, {"b", "2"}});
  setCall(main_, 0x1002, "x");
  EXPECT_EQ(dbh_send(dd_), 90);
  setCall(main_, 0x4, "x");
  EXPECT_EQ(dbh_send(dd_), 0);
  tlv_dall(lvl);
  setCall(main_, 0x2, "x");
  EXPECT_EQ(dbh_receiv(dd_), 0);
  uint8_t *list = tlv_snval(lvl, 0x02);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(list), 4), std::string("a\0b\0", 4));
  EXPECT_EQ(tlv_gbid("x", 0, 0), nullptr);  // nothing went to the buffer "x"
}

}  // namespace

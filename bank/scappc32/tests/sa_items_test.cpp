// The connection items of an allocation: fields, defaults and the refused
// option words.
#include <gtest/gtest.h>

#include <string>

#include "sa_int.h"

TEST(Scappc32Items, FieldsAndDefaults) {
  scappc::conv_items it;
  ASSERT_EQ(scappc::read_items("LTP=TELLER,LLU=LOCAL1",
                               "PLU=HOSTLU,PTP=BANKTP,MODENAME=#INTER,USER=ANA,PASSWD=pw,PIP=start here", it),
            0u);
  EXPECT_STREQ(it.ltp, "TELLER");
  EXPECT_STREQ(it.llu, "LOCAL1");
  EXPECT_STREQ(it.plu, "HOSTLU");
  EXPECT_STREQ(it.ptp, "BANKTP");
  EXPECT_STREQ(it.modename, "#INTER");
  EXPECT_STREQ(it.user, "ANA");
  EXPECT_STREQ(it.passwd, "pw");
  EXPECT_STREQ(it.pip, "start here");
  EXPECT_EQ(it.sync_level, 1);
  EXPECT_EQ(it.conv_type, 1);
  EXPECT_EQ(it.security, 0);
  EXPECT_EQ(it.mode, 3);
  // Without commas, keys or anything at all.
  ASSERT_EQ(scappc::read_items("nothing here", "", it), 0u);
  EXPECT_STREQ(it.ptp, "");
  ASSERT_EQ(scappc::read_items(nullptr, nullptr, it), 0u);
  // Values over their fields are cut.
  const std::string longer(200, 'L');
  ASSERT_EQ(scappc::read_items(("LTP=" + longer).c_str(), ("USER=" + longer + ",PIP=" + longer).c_str(), it), 0u);
  EXPECT_EQ(std::string(it.ltp), std::string(67, 'L'));
  EXPECT_EQ(std::string(it.user), std::string(11, 'L'));
  EXPECT_EQ(std::string(it.pip), std::string(79, 'L'));
}

TEST(Scappc32Items, OptionWords) {
  const struct {
    const char *partner;
    uint32_t sec;  // 0: accepted
    const char *text;
    int sync, type, security, mode;
  } rows[] = {
      {"SYNCLEVEL=NONE,TYPE=BASIC,SECURITY=PGM,CONVMODE=NOFLUSH", 0, "", 0, 0, 2, 0},
      {"SYNCLEVEL=CONFIRM,TYPE=MAPPED,SECURITY=SAME,CONVMODE=TXNCONFIRM", 0, "", 1, 1, 1, 4},
      {"CONVMODE=FLUSH", 0, "", 1, 1, 0, 1},
      {"CONVMODE=CONFIRM", 0, "", 1, 1, 0, 2},
      {"SYNCLEVEL=SYNCPT", 1, "Bad sync level", 0, 0, 0, 0},
      {"TYPE=FULL", 2, "Bad conversation type", 0, 0, 0, 0},
      {"SECURITY=ALL", 3, "Bad security option", 0, 0, 0, 0},
      {"CONVMODE=TXN2", 4, "Bad conversation mode", 0, 0, 0, 0},
      {"SYNCLEVEL=none", 1, "Bad sync level", 0, 0, 0, 0},  // words are upper case
  };
  for (const auto &r : rows) {
    scappc::conv_items it;
    const uint32_t e = scappc::read_items("LTP=T", r.partner, it);
    if (r.sec == 0) {
      ASSERT_EQ(e, 0u) << r.partner;
      EXPECT_EQ(it.sync_level, r.sync) << r.partner;
      EXPECT_EQ(it.conv_type, r.type) << r.partner;
      EXPECT_EQ(it.security, r.security) << r.partner;
      EXPECT_EQ(it.mode, r.mode) << r.partner;
      continue;
    }
    ASSERT_NE(e, 0u) << r.partner;
    EXPECT_EQ(HANDLE_type(e), SA_ERROR);
    EXPECT_EQ(ERROR_primrc(e), 0x5F00);
    EXPECT_EQ(ERROR_secrc(e), r.sec);
    EXPECT_STREQ(ERROR_text(e), r.text);
    EXPECT_STREQ(ERROR_primtxt(e), "SC: BAD HOST APPLICATION NAME");
    HANDLE_delete(e);
  }
}

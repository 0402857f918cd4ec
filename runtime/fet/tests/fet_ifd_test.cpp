// Edit templates set up from the customizing buffer: fill character, sign
// texts, the blank-on-float flag and the decimal separator that the first
// call of the process decides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/fet.h"

namespace {

class FetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override {
    for (TLV_ADM *h : open_) tlv_close(h);
    comCloseDll();
  }
  // A customizing buffer with the given text items.
  TLV_ADM *custom(const std::vector<std::pair<const char *, const char *>> &items) {
    TLV_ADM *h = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    EXPECT_NE(h, nullptr);
    for (auto &[name, value] : items) EXPECT_NE(tlv_witem(h, TLV_TEXT, name, 0, value), nullptr);
    open_.push_back(h);
    return h;
  }
  std::vector<TLV_ADM *> open_;
};

TEST_F(FetTest, TemplateFromTheCustomizingItems) {
  struct ifd_case {
    const char *what;
    bool buffer;
    std::vector<std::pair<const char *, const char *>> items;
    char fill;
    uint8_t blank;
    const char *pos, *neg;
  };
  const ifd_case cases[] = {
      {"no buffer", false, {}, '*', 1, "+", "-"},
      {"empty buffer", true, {}, '*', 0, "", ""},
      {"every item", true, {{"fe1", "CR"}, {"fe2", "DB"}, {"fe3", "1"}, {"fe4", "#x"}}, '#', 1, "CR", "DB"},
      {"fe3 zero and empty fill", true, {{"fe3", "+0"}, {"fe4", ""}}, '*', 0, "", ""},
      {"fe3 empty", true, {{"fe3", ""}}, '*', 0, "", ""},
      {"long sign texts are cut", true, {{"fe1", "ABCDEFGHIJKLMNOPQRS"}}, '*', 0, "ABCDEFGHIJKLMNO", ""},
  };
  for (const ifd_case &c : cases) {
    SCOPED_TRACE(c.what);
    FET_TEMPLATE t;
    std::memset(&t, 0x5A, sizeof t);  // cleared by the set-up
    fet_ifd(&t, c.buffer ? custom(c.items) : nullptr);
    EXPECT_EQ(t.valid, 1);
    EXPECT_EQ(t.mode, 1);
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.mask, 0);
    EXPECT_EQ(t.picLen, 0);
    EXPECT_EQ(t.fill, c.fill);
    EXPECT_EQ(t.blankFloat, c.blank);
    EXPECT_STREQ(t.posSign, c.pos);
    EXPECT_STREQ(t.negSign, c.neg);
    EXPECT_EQ(t.dsep, fet_dsep(nullptr));
  }
}

TEST_F(FetTest, CustomReadsAnyNamedTextAndNeverGivesNull) {
  TLV_ADM *h = custom({{"fe1", "plus"}});
  ASSERT_NE(tlv_witem(h, TLV_NUMBER, "n", 0, "+12"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_BYTES, "raw", 3, "abc"), nullptr);  // no NUL: not a text
  EXPECT_STREQ(fet_custom(h, "fe1"), "plus");
  EXPECT_STREQ(fet_custom(h, "n"), "+12");
  EXPECT_STREQ(fet_custom(h, "raw"), "");
  EXPECT_STREQ(fet_custom(h, "missing"), "");
  EXPECT_STREQ(fet_custom(nullptr, "fe1"), "");
}

// The first call of a process decides; each case runs in a fresh process
// of its own (the test program started again for it).
TEST_F(FetTest, DecimalSeparatorIsDecidedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct dsep_case {
    const char *fe5;  // null: no buffer on the first call
    char want;
  };
  const dsep_case cases[] = {{",", ','}, {".", '.'}, {";", '.'}, {"", '.'}, {nullptr, '.'}};
  for (const dsep_case &c : cases) {
    SCOPED_TRACE(c.fe5 ? c.fe5 : "(no buffer)");
    TLV_ADM *first = c.fe5 ? custom({{"fe5", c.fe5}}) : nullptr;
    TLV_ADM *other = custom({{"fe5", c.want == ',' ? "." : ","}});
    EXPECT_EXIT(
        {
          char a = fet_dsep(first);
          char b = fet_dsep(other);  // later buffers change nothing
          FET_TEMPLATE t;
          fet_ifd(&t, other);
          std::exit(a == c.want && b == c.want && t.dsep == c.want ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace

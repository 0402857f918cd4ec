// Text buffer handler: receive of named items, of the name list and of all
// items, '%' references, the send flags, writing and deleting, and user
// buffers opened and closed for the current dialogue.
#include <cstdint>
#include <string>
#include <vector>

#include "bh_fixture.h"
#include "veq/hoi_ddBuf.h"

namespace {

using bhtest::BhTest;
using bhtest::Items;

class Tbh : public BhTest {};

TEST_F(Tbh, ReceiveNamedItemsAnswers12WhenSomeAreMissingAnd11WhenAllAre) {
  textBuffer("tb", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  TLV_ADM *lvl = level(main_);
  for (uint32_t subFun : {0x1u, 0x1000u}) {
    SCOPED_TRACE(subFun);
    putNames(lvl, {"a", "x", "c"});
    setCall(main_, subFun, "tb");
    EXPECT_EQ(tbh_receiv(dd_), 12);
    EXPECT_EQ(received(lvl), (Items{{"a", "1"}, {"c", "3"}}));
    EXPECT_EQ(count(lvl), 1);  // the name list went with the read
  }
  putNames(lvl, {"x", "y"});
  EXPECT_EQ(tbh_receiv(dd_), 11);
  putNames(lvl, {"b"});
  EXPECT_EQ(tbh_receiv(dd_), 0);
  EXPECT_EQ(received(lvl), (Items{{"b", "2"}}));
}

TEST_F(Tbh, ReceiveWithoutAUsableRequestAnswers90) {
  textBuffer("tb", {{"a", "1"}});
  TLV_ADM *lvl = level(main_);
  setCall(main_, 0x1, "tb");
  EXPECT_EQ(tbh_receiv(dd_), 90);  // no name list
  putNames(lvl, {});
  EXPECT_EQ(tbh_receiv(dd_), 90);  // an empty one
  for (uint32_t subFun : {0x0u, 0x100u, 0x40000000u}) {
    setCall(main_, subFun, "tb");
    EXPECT_EQ(tbh_receiv(dd_), 90) << subFun;
  }
}

TEST_F(Tbh, ReceiveTheNameListAndAllItems) {
  TLV_ADM *tb = textBuffer("tb", {{"a", "1"}, {"bc", "2"}, {"d", "3"}});
  ASSERT_EQ(tlv_ditem(tb, TLV_TEXT, "bc"), 0);
  ASSERT_NE(tlv_wnid(tb, 0xC405, 2, "u"), nullptr);  // unnamed items are not listed
  TLV_ADM *lvl = level(main_);
  setCall(main_, 0x2, "tb");
  EXPECT_EQ(tbh_receiv(dd_), 0);
  uint8_t *list = tlv_snval(lvl, 0x02);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(list), 4), std::string("a\0d\0", 4));

  setCall(main_, 0x4, "tb");
  EXPECT_EQ(tbh_receiv(dd_), 0);
  EXPECT_EQ(received(lvl), (Items{{"a", "1"}, {"d", "3"}}));
  TLV_ADM *c = tlv_lor(lvl, 0xD401, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(tlv_snval(c, 0x05), nullptr);  // the unnamed item came too
  tlv_lcl(c);

  // An empty buffer, or none of that name, gives 11 and an empty level.
  textBuffer("empty", {});
  for (const char *name : {"empty", "none"}) {
    for (uint32_t subFun : {0x2u, 0x4u}) {
      setCall(main_, subFun, name);
      EXPECT_EQ(tbh_receiv(dd_), 11) << name << subFun;
      EXPECT_EQ(count(lvl), 0);
    }
  }
}

TEST_F(Tbh, ReferencesAreResolvedOnlyWhenAsked) {
  ASSERT_NE(tlv_witem(curr_, TLV_TEXT, "name", 0, "Alice"), nullptr);
  ASSERT_NE(tlv_witem(curr_, TLV_TEXT, "loop", 0, "%curr.loop"), nullptr);
  TLV_ADM *tb = textBuffer("tb", {{"r", "%curr.name"}, {"u", "%curr.none"}, {"l", "%curr.loop"},
                                  {"own", "%plain"}, {"plain", "p"}});
  ASSERT_NE(tlv_witem(tb, TLV_BYTES, "bytes", 11, "%curr.name"), nullptr);
  TLV_ADM *lvl = level(main_);
  setCall(main_, 0x40000004, "tb");
  EXPECT_EQ(tbh_receiv(dd_), 0);
  EXPECT_EQ(received(lvl), (Items{{"r", "Alice"},
                                  {"u", ""},
                                  {"l", ""},
                                  {"own", "p"},
                                  {"plain", "p"},
                                  {"bytes", "%curr.name"}}));
  putNames(lvl, {"r", "u"});
  setCall(main_, 0x40000001, "tb");
  EXPECT_EQ(tbh_receiv(dd_), 0);
  EXPECT_EQ(received(lvl), (Items{{"r", "Alice"}, {"u", ""}}));
  putNames(lvl, {"r"});
  setCall(main_, 0x1, "tb");
  EXPECT_EQ(tbh_receiv(dd_), 0);
  EXPECT_EQ(received(lvl), (Items{{"r", "%curr.name"}}));
}

// Send: only 1 and 4 write, 0x101 and 0x104 delete (0x1000 counts as 1).
TEST_F(Tbh, SendAcceptsExactlyFourFlagValues) {
  struct Case {
    uint32_t subFun;
    int rc;
    Items after;
  };
  const Items before{{"a", "1"}, {"b", "2"}};
  const std::vector<Case> cases{
      {0x1, 0, {{"a", "new"}, {"b", "2"}, {"c", "3"}}},
      {0x1000, 0, {{"a", "new"}, {"b", "2"}, {"c", "3"}}},
      {0x4, 0, {{"a", "new"}, {"c", "3"}}},
      {0x101, 0, {{"b", "2"}}},
      {0x1100, 0, {{"b", "2"}}},
      {0x104, 0, {}},
      {0x1002, 90, before},
      {0x2, 90, before},
      {0x0, 90, before},
      {0x105, 90, before},
      {0x40000001, 90, before},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subFun);
    TLV_ADM *tb = textBuffer("tb", before);
    TLV_ADM *lvl = level(main_);
    tlv_dall(lvl);
    putNames(lvl, {"a", "missing"});
    putItems(lvl, {{"a", "new"}, {"c", "3"}});
    setCall(main_, c.subFun, "tb");
    EXPECT_EQ(tbh_send(dd_), c.rc);
    EXPECT_EQ(itemsOf(tb), c.after);
    tlv_close(tb);
  }
}

TEST_F(Tbh, WriteTakesEveryConstructorAndOpensAMissingBuffer) {
  TLV_ADM *lvl = level(main_);
  putItems(lvl, {{"a", "1"}});
  putItems(lvl, {{"a", "2"}, {"b", "3"}});
  setCall(main_, 0x1, "fresh");
  EXPECT_EQ(tbh_send(dd_), 0);
  TLV_ADM *fresh = tlv_gbid("fresh", 0, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(itemsOf(fresh), (Items{{"a", "2"}, {"b", "3"}}));

  tlv_dall(lvl);
  putNames(lvl, {"a"});
  EXPECT_EQ(tbh_send(dd_), 11);  // nothing to write
  setCall(main_, 0x1, "");
  EXPECT_EQ(tbh_send(dd_), 90);  // no buffer name
}

TEST_F(Tbh, DeleteNeedsTheBufferAndTheNameList) {
  TLV_ADM *lvl = level(main_);
  putNames(lvl, {"a"});
  setCall(main_, 0x101, "none");
  EXPECT_EQ(tbh_send(dd_), 90);
  TLV_ADM *tb = textBuffer("tb", {{"a", "1"}});
  tlv_dall(lvl);
  setCall(main_, 0x101, "tb");
  EXPECT_EQ(tbh_send(dd_), 95);
  EXPECT_EQ(itemsOf(tb), (Items{{"a", "1"}}));
}

// A constructor from a peer may hold an item whose name runs to its end:
// the request is refused and nothing of that constructor is written.
TEST_F(Tbh, MalformedItemsFromAPeerAreRefused) {
  std::vector<uint8_t> raw;
  auto add = [&raw](std::vector<uint8_t> item) {
    item[3] = static_cast<uint8_t>(item.size());
    raw.insert(raw.end(), item.begin(), item.end());
    if (raw.size() & 1u) raw.push_back(0);
  };
  add({0xCF, 0x00, 0x00, 0x00, 'o', 'k', 0, 'y', 'e', 's', 0});
  add({0xCF, 0x00, 0x00, 0x00, 'b', 'a', 'd'});  // name without NUL
  TLV_ADM *lvl = level(main_);
  ASSERT_NE(tlv_wnid(lvl, 0xD401, static_cast<int32_t>(raw.size()), raw.data()), nullptr);
  setCall(main_, 0x1, "peer");
  EXPECT_EQ(tbh_send(dd_), 90);
  EXPECT_EQ(itemsOf(tlv_gbid("peer", 0, 0)), Items{});
}

TEST_F(Tbh, UserBuffersAreListedWithTheCurrentDialogue) {
  TLV_ADM *h = tbh_obuf("ub", 2, 256);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tlv_admBufType(h, TBH_TYPE), TBH_TYPE);
  EXPECT_EQ(tlv_admScope(h), 2);
  EXPECT_EQ(hoi_ddBuf_size(dd_->bufList, 2), 1);
  EXPECT_EQ(tbh_obuf("ub", 2, 256), h);  // found, not opened again
  EXPECT_EQ(hoi_ddBuf_size(dd_->bufList, 2), 1);
  EXPECT_EQ(tbh_otab()->cbuf(h), 0);
  EXPECT_EQ(hoi_ddBuf_size(dd_->bufList, 2), 0);
  EXPECT_EQ(tlv_gbidUsr("ub", 2), nullptr);
  EXPECT_EQ(tbh_otab()->obuf("", 2, 256), nullptr);
}

}  // namespace

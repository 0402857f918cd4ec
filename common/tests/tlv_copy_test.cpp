// Copies between buffers: single items with their value rules, whole
// buffers, constructor contents, name lists and the exchange of contents.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_fixture.h"
#include "veq/tlv_bid.h"
#include "veq/tlv_levl.h"

namespace {

using tlvtest::Bytes;
using tlvtest::Ctx;
using tlvtest::item;
using tlvtest::text;
using tlvtest::used;

class TlvCopy : public Ctx {
 protected:
  // An own buffer holding the given items.
  TLV_ADM *with(const Bytes &b) {
    TLV_ADM *h = open();
    if (!b.empty()) {
      EXPECT_NE(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 0);
    }
    return h;
  }
};

// tlv_wdata writes an item of another buffer by its own type and name; what
// lands in the target depends on the kind of item.
TEST_F(TlvCopy, WriteDataByKindOfItem) {
  Bytes inner;
  item(inner, TLV_TEXT, "i", text("in"));
  struct Case {
    const char *what;
    uint16_t type;
    const char *name;
    Bytes value;     // the source item's value
    Bytes expected;  // the whole item written into the target
  } cases[] = {
      {"text without its spare room", TLV_TEXT, "t", {'a', 'b', 0, 'x', 'x', 0}, {}},
      {"number text", TLV_NUMBER, "n", text("+5"), {}},
      {"empty number becomes text", TLV_NUMBER, "e", text(""), {}},
      {"named bytes", TLV_BYTES, "b", {1, 0, 2}, {}},
      {"unnamed item", 0xC411, "", {9, 8, 7, 6, 5}, {}},
      {"named constructor", TLV_NAMEDCONS, "ob", inner, {}},
      {"empty named constructor", TLV_NAMEDCONS, "e", {}, {}},
  };
  item(cases[0].expected, TLV_TEXT, "t", text("ab"));
  item(cases[1].expected, TLV_NUMBER, "n", text("+5"));
  item(cases[2].expected, TLV_TEXT, "e", text(""));
  item(cases[3].expected, TLV_BYTES, "b", {1, 0, 2});
  item(cases[4].expected, 0xC411, "", {9, 8, 7, 6, 5});
  item(cases[5].expected, TLV_NAMEDCONS, "ob", inner);
  item(cases[6].expected, TLV_NAMEDCONS, "e", {});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b;
    item(b, c.type, c.name, c.value);
    TLV_ADM *source = with(b);
    TLV_ADM *target = open();
    TLV_ITEMREF *ref = tlv_sstart(source);
    ASSERT_NE(ref, nullptr);
    EXPECT_NE(tlv_wdata(target, 0, nullptr, ref), nullptr);
    EXPECT_EQ(used(target), c.expected);
    tlv_close(source);
    tlv_close(target);
  }
  // Without a reference: the given type and name with one zero byte.
  TLV_ADM *target = open();
  EXPECT_NE(tlv_wdata(target, TLV_BYTES, "z", nullptr), nullptr);
  Bytes expect;
  item(expect, TLV_BYTES, "z", {0});
  EXPECT_EQ(used(target), expect);
}

TEST_F(TlvCopy, CopyOneItemAndTheCurrentOne) {
  Bytes b;
  item(b, TLV_TEXT, "a", {'1', 0, 0, 0});  // text with spare room
  item(b, TLV_TEXT, "b", text("2"));
  TLV_ADM *source = with(b);
  TLV_ADM *target = open();
  EXPECT_EQ(tlv_cpitem(source, TLV_BYTES, "none", target), nullptr);
  ASSERT_NE(tlv_cpitem(source, TLV_BYTES, "b", target), nullptr);
  Bytes expect;
  item(expect, TLV_TEXT, "b", text("2"));
  EXPECT_EQ(used(target), expect);

  // The current item with its whole value, spare room included: appended
  // twice by cpacur, written once more over the same name by cpcur.
  tlv_sitem(source, TLV_BYTES, "a");
  ASSERT_NE(tlv_cpacur(source, target), nullptr);
  ASSERT_NE(tlv_cpacur(source, target), nullptr);
  item(expect, TLV_TEXT, "a", {'1', 0, 0, 0});
  item(expect, TLV_TEXT, "a", {'1', 0, 0, 0});
  EXPECT_EQ(used(target), expect);
  TLV_ADM *other = open();
  ASSERT_NE(tlv_cpcur(source, other), nullptr);
  ASSERT_NE(tlv_cpcur(source, other), nullptr);
  Bytes once;
  item(once, TLV_TEXT, "a", {'1', 0, 0, 0});
  EXPECT_EQ(used(other), once);

  tlv_newcur(source, nullptr);
  EXPECT_EQ(tlv_cpacur(source, target), nullptr);
  EXPECT_EQ(err(), TLV_ENOCUR);
  EXPECT_EQ(tlv_cpcur(source, target), nullptr);
}

TEST_F(TlvCopy, NewItemsOnly) {
  Bytes s, t;
  item(s, TLV_TEXT, "same", text("from source"));
  item(s, TLV_TEXT, "new", text("n"));
  item(s, 0xC405, "", {5, 5});
  item(t, TLV_TEXT, "same", text("kept"));
  TLV_ADM *source = with(s);
  TLV_ADM *target = with(t);
  EXPECT_EQ(tlv_cpnewd(source, target), 0);
  Bytes expect;
  item(expect, TLV_TEXT, "same", text("kept"));
  item(expect, TLV_TEXT, "new", text("n"));
  item(expect, 0xC405, "", {5, 5});
  EXPECT_EQ(used(target), expect);
  EXPECT_EQ(tlv_cpnewd(source, target), 0);  // nothing new the second time
  EXPECT_EQ(used(target), expect);
}

TEST_F(TlvCopy, ReplaceAndMove) {
  Bytes s, t;
  item(s, TLV_TEXT, "a", text("new a"));
  item(s, TLV_TEXT, "b", text("b"));
  item(t, TLV_TEXT, "a", text("old"));
  item(t, TLV_TEXT, "c", text("c"));
  TLV_ADM *source = with(s);
  tlv_ditem(source, TLV_BYTES, "b");  // deleted items are not copied
  TLV_ADM *target = with(t);
  EXPECT_EQ(tlv_cprepl(source, target), 0);
  EXPECT_STREQ(reinterpret_cast<char *>(tlv_sfval(target, "a")), "new a");
  EXPECT_NE(tlv_sfval(target, "c"), nullptr);
  EXPECT_EQ(tlv_sfval(target, "b"), nullptr);

  // Into an empty target the items are appended as they are.
  TLV_ADM *empty = open();
  EXPECT_EQ(tlv_cprepl(source, empty), 0);
  Bytes expect;
  item(expect, TLV_TEXT, "a", text("new a"));
  EXPECT_EQ(used(empty), expect);

  EXPECT_EQ(tlv_mvbidb(source, target), 0);
  EXPECT_EQ(used(target), expect);
  EXPECT_EQ(tlv_mvbidb(target, target), 0);  // onto itself: nothing is lost
  EXPECT_EQ(used(target), expect);
}

TEST_F(TlvCopy, ReplaceFromIndexedSourceSkipsTheIndex) {
  Bytes b;
  const uint16_t slot = static_cast<uint16_t>(tlv_csgn("k", 0, 2));
  Bytes index = {0, 0, 0, 0};
  index[slot * 2 + 1] = 8;
  item(b, TLV_HINDEX, "", index);
  item(b, TLV_TEXT, "k", text("v"));
  TLV_ADM *source = open();
  ASSERT_EQ(tlv_hmv(b.data(), static_cast<int32_t>(b.size()), nullptr, 1, source), 0);
  TLV_ADM *target = open();
  EXPECT_EQ(tlv_cprepl(source, target), 0);
  Bytes expect;
  item(expect, TLV_TEXT, "k", text("v"));
  EXPECT_EQ(used(target), expect);
}

TEST_F(TlvCopy, ConstructorContents) {
  Bytes inner, b;
  item(inner, TLV_TEXT, "x", text("1"));
  item(inner, TLV_NUMBER, "y", text("+2"));
  item(b, TLV_NAMEDCONS, "ob", inner);
  TLV_ADM *source = with(b);
  TLV_ADM *target = open();
  EXPECT_EQ(tlv_cpdata(source, TLV_NAMEDCONS, "none", target), -1);
  EXPECT_EQ(tlv_cpdata(source, TLV_NAMEDCONS, "ob", target), 0);
  EXPECT_EQ(used(target), inner);
  // Into the buffer that holds the constructor.
  EXPECT_EQ(tlv_cpdata(source, TLV_NAMEDCONS, "ob", source), 0);
  Bytes expect = b;
  expect.insert(expect.end(), inner.begin(), inner.end());
  EXPECT_EQ(used(source), expect);
}

TEST_F(TlvCopy, WholeBufferAsOneItem) {
  Bytes b;
  item(b, TLV_TEXT, "a", {'1', 0, 0, 0});
  item(b, TLV_TEXT, "gone", text("x"));
  TLV_ADM *source = with(b);
  tlv_ditem(source, TLV_BYTES, "gone");
  Bytes compact;
  item(compact, TLV_TEXT, "a", text("1"));

  TLV_ADM *target = open();
  ASSERT_NE(tlv_cpbidb(source, TLV_NAMEDCONS, "all", target), nullptr);
  Bytes expect;
  item(expect, TLV_NAMEDCONS, "all", compact);
  EXPECT_EQ(used(target), expect);

  Bytes dest(64, 0xEE);
  EXPECT_EQ(tlv_cpopt(source, 4, dest.data()), 0);
  EXPECT_EQ(err(), TLV_ENOROOM);
  EXPECT_EQ(tlv_cpopt(source, 64, dest.data()), static_cast<int32_t>(compact.size()));
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<long>(compact.size())), compact);
}

TEST_F(TlvCopy, ListsOfNames) {
  Bytes b;
  item(b, TLV_TEXT, "a", text("1"));
  item(b, 0xC401, "", {1, 2});
  item(b, TLV_BYTES, "bc", {3});
  item(b, TLV_NAMEDCONS, "d", {});
  TLV_ADM *source = with(b);
  TLV_ADM *target = open();
  EXPECT_EQ(tlv_rlst(source, target), 7);
  Bytes expect;
  item(expect, TLV_NAMELIST, "", {'a', 0, 'b', 'c', 0, 'd', 0});
  EXPECT_EQ(used(target), expect);
  EXPECT_EQ(tlv_length(target->start), 4 + 7);

  // No named item, or no room in the target as it is: nothing is written.
  Bytes unnamed;
  item(unnamed, 0xC401, "", {1});
  TLV_ADM *none = with(unnamed);
  EXPECT_EQ(tlv_rlst(none, target), 0);
  Bytes small(8, 0);
  TLV_ADM *tight = tlvopen(ctx, small.data(), 8, 0, nullptr, 0, nullptr);
  EXPECT_EQ(tlv_rlst(source, tight), 0);
  EXPECT_EQ(tlv_admEffSize(tight), 0);

  // tlv_wlst: items with one-character names, value from offset 6.
  Bytes l;
  item(l, TLV_TEXT, "p", text("one"));
  item(l, TLV_BYTES, "q", {7, 7});
  TLV_ADM *list = with(l);
  TLV_ADM *out = open();
  EXPECT_EQ(tlv_wlst(out, list), 0);
  EXPECT_EQ(used(out), l);
}

TEST_F(TlvCopy, ExchangeContents) {
  Bytes a, b;
  item(a, TLV_TEXT, "a", text("first"));
  item(b, TLV_TEXT, "b", text("second"));
  TLV_ADM *first = tlvopenUsr(ctx, "first", 0, 0);
  TLV_ADM *second = tlvopenUsr(ctx, "second", 0, 0);
  tlv_wall(first, static_cast<int32_t>(a.size()), a.data());
  tlv_wall(second, static_cast<int32_t>(b.size()), b.data());
  TLV_ADM *alias = tlvopenAlias(ctx, "al", second);

  EXPECT_EQ(tlv_subid(first, alias), first);  // the alias stands for second
  EXPECT_EQ(used(first), b);
  EXPECT_EQ(used(second), a);
  EXPECT_STREQ(tlv_admBufName(first), "first");
  EXPECT_EQ(tlvgbid(ctx, "second", 0, 0), second);

  // Levels and caller memory are left alone.
  TLV_ADM *level = tlvloa(ctx, first, TLV_NAMEDCONS, "ob", nullptr);
  EXPECT_EQ(tlv_subid(level, second), level);
  EXPECT_EQ(used(second), a);
  tlv_lcl(level);
  Bytes mem(16, 0);
  TLV_ADM *caller = tlvopen(ctx, mem.data(), 16, 0, nullptr, 0, nullptr);
  EXPECT_EQ(tlv_subid(second, caller), second);
  EXPECT_EQ(used(second), a);
}

}  // namespace

// TLV buffers: sizes, the byte layout of written items, replacing, scanning,
// deleting, compaction, growth, the protected area, access procedures and the
// failure paths that must leave the buffer as it was.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_fixture.h"

namespace {

using tlvtest::Bytes;
using tlvtest::item;
using tlvtest::text;
using tlvtest::used;

class TlvBuffer : public tlvtest::Ctx {};

TEST_F(TlvBuffer, OwnMemorySizes) {
  const struct {
    int32_t asked;
    uint32_t got;
  } cases[] = {{3, 512}, {-1, 512}, {4, 4}, {11, 12}, {512, 512}, {65520, 65520}, {70000, 65520}};
  for (const auto &c : cases) {
    TLV_ADM *h = open(c.asked);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(tlv_admBufSize(h), c.got) << c.asked;
    EXPECT_EQ(tlv_admOrigBufSize(h), c.got);
    EXPECT_EQ(tlv_admEffSize(h), 0);
    tlv_close(h);
  }
}

TEST_F(TlvBuffer, CallerMemoryRoomAndUsedCount) {
  alignas(8) uint8_t mem[101] = {};
  TLV_ADM *h = tlvopen(ctx, mem, 101, 0, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tlv_admBufSize(h), 100u);  // an odd room counts as the even below
  EXPECT_TRUE(tlv_admBufType(h, TLV_F_CALLERMEM));
  ASSERT_NE(tlv_wnid(h, 0xC401, 2, "ab"), nullptr);
  ASSERT_EQ(tlv_reopen(h, mem, 100, -1), 0);  // -1 keeps the used count
  EXPECT_EQ(tlv_admEffSize(h), 6);
  EXPECT_EQ(tlv_cur(h), mem);  // the first item is current after a reopen
  EXPECT_EQ(tlvopen(ctx, mem, 100, 102, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(err(), TLV_EARG);
  EXPECT_EQ(tlvopen(ctx, nullptr, 100, 6, nullptr, 0, nullptr), nullptr);  // own memory starts empty
  tlv_close(h);
}

// The bytes of written items, compared with items built by hand.
TEST_F(TlvBuffer, WrittenBytes) {
  TLV_ADM *h = open();
  // An unnamed list of 5 bytes: length 9, one pad byte, the next item 10 bytes on.
  TLV_ITEMREF *ref = tlv_wnid(h, TLV_NAMELIST, 5, "a\0bc");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlv_length(ref->item), 9);
  EXPECT_EQ(ref->value, h->start + 4);
  ref = tlv_wapp(h, TLV_NAMEDCONS, "ob", 0, nullptr);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->item, h->start + 10);
  EXPECT_EQ(ref->value, ref->item + 8);  // "ob", NUL, name pad
  ASSERT_NE(tlv_witem(h, TLV_NUMBER, "n", 0, "+12"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "t", 0, nullptr), nullptr);  // empty text
  ASSERT_NE(tlv_witem(h, TLV_BYTES, "b", 3, "\x01\x02\x03"), nullptr);

  Bytes want;
  item(want, TLV_NAMELIST, "", {'a', 0, 'b', 'c', 0});
  item(want, TLV_NAMEDCONS, "ob", {});
  item(want, TLV_NUMBER, "n", text("+12"));
  item(want, TLV_TEXT, "t", {0});
  item(want, TLV_BYTES, "b", {1, 2, 3});
  EXPECT_EQ(used(h), want);
  EXPECT_TRUE(tlv_admBufType(h, TLV_F_CHANGED));
  tlv_close(h);
}

// A list of names built in the free room behind the end and then appended.
TEST_F(TlvBuffer, ValueBuiltInFreeRoom) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "x", 0, "1"), nullptr);
  uint8_t *v = nullptr, *limit = nullptr;
  tlv_space(h, &v, &limit);
  EXPECT_EQ(v, h->end + 4);
  EXPECT_EQ(limit, h->limit);
  std::memcpy(v, "a\0bc\0d", 7);
  TLV_ITEMREF *ref = tlv_wnid(h, TLV_NAMELIST, 7, v);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlv_length(ref->item), 11);
  EXPECT_EQ(std::memcmp(ref->value, "a\0bc\0d", 7), 0);
  tlv_close(h);
}

TEST_F(TlvBuffer, TextWrittenInPlaceAndCutByCompaction) {
  TLV_ADM *h = open();
  TLV_ITEMREF *ref = tlv_witem(h, TLV_TEXT, "nm", 0, "hello world");
  ASSERT_NE(ref, nullptr);
  uint8_t *at = ref->item;
  ASSERT_EQ(tlv_length(at), 4 + 3 + 12);
  ref = tlv_witem(h, TLV_TEXT, "nm", 0, "hi");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->item, at);
  EXPECT_EQ(tlv_length(at), 19);  // the room behind the text stays
  EXPECT_EQ(tlvtest::textAt(ref), "hi");
  ref = tlv_witem(h, TLV_NUMBER, "nm", 0, "+5");  // number over text: type changes in place
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->item, at);
  EXPECT_EQ(tlv_typeGet(at), TLV_NUMBER);
  EXPECT_EQ(tlv_opt(h), 10);
  EXPECT_EQ(tlv_length(h->start), 4 + 3 + 3);
  ASSERT_NE(ref = tlv_sitem(h, TLV_BYTES, "nm"), nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "+5");
  tlv_close(h);
}

TEST_F(TlvBuffer, LongerValueReplacesItem) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "a", 0, "x"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "b", 0, "y"), nullptr);
  TLV_ITEMREF *ref = tlv_witem(h, TLV_TEXT, "a", 0, "a much longer text");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlv_typeGet(h->start), TLV_DELETED);
  EXPECT_EQ(h->compactMark, 0);
  ASSERT_NE(ref = tlv_sitem(h, TLV_TEXT, "a"), nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "a much longer text");
  Bytes want;
  item(want, TLV_TEXT, "b", text("y"));
  item(want, TLV_TEXT, "a", text("a much longer text"));
  tlv_opt(h);
  EXPECT_EQ(used(h), want);
  tlv_close(h);
}

TEST_F(TlvBuffer, OverwriteCurrentItem) {
  TLV_ADM *h = open();
  const uint8_t six[] = {1, 2, 3, 4, 5, 6};
  TLV_ITEMREF *ref = tlv_wapp(h, TLV_BYTES, "b", 6, six);
  ASSERT_NE(ref, nullptr);
  uint8_t *at = ref->item;
  ASSERT_NE(ref = tlv_wcur(h, 2, "\x09\x09"), nullptr);
  EXPECT_EQ(ref->item, at);
  EXPECT_EQ(tlv_length(at), 4 + 2 + 6);
  EXPECT_EQ(Bytes(ref->value, ref->value + 6), (Bytes{9, 9, 0, 0, 0, 0}));
  const uint8_t eight[] = {8, 8, 8, 8, 8, 8, 8, 8};
  ASSERT_NE(ref = tlv_wcur(h, 8, eight), nullptr);  // too long: moves to the end
  EXPECT_EQ(tlv_typeGet(at), TLV_DELETED);
  EXPECT_EQ(tlv_typeGet(ref->item), TLV_BYTES);
  EXPECT_STREQ(tlv_dataFid(ref->item), "b");
  EXPECT_EQ(Bytes(ref->value, ref->value + 8), Bytes(eight, eight + 8));
  tlv_newcur(h, nullptr);
  EXPECT_EQ(tlv_wcur(h, 1, "x"), nullptr);
  EXPECT_EQ(err(), TLV_ENOCUR);
  tlv_close(h);
}

TEST_F(TlvBuffer, ScanAndDeleteInLoop) {
  TLV_ADM *h = open();
  for (const char *n : {"a", "b", "c", "d"}) ASSERT_NE(tlv_witem(h, TLV_TEXT, n, 0, n), nullptr);
  std::string seen;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h)) {
    seen += tlv_dataFid(ref->item);
    if (seen.back() == 'b') {
      ASSERT_EQ(tlv_dcur(h), 0);
    }
  }
  EXPECT_EQ(seen, "abcd");
  EXPECT_EQ(tlv_cur(h), nullptr);  // the end clears the cursor
  seen.clear();
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h)) seen += tlv_dataFid(ref->item);
  EXPECT_EQ(seen, "acd");
  ASSERT_NE(tlv_send(h), nullptr);
  EXPECT_STREQ(tlv_dataFid(tlv_sprev(h)->item), "c");
  EXPECT_STREQ(tlv_dataFid(tlv_sprev(h)->item), "a");  // the deleted b is skipped
  EXPECT_EQ(tlv_sprev(h), nullptr);
  EXPECT_STREQ(tlv_dataFid(tlv_cur(h)), "a");  // the cursor stays
  tlv_newcur(h, nullptr);
  EXPECT_EQ(tlv_snext(h), nullptr);
  EXPECT_EQ(err(), TLV_ENOCUR);
  tlv_close(h);
}

TEST_F(TlvBuffer, OrdinalsCountDeletedItems) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "x", 0, "1"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "y", 0, "2"), nullptr);
  ASSERT_EQ(tlv_ditem(h, TLV_BYTES, "x"), 0);
  TLV_ITEMREF *ref = tlv_six(h, 0);
  ASSERT_NE(ref, nullptr);
  EXPECT_STREQ(tlv_dataFid(ref->item), "y");
  EXPECT_EQ(tlv_fix(h, ref->item), 1);
  EXPECT_EQ(tlv_fix(h, nullptr), 1);  // the cursor item
  EXPECT_EQ(tlv_six(h, 1), nullptr);
  EXPECT_EQ(tlv_six(h, -1), nullptr);
  EXPECT_EQ(err(), TLV_EARG);
  tlv_close(h);
}

TEST_F(TlvBuffer, LookupRules) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "ab", 0, "named"), nullptr);
  ASSERT_NE(tlv_wnid(h, 0xC403, 0, "three"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "abc", 0, "longer name"), nullptr);
  // An unnamed type compares the number only: Nid 0 finds the named item,
  // whose value is then taken right behind the header.
  TLV_ITEMREF *ref = tlv_sitem(h, 0xC400, nullptr);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->item, h->start);
  EXPECT_EQ(ref->value, h->start + 4);
  ASSERT_NE(ref = tlv_sitem(h, 0xC703, nullptr), nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "three");
  // Names are compared whole; the type of a named lookup is not compared.
  ASSERT_NE(ref = tlv_sitem(h, 0xCC00, "abc"), nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "longer name");
  EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "a"), nullptr);
  EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "Ab"), nullptr);
  // Unnamed lookups do not see the fixed area.
  tlv_admSetBufDynamic(h, h->start + tlv_step(tlv_length(h->start)));
  ASSERT_NE(ref = tlv_sitem(h, 0xC400, nullptr), nullptr);
  EXPECT_STREQ(tlv_dataFid(ref->item), "abc");
  EXPECT_NE(tlv_sitem(h, TLV_TEXT, "ab"), nullptr);
  EXPECT_EQ(tlv_sitem(nullptr, TLV_TEXT, "ab"), nullptr);
  tlv_close(h);
}

TEST_F(TlvBuffer, NextOfSameName) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_wapp(h, TLV_TEXT, "k", 0, "1"), nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_TEXT, "j", 0, "x"), nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_NUMBER, "k", 0, "+2"), nullptr);
  ASSERT_NE(tlv_sitem(h, TLV_TEXT, "k"), nullptr);
  TLV_ITEMREF *ref = tlv_sntlv(h);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "+2");
  EXPECT_EQ(tlv_sntlv(h), nullptr);
  tlv_close(h);
}

TEST_F(TlvBuffer, ReadValues) {
  TLV_ADM *h = open();
  const uint8_t ten[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_NE(tlv_wapp(h, TLV_BYTES, "b", 10, ten), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "t", 0, "hello"), nullptr);
  uint8_t dest[16];
  std::memset(dest, 0xEE, sizeof dest);
  EXPECT_EQ(tlv_ritem(h, TLV_BYTES, "b", 4, dest), -1);
  EXPECT_EQ(err(), TLV_ETRUNC);
  EXPECT_EQ(Bytes(dest, dest + 5), (Bytes{1, 2, 3, 0, 0xEE}));
  EXPECT_EQ(tlv_ritem(h, TLV_BYTES, "b", 16, dest), 10);
  EXPECT_EQ(tlv_rfid(h, "t", 16, dest), 6);
  EXPECT_STREQ(reinterpret_cast<char *>(dest), "hello");
  EXPECT_EQ(tlv_rfid(h, "missing", 16, dest), -1);
  EXPECT_EQ(tlv_sfval(h, "t"), tlv_sitem(h, TLV_TEXT, "t")->value);

  void *copy = nullptr;
  EXPECT_EQ(tlv_copy(h, TLV_TEXT, "t", &copy), 6);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<char *>(copy), "hello");
  comfree(ctx, copy);
  EXPECT_EQ(tlv_copy(h, TLV_TEXT, "none", &copy), 0);
  EXPECT_EQ(copy, nullptr);

  ASSERT_NE(tlv_witem(h, TLV_TEXT, "t", 0, "hi"), nullptr);
  EXPECT_EQ(tlv_admItemEffSize(h), 2);
  EXPECT_EQ(tlv_admItemMaxSize(h), 0);  // not in the fixed area
  char name[64];
  EXPECT_STREQ(tlv_gfidnm(h, name), "t [2(-)]");
  tlv_admSetBufDynamic(h, h->end);  // everything is fixed now
  ASSERT_NE(tlv_sitem(h, TLV_TEXT, "t"), nullptr);
  EXPECT_EQ(tlv_admItemMaxSize(h), 5);
  EXPECT_STREQ(tlv_gfidnm(h, name), "t [2(5)]");
  tlv_close(h);
}

TEST_F(TlvBuffer, FullBufferRefusesAppendUnchanged) {
  TLV_ADM *h = open(TLV_MAXBUF);
  std::vector<uint8_t> big(TLV_MAXBUF - 4, 0x5A);
  ASSERT_NE(tlv_wnid(h, 0xC401, static_cast<int32_t>(big.size()), big.data()), nullptr);
  ASSERT_EQ(h->end, h->limit);
  const Bytes before = used(h);
  EXPECT_EQ(tlv_wnid(h, 0xC402, 2, "ab"), nullptr);
  EXPECT_EQ(err(), TLV_EFULL);
  EXPECT_EQ(used(h), before);
  EXPECT_EQ(tlv_admBufSize(h), TLV_MAXBUF);
  tlv_close(h);
}

TEST_F(TlvBuffer, AppendCompactsBeforeGrowing) {
  TLV_ADM *h = open(64);
  const std::string v(20, 'v');
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "a", 0, v.c_str()), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "b", 0, v.c_str()), nullptr);
  ASSERT_EQ(tlv_ditem(h, TLV_BYTES, "a"), 0);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "c", 0, v.c_str()), nullptr);  // fits once a is dropped
  EXPECT_EQ(tlv_admBufSize(h), 64u);
  EXPECT_STREQ(tlv_dataFid(h->start), "b");
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "d", 0, v.c_str()), nullptr);  // now it must grow
  EXPECT_GT(tlv_admBufSize(h), 64u);
  std::string names;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h)) names += tlv_dataFid(ref->item);
  EXPECT_EQ(names, "bcd");
  tlv_close(h);
}

// A replacing write that finds no room fails and keeps the old item.
TEST_F(TlvBuffer, FailedReplaceKeepsOldItem) {
  alignas(8) uint8_t mem[32] = {};
  TLV_ADM *h = tlvopen(ctx, mem, 32, 0, nullptr, 0, nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "t", 0, "ab"), nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_BYTES, "z", 14, "0123456789abcd"), nullptr);
  const Bytes before = used(h);
  EXPECT_EQ(tlv_witem(h, TLV_TEXT, "t", 0, "far too long for it"), nullptr);
  EXPECT_EQ(err(), TLV_EFULL);
  EXPECT_EQ(used(h), before);
  ASSERT_NE(tlv_sitem(h, TLV_TEXT, "t"), nullptr);
  EXPECT_EQ(tlv_wcur(h, 0, "far too long for it"), nullptr);
  EXPECT_EQ(used(h), before);
  tlv_close(h);
}

// Removing the old item is what makes room for its replacement.
TEST_F(TlvBuffer, ReplaceUsesTheOldItemsRoom) {
  alignas(8) uint8_t mem[32] = {};
  TLV_ADM *h = tlvopen(ctx, mem, 32, 0, nullptr, 0, nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_BYTES, "z", 4, "0123"), nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_BYTES, "t", 10, "0123456789"), nullptr);  // 16 + 10 used
  const uint8_t twelve[12] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  TLV_ITEMREF *ref = tlv_witem(h, TLV_BYTES, "t", 12, twelve);
  ASSERT_NE(ref, nullptr);
  Bytes want;
  item(want, TLV_BYTES, "z", {'0', '1', '2', '3'});
  item(want, TLV_BYTES, "t", Bytes(twelve, twelve + 12));
  EXPECT_EQ(used(h), want);
  tlv_close(h);
}

TEST_F(TlvBuffer, ExtendCurrentItem) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "t", 0, "abc"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "u", 0, "x"), nullptr);
  ASSERT_NE(tlv_sitem(h, TLV_TEXT, "t"), nullptr);
  TLV_ITEMREF *ref = tlv_wad(h, 0, "de");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "abcde");
  EXPECT_EQ(tlv_length(ref->item), 4 + 2 + 6);
  EXPECT_EQ(h->end, ref->item + 12);  // moved behind u
  const std::string big(600, 'q');  // needs growth
  ASSERT_NE(ref = tlv_wad(h, 0, big.c_str()), nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "abcde" + big);
  tlv_close(h);
}

TEST_F(TlvBuffer, MoveToEnd) {
  TLV_ADM *h = open();
  for (const char *n : {"a", "b", "c"}) ASSERT_NE(tlv_witem(h, TLV_TEXT, n, 0, n), nullptr);
  ASSERT_NE(tlv_sitem(h, TLV_TEXT, "a"), nullptr);
  TLV_ITEMREF *ref = tlv_mvlast(h);
  ASSERT_NE(ref, nullptr);
  std::string names;
  for (ref = tlv_sstart(h); ref; ref = tlv_snext(h)) names += tlv_dataFid(ref->item);
  EXPECT_EQ(names, "bca");
  EXPECT_EQ(tlv_admEffSize(h), 3 * 8);  // the old place was compacted away
  tlv_close(h);
}

TEST_F(TlvBuffer, ProtectedAreaAndReplaceAll) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "a", 0, "1"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "p", 0, "2"), nullptr);
  ASSERT_EQ(tlv_prot(h, TLV_TEXT, "p"), 0);
  EXPECT_STREQ(tlv_dataFid(h->start), "p");
  EXPECT_EQ(h->protEnd, h->start + 8);
  ASSERT_NE(tlv_sitem(h, TLV_TEXT, "p"), nullptr);
  EXPECT_EQ(tlv_dcur(h), -1);
  EXPECT_EQ(err(), TLV_EPROT);
  EXPECT_EQ(tlv_witem(h, TLV_TEXT, "p", 0, "longer than it"), nullptr);
  EXPECT_EQ(err(), TLV_EPROT);
  // tlv_wall answers 0 on failure (the error number says why), nonzero on
  // success, as its callers read it.
  EXPECT_EQ(tlv_wall(h, 8, h->start), 0);
  EXPECT_EQ(err(), TLV_EPROT);
  tlv_dall(h);
  EXPECT_EQ(tlv_admEffSize(h), 8);  // the protected item stays
  EXPECT_NE(tlv_sitem(h, TLV_TEXT, "p"), nullptr);
  EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "a"), nullptr);
  tlv_close(h);

  h = open(4);
  Bytes block;
  item(block, TLV_TEXT, "x", text("a longer value than the buffer holds"));
  item(block, 0xC401, "", {1, 2, 3});
  ASSERT_NE(tlv_wall(h, static_cast<int32_t>(block.size() - 1), block.data()), 0);  // grows
  EXPECT_EQ(used(h), block);  // end rounded up to even over a zero pad byte
  EXPECT_EQ(tlv_cur(h), h->start);
  ASSERT_NE(tlv_wall(h, 0, nullptr), 0);
  EXPECT_EQ(tlv_admEffSize(h), 0);

  // Every refusal answers 0 and leaves the buffer as it was.
  uint8_t fixed[8] = {};
  TLV_ADM *small = tlvopen(ctx, fixed, sizeof fixed, 0, nullptr, 0, nullptr);
  ASSERT_NE(small, nullptr);
  struct Refused {
    TLV_ADM *buffer;
    int32_t length;
    const void *block;
    int error;
  } refused[] = {
      {h, -2, block.data(), TLV_EARG},
      {h, 4, nullptr, TLV_EARG},
      {small, static_cast<int32_t>(block.size()), block.data(), TLV_EFULL},  // caller memory cannot grow
  };
  for (const Refused &r : refused) {
    tlvcerrno(ctx);
    EXPECT_EQ(tlv_wall(r.buffer, r.length, r.block), 0) << r.length;
    EXPECT_EQ(err(), r.error) << r.length;
    EXPECT_EQ(tlv_admEffSize(r.buffer), 0) << r.length;
  }
  EXPECT_EQ(tlv_wall(nullptr, 4, block.data()), 0);
  tlv_close(small);
  tlv_close(h);
}

struct Seen {
  int event;
  bool item;
  intptr_t user;
};
std::vector<Seen> seen;
void record(int event, TLV_ADM *, TLV_ITEM *item, uint8_t *, intptr_t user) {
  seen.push_back({event, item != nullptr, user});
}

TEST_F(TlvBuffer, AccessProcedures) {
  seen.clear();
  TLV_ADM *h = open();
  // The user data carries a pointer whole, whatever its high bits.
  static int owner;
  const intptr_t mine = reinterpret_cast<intptr_t>(&owner) | (intptr_t{1} << 40);
  TLV_ACCE *on = tlv_acce_newAccessProc(h, record, 1);
  TLV_ACCE *off = tlv_acce_newAccessProc(h, record, 100);
  ASSERT_NE(on, nullptr);
  tlv_acce_setData(on, mine);
  tlv_acce_accessOff(off);
  EXPECT_EQ(tlv_acce_data(off), 100);
  EXPECT_EQ(tlv_acce_data(on), mine);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "a", 0, "1"), nullptr);
  ASSERT_EQ(tlv_dcur(h), 0);
  Bytes block;
  item(block, TLV_TEXT, "b", text("2"));
  ASSERT_NE(tlv_wall(h, static_cast<int32_t>(block.size()), block.data()), 0);
  tlv_dall(h);
  tlv_acce_deleteAccessProc(h, on);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "c", 0, "3"), nullptr);
  ASSERT_EQ(seen.size(), 4u);
  for (const Seen &s : seen) EXPECT_EQ(s.user, mine);
  EXPECT_EQ(seen[0].event, TLV_EV_WRITE);
  EXPECT_TRUE(seen[0].item);
  EXPECT_EQ(seen[1].event, TLV_EV_DELETE);
  EXPECT_EQ(seen[2].event, TLV_EV_WALL);
  EXPECT_FALSE(seen[2].item);
  EXPECT_EQ(seen[3].event, TLV_EV_DALL);
  tlv_close(h);  // releases the remaining record
}

TEST_F(TlvBuffer, DeleteEmptyAndNamed) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "empty", 0, ""), nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_BYTES, "one", 1, "x"), nullptr);
  ASSERT_NE(tlv_wnid(h, 0xC401, 0, nullptr), nullptr);  // unnamed, length 4
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "full", 0, "yes"), nullptr);
  ASSERT_NE(tlv_wnid(h, 0xC402, 2, "ab"), nullptr);
  tlv_dempty(h);
  std::string names;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h))
    names += tlv_typeFid(ref->item) ? tlv_dataFid(ref->item) : "#";
  EXPECT_EQ(names, "full#");
  EXPECT_EQ(tlv_dlst(h), 0);
  EXPECT_EQ(tlv_dlst(h), -1);  // no named item left
  ASSERT_NE(tlv_sstart(h), nullptr);
  EXPECT_EQ(tlv_typeGet(h->ref.item), 0xC402);
  tlv_close(h);
}

TEST_F(TlvBuffer, CompactionKeepsTheCurrentItem) {
  TLV_ADM *h = open();
  for (const char *n : {"a", "b", "c"}) ASSERT_NE(tlv_witem(h, TLV_TEXT, n, 0, n), nullptr);
  ASSERT_EQ(tlv_ditem(h, TLV_BYTES, "a"), 0);
  ASSERT_NE(tlv_sitem(h, TLV_TEXT, "c"), nullptr);
  ASSERT_EQ(tlv_opt(h), 16);
  EXPECT_STREQ(tlv_dataFid(h->ref.item), "c");
  ASSERT_EQ(tlv_ditem(h, TLV_BYTES, "b"), 0);  // the cursor stays on the deleted b
  ASSERT_EQ(tlv_opt(h), 8);
  EXPECT_STREQ(tlv_dataFid(h->ref.item), "c");  // the item that followed it
  tlv_admSetBufType(h, TLV_F_NOCOMPACT);
  ASSERT_EQ(tlv_ditem(h, TLV_BYTES, "c"), 0);
  EXPECT_EQ(tlv_opt(h), 8);  // never compacted
  tlv_close(h);
}

void onResize(uint8_t *, uint8_t *, int32_t grow) { seen.push_back({grow, true, 0}); }

TEST_F(TlvBuffer, GrowthSteps) {
  seen.clear();
  TLV_ADM *h = open(400);
  tlv_admSetResizeProc(h, onResize);
  ASSERT_EQ(tlv_lexp(h, 10, 1), 0);  // a quarter of 400
  EXPECT_EQ(tlv_admBufSize(h), 500u);
  ASSERT_EQ(tlv_lexp(h, 200, 1), 0);  // a quarter is too little: need + 256
  EXPECT_EQ(tlv_admBufSize(h), 956u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].event, 100);
  EXPECT_EQ(seen[1].event, 456);
  ASSERT_EQ(tlv_lexp(h, 64400, 1), 0);  // need + 256 would pass the limit
  EXPECT_EQ(tlv_admBufSize(h), TLV_MAXBUF);  // capped
  EXPECT_EQ(tlv_lexp(h, 1, 1), -1);
  EXPECT_EQ(err(), TLV_EFULL);
  EXPECT_EQ(tlv_lexp(h, 0, 0), 0);  // free room suffices
  tlv_close(h);

  alignas(8) uint8_t mem[16];
  h = tlvopen(ctx, mem, 16, 0, nullptr, 0, nullptr);
  EXPECT_EQ(tlv_lexp(h, 100, 0), -1);
  EXPECT_EQ(err(), TLV_EFULL);
  tlv_close(h);
}

TEST_F(TlvBuffer, ResizeToOpeningSize) {
  TLV_ADM *h = open(512);
  const std::string v(100, 'v');
  for (int i = 0; i < 20; ++i) ASSERT_NE(tlv_witem(h, TLV_TEXT, std::to_string(i).c_str(), 0, v.c_str()), nullptr);
  ASSERT_GT(tlv_admBufSize(h), 512u);
  for (int i = 1; i < 20; ++i) ASSERT_EQ(tlv_ditem(h, TLV_BYTES, std::to_string(i).c_str()), 0);
  EXPECT_EQ(tlv_admResizeToOrg(h), h);
  EXPECT_EQ(tlv_admBufSize(h), 512u);
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_TEXT, "0");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), v);
  tlv_close(h);
}

TEST_F(TlvBuffer, BadArgumentsAndLocks) {
  TLV_ADM *h = open();
  EXPECT_EQ(tlv_witem(h, 0, "x", 0, "1"), nullptr);
  EXPECT_EQ(err(), TLV_EARG);
  EXPECT_EQ(tlv_witem(h, TLV_TEXT, nullptr, 0, "1"), nullptr);
  EXPECT_EQ(tlv_dcur(h), -1);
  EXPECT_EQ(err(), TLV_ENOCUR);
  tlvcerrno(ctx);
  EXPECT_EQ(err(), 0);
  tlvserrno(ctx, 42);
  EXPECT_EQ(err(), 42);
  h->lockCount = 1;
  EXPECT_EQ(tlv_close(h), -1);
  h->lockCount = 0;
  EXPECT_EQ(tlv_close(h), 0);
}

TEST_F(TlvBuffer, PackageEntries) {
  EXPECT_EQ(tlvcfile(ctx, 0, 7, 8, 9), 7);
  EXPECT_EQ(tlvcfile(ctx, 1, 0, 0, 0), 7);
  EXPECT_EQ(tlvcfile(ctx, 2, 0, 0, 0), 8);
  EXPECT_EQ(*reinterpret_cast<uint8_t *>(tlvcfile(ctx, 3, 0, 0, 0)), 9);
  EXPECT_EQ(tlvcfile(ctx, 4, 0, 0, 0), 0);
  TLV_ADM *h = open();
  uint16_t bits = 0x4000;
  EXPECT_EQ(tlv_btyp(h, 3, bits), 0);
  EXPECT_EQ(tlv_btyp(h, 1, bits), 1);
  EXPECT_EQ(tlv_btyp(h, 2, bits), 0);
  EXPECT_EQ(tlv_btyp(h, 1, bits), 0);
  EXPECT_NE(tlvbidroot(ctx), nullptr);
  tlv_close(h);
}

}  // namespace

// Hash-indexed buffers: lookups through the front index with linear probing,
// the walk behind the front area, deletes and writes that keep the index
// valid, loading and copying indexed buffers.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_fixture.h"

namespace {

using tlvtest::Bytes;
using tlvtest::item;
using tlvtest::text;

struct Entry {
  uint16_t type;
  std::string name;
  Bytes value;
};

// An indexed buffer image: the index item, then the named items, each
// entered at its home slot or the next free one.
Bytes indexedItems(int slots, const std::vector<Entry> &items) {
  Bytes b;
  item(b, TLV_HINDEX, "", Bytes(2 * slots, 0));
  for (const Entry &e : items) {
    const size_t off = b.size();
    item(b, e.type, e.name, e.value);
    int s = tlv_csgn(e.name.c_str(), 0, slots);
    while (b[4 + 2 * s] || b[5 + 2 * s]) s = (s + 1) % slots;
    b[4 + 2 * s] = static_cast<uint8_t>(off >> 8);
    b[5 + 2 * s] = static_cast<uint8_t>(off);
  }
  return b;
}

// The same with one named text item per (name, value).
Bytes indexed(int slots, const std::vector<std::pair<std::string, std::string>> &items) {
  std::vector<Entry> entries;
  for (const auto &[name, value] : items) entries.push_back({TLV_TEXT, name, text(value)});
  return indexedItems(slots, entries);
}

// The first names of the form nN whose home slot among `slots` is `home`.
std::vector<std::string> namesAt(int slots, int home, size_t count) {
  std::vector<std::string> out;
  for (int i = 0; out.size() < count && i < 100000; ++i) {
    std::string n = "n" + std::to_string(i);
    if (tlv_csgn(n.c_str(), 0, slots) == home) out.push_back(n);
  }
  return out;
}

class TlvHash : public tlvtest::Ctx {
 protected:
  TLV_ADM *load(const Bytes &image) {
    TLV_ADM *h = open();
    EXPECT_EQ(tlv_hmv(image.data(), static_cast<int32_t>(image.size()), nullptr, 1, h), 0);
    root()->statOn = 1;
    return h;
  }
  TLV_BIDROOT *root() { return tlvbidroot(ctx); }
  long searches() { return root()->searches; }
  long misses() { return root()->misses; }
};

// The hash is a square, so with 4 slots no name has home slot 3 (squares
// are 0 or 1 modulo 4); 5 slots and home slot 4 show the wrap instead.
TEST_F(TlvHash, ProbeWrapsToSlotZero) {
  EXPECT_TRUE(namesAt(4, 3, 1).empty());
  const auto names = namesAt(5, 4, 2);
  ASSERT_EQ(names.size(), 2u);
  const Bytes image = indexed(5, {{names[0], "first"}, {names[1], "second"}});
  EXPECT_EQ(image[4 + 2 * 4] << 8 | image[5 + 2 * 4], 14);  // home slot 4, behind the 14-byte index
  const int second = image[4] << 8 | image[5];              // slot 0 after the wrap
  EXPECT_GT(second, 14);
  TLV_ADM *h = load(image);
  EXPECT_TRUE(tlv_admBufType(h, TLV_F_INDEXED));
  EXPECT_EQ(h->slots, 5);
  EXPECT_EQ(h->dynamic, h->end);
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_TEXT, names[1].c_str());
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->item, h->start + second);
  EXPECT_EQ(tlvtest::textAt(ref), "second");
  EXPECT_EQ(searches(), 1);
  EXPECT_EQ(misses(), 0);
  tlv_close(h);
}

// Names that share their first characters, their length or all but their
// last character, of every length around the word sizes the probe compares
// by, in text items and in constructors (whose name has a pad byte when its
// length is even), all on one crowded index: every name finds its own item
// and value, as the plain walk does; a name that is one of them cut short or
// made longer is no hit.
TEST_F(TlvHash, ProbeTellsNamesApartAsTheWalkDoes) {
  const std::vector<std::string> names = {"a",        "b",        "ab",        "abc",        "abd",
                                          "abcd",     "abce",     "abcdefg",   "abcdefh",    "abcdefgh",
                                          "abcdefgi", "bbcdefgh", "abcdefghi", "abcdefghij", "abcdefghijklmnop",
                                          "abcdefghijklmnoq", "abcdefghijklmnopq", "xbcdefghijklmnopq"};
  std::vector<Entry> entries;
  for (size_t i = 0; i < names.size(); ++i) {
    const uint16_t type = i % 3 == 2 ? TLV_NAMEDCONS : TLV_TEXT;
    entries.push_back({type, names[i], text("v" + std::to_string(i))});
  }
  const Bytes image = indexedItems(static_cast<int>(names.size()) + 1, entries);
  TLV_ADM *h = load(image);
  TLV_ADM *plain = open();
  ASSERT_EQ(tlv_hmv(image.data(), static_cast<int32_t>(image.size()), nullptr, 1, plain), 0);
  ASSERT_EQ(tlv_dfdecl(plain), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    TLV_ITEMREF *ref = tlv_sitem(h, TLV_BYTES, names[i].c_str());
    ASSERT_NE(ref, nullptr);
    TLV_ITEMREF *walked = tlv_sitem(plain, TLV_BYTES, names[i].c_str());
    ASSERT_NE(walked, nullptr);
    EXPECT_EQ(ref->item - h->start, walked->item - plain->start);
    EXPECT_EQ(ref->value - h->start, walked->value - plain->start);
    EXPECT_EQ(tlvtest::textAt(ref), "v" + std::to_string(i));
  }
  EXPECT_EQ(misses(), 0);
  for (const char *absent : {"", "abcdefghijklmno", "abcdefghijklmnopqr", "abcdefghijk", "abcdefgj", "bc"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(tlv_sitem(h, TLV_BYTES, absent), nullptr);
  }
  EXPECT_EQ(misses(), 6);
  tlv_close(plain);
  tlv_close(h);
}

// A handle loaded again and again, with other names at the same offsets
// each time (its memory may be the same as two loads before), answers from
// what it holds now: the names of the current load are found, those of the
// one before are not.
TEST_F(TlvHash, LookupsFollowEachLoad) {
  const Bytes first = indexed(8, {{"alpha", "1"}, {"bravo", "2"}, {"cobra", "3"}});
  const Bytes second = indexed(8, {{"delta", "4"}, {"eagle", "5"}, {"fable", "6"}});
  TLV_ADM *h = load(first);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const bool odd = round % 2;
    const Bytes &image = odd ? second : first;
    ASSERT_EQ(tlv_hmv(image.data(), static_cast<int32_t>(image.size()), nullptr, 1, h), 0);
    const char *const mine[] = {odd ? "delta" : "alpha", odd ? "eagle" : "bravo", odd ? "fable" : "cobra"};
    const char *const theirs[] = {odd ? "alpha" : "delta", odd ? "bravo" : "eagle", odd ? "cobra" : "fable"};
    for (int i = 0; i < 3; ++i) {
      TLV_ITEMREF *ref = tlv_sitem(h, TLV_TEXT, mine[i]);
      ASSERT_NE(ref, nullptr) << mine[i];
      EXPECT_EQ(tlvtest::textAt(ref), std::to_string(i + (odd ? 4 : 1)));
      EXPECT_EQ(tlv_sitem(h, TLV_TEXT, theirs[i]), nullptr) << theirs[i];
    }
  }
  tlv_close(h);
}

TEST_F(TlvHash, MissWalksBehindTheFrontArea) {
  TLV_ADM *h = load(indexed(8, {{"alpha", "1"}, {"beta", "2"}}));
  ASSERT_NE(tlv_wapp(h, TLV_TEXT, "gamma", 0, "3"), nullptr);  // appended behind the front area
  EXPECT_GE(h->ref.item, h->dynamic);
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_TEXT, "gamma");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "3");
  EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "delta"), nullptr);
  EXPECT_EQ(misses(), searches());  // the wapp looked too
  // Unnamed lookups start behind the front area and never see the index.
  EXPECT_EQ(tlv_sitem(h, 0xC420, nullptr), nullptr);
  tlv_close(h);
}

TEST_F(TlvHash, DeletedIndexedItemEndsLookupAndRevives) {
  TLV_ADM *h = load(indexed(8, {{"alpha", "long value"}, {"beta", "2"}}));
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_TEXT, "alpha");
  ASSERT_NE(ref, nullptr);
  uint8_t *at = ref->item;
  ASSERT_EQ(tlv_dcur(h), 0);
  EXPECT_EQ(tlv_typeGet(at), TLV_DELNAMED);
  EXPECT_STREQ(tlv_dataFid(at), "alpha");
  const long missesBefore = misses();
  EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "alpha"), nullptr);
  EXPECT_EQ(misses(), missesBefore);  // ended at the slot, no walk
  ASSERT_NE(tlv_tsitem(h, TLV_TEXT, "alpha"), nullptr);
  ASSERT_NE(ref = tlv_witem(h, TLV_TEXT, "alpha", 0, "short"), nullptr);
  EXPECT_EQ(ref->item, at);  // revived in place
  EXPECT_EQ(tlv_typeGet(at), TLV_TEXT);
  EXPECT_EQ(tlvtest::textAt(tlv_sitem(h, TLV_TEXT, "alpha")), "short");
  tlv_close(h);
}

TEST_F(TlvHash, TooLongTextMovesBehindTheFrontArea) {
  TLV_ADM *h = load(indexed(8, {{"alpha", "1"}, {"beta", "2"}}));
  uint8_t *at = tlv_sitem(h, TLV_TEXT, "alpha")->item;
  TLV_ITEMREF *ref = tlv_witem(h, TLV_TEXT, "alpha", 0, "a value that does not fit");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlv_typeGet(at), TLV_DELETED);  // name dropped: probes pass over it
  EXPECT_GE(ref->item, h->dynamic);
  ASSERT_NE(ref = tlv_sitem(h, TLV_TEXT, "alpha"), nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "a value that does not fit");
  EXPECT_NE(tlv_sitem(h, TLV_TEXT, "beta"), nullptr);  // the front area did not move
  EXPECT_EQ(tlv_opt(h), h->end - h->start);
  EXPECT_EQ(tlvtest::textAt(tlv_sitem(h, TLV_TEXT, "beta")), "2");
  tlv_close(h);
}

TEST_F(TlvHash, DeleteAllKeepsTheIndex) {
  TLV_ADM *h = load(indexed(8, {{"alpha", "1"}, {"beta", "2"}}));
  ASSERT_NE(tlv_wapp(h, TLV_TEXT, "gamma", 0, "3"), nullptr);
  uint8_t *front = h->dynamic;
  tlv_dall(h);
  EXPECT_EQ(h->end, front);
  EXPECT_EQ(tlv_typeGet(h->start), TLV_HINDEX);
  EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "alpha"), nullptr);
  EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "gamma"), nullptr);
  ASSERT_NE(tlv_sstart(h), nullptr);
  EXPECT_EQ(h->ref.item, h->start);  // the index is the only live item
  EXPECT_EQ(tlv_snext(h), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "beta", 0, "9"), nullptr);
  EXPECT_EQ(tlvtest::textAt(tlv_sitem(h, TLV_TEXT, "beta")), "9");
  tlv_close(h);
}

TEST_F(TlvHash, LoadSizes) {
  Bytes image;
  item(image, 0xC401, "", Bytes(96, 1));
  TLV_ADM *h = open();
  ASSERT_EQ(tlv_hmv(image.data(), 100, nullptr, 0, h), 0);
  EXPECT_EQ(tlv_admBufSize(h), 612u);
  EXPECT_FALSE(tlv_admBufType(h, TLV_F_INDEXED));
  EXPECT_EQ(tlv_admEffSize(h), 100);
  EXPECT_EQ(h->compactMark, 0);
  Bytes big(65400, 0);
  big[0] = 0xC4;
  big[1] = 0x01;
  big[2] = static_cast<uint8_t>(65400 >> 8);
  big[3] = static_cast<uint8_t>(65400 & 0xFF);
  ASSERT_EQ(tlv_hmv(big.data(), 65400, nullptr, 1, h), 0);
  EXPECT_EQ(tlv_admBufSize(h), TLV_MAXBUF);
  EXPECT_EQ(tlv_hmv(nullptr, 4, nullptr, 1, h), 90);
  EXPECT_EQ(tlv_hmv(big.data(), 4, nullptr, 1, nullptr), 90);
  tlv_close(h);
}

TEST_F(TlvHash, LoadFromConstructor) {
  const Bytes inner = indexed(4, {{"k", "v"}});
  Bytes outer;
  item(outer, TLV_NAMEDCONS, "ob", inner);
  TLV_ADM *h = open();
  int result = -1;
  ASSERT_EQ(tlv_hload(h, outer.data(), &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tlvtest::used(h), inner);
  EXPECT_NE(tlv_sitem(h, TLV_TEXT, "k"), nullptr);

  Bytes plain;
  item(plain, TLV_NAMEDCONS, "ob", text("no index"));
  uint8_t *before = h->start;
  ASSERT_EQ(tlv_hload(h, plain.data(), &result), 0);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(h->start, before);
  EXPECT_EQ(tlv_hload(nullptr, plain.data(), &result), 90);
  tlv_close(h);
}

TEST_F(TlvHash, CopyAndDrop) {
  TLV_ADM *src = load(indexed(8, {{"alpha", "1"}, {"beta", "2"}}));
  ASSERT_NE(tlv_wapp(src, TLV_TEXT, "gamma", 0, "3"), nullptr);
  TLV_ADM *dst = open();
  ASSERT_EQ(tlv_hcpbuf(src, dst), 0);
  EXPECT_TRUE(tlv_admBufType(dst, TLV_F_INDEXED));
  EXPECT_EQ(dst->dynamic - dst->start, src->dynamic - src->start);
  EXPECT_EQ(tlvtest::used(dst), tlvtest::used(src));
  EXPECT_NE(tlv_sitem(dst, TLV_TEXT, "gamma"), nullptr);
  ASSERT_EQ(tlv_dfdecl(dst), 0);
  EXPECT_FALSE(tlv_admBufType(dst, TLV_F_INDEXED));
  EXPECT_EQ(dst->dynamic, dst->start);
  EXPECT_EQ(tlvtest::textAt(tlv_sitem(dst, TLV_TEXT, "beta")), "2");  // found by the walk
  EXPECT_EQ(tlv_hcpbuf(src, nullptr), 90);
  tlv_close(src);
  tlv_close(dst);
}

}  // namespace

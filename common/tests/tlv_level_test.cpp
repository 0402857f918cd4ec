// Nested levels: writing and reading constructors through levels, growth
// through nested parents, levels without a parent, handles on constructor
// values, and constructors whose lengths do not fit their buffers.
#include <cstdio>
#include <functional>
#include <random>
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

class TlvLevel : public Ctx {
 protected:
  // A buffer on the caller's memory holding exactly the given bytes.
  TLV_ADM *onBytes(Bytes &b) {
    TLV_ADM *h = tlvopen(ctx, b.data(), static_cast<int32_t>(b.size()), static_cast<int32_t>(b.size()), nullptr,
                         0, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  // Texts of the live items of h, in order.
  static std::vector<std::string> texts(TLV_ADM *h) {
    std::vector<std::string> out;
    for (TLV_ITEMREF *r = tlv_sstart(h); r; r = tlv_snext(h)) out.push_back(reinterpret_cast<char *>(r->value));
    return out;
  }
};

TEST_F(TlvLevel, WriteLevelBuildsConstructorAtTheEnd) {
  TLV_ADM *parent = open();
  ASSERT_NE(tlv_witem(parent, TLV_TEXT, "first", 0, "1"), nullptr);
  TLV_ADM *level = tlvloa(ctx, parent, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(tlv_admFather(level), parent);
  ASSERT_NE(tlv_witem(level, TLV_TEXT, "a", 0, "xy"), nullptr);
  ASSERT_NE(tlv_wnid(level, 0xC401, 3, "\x01\x02\x03"), nullptr);

  Bytes inner, expect;
  item(inner, TLV_TEXT, "a", text("xy"));
  item(inner, 0xC401, "", {1, 2, 3});
  item(expect, TLV_TEXT, "first", text("1"));
  item(expect, TLV_NAMEDCONS, "ob", inner);
  // 4 + "ob", NUL, pad + the two items, each rounded up to even.
  EXPECT_EQ(tlv_lend(level), 4 + 4 + 10 + 8);
  EXPECT_EQ(used(parent), expect);
  ASSERT_NE(parent->ref.item, nullptr);
  EXPECT_EQ(tlv_typeGet(parent->ref.item), TLV_NAMEDCONS);
  EXPECT_EQ(tlv_admFather(level), nullptr);
  EXPECT_EQ(tlv_close(level), 0);
  // Further writes go behind the constructor.
  ASSERT_NE(tlv_witem(parent, TLV_TEXT, "last", 0, "z"), nullptr);
  item(expect, TLV_TEXT, "last", text("z"));
  EXPECT_EQ(used(parent), expect);
}

TEST_F(TlvLevel, ReopenedExistingConstructorKeepsItsItems) {
  Bytes inner, b;
  item(inner, TLV_TEXT, "x", text("old"));
  item(b, TLV_NAMEDCONS, "ob", inner);
  item(b, TLV_TEXT, "y", text("after"));
  TLV_ADM *parent = open();
  ASSERT_NE(tlv_wall(parent, static_cast<int32_t>(b.size()), b.data()), 0);

  TLV_ADM *level = tlvlow(ctx, parent, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(texts(level), (std::vector<std::string>{"old"}));
  ASSERT_NE(tlv_witem(level, TLV_TEXT, "z", 0, "new"), nullptr);
  EXPECT_EQ(tlv_lcl(level), 4 + 4 + 10 + 10);

  // The constructor moved to the end and grew by the new item.
  Bytes grown, expect;
  item(grown, TLV_TEXT, "x", text("old"));
  item(grown, TLV_TEXT, "z", text("new"));
  item(expect, TLV_TEXT, "y", text("after"));
  item(expect, TLV_NAMEDCONS, "ob", grown);
  EXPECT_EQ(used(parent), expect);
}

TEST_F(TlvLevel, UnnamedConstructorFoundByNid) {
  TLV_ADM *parent = open();
  TLV_ADM *level = tlvloa(ctx, parent, 0xD403, "ignored", nullptr);
  ASSERT_NE(level, nullptr);
  tlv_witem(level, TLV_TEXT, "p0", 0, "v");
  EXPECT_EQ(tlv_lcl(level), 4 + 10);  // no name written
  TLV_ADM *again = tlvlow(ctx, parent, 0xD403, nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(texts(again), (std::vector<std::string>{"v"}));
  tlv_lcl(again);
  EXPECT_EQ(tlv_admEffSize(parent), 4 + 10);  // still the one constructor
}

TEST_F(TlvLevel, ReadLevel) {
  Bytes inner, b;
  item(inner, TLV_TEXT, "x", text("one"));
  item(inner, TLV_TEXT, "y", text("two"));
  item(b, TLV_NAMEDCONS, "ob", inner);
  TLV_ADM *parent = open();
  tlv_wall(parent, static_cast<int32_t>(b.size()), b.data());

  EXPECT_EQ(tlv_lor(parent, TLV_NAMEDCONS, "none", nullptr), nullptr);
  EXPECT_EQ(tlv_lor(parent, TLV_TEXT, "ob", nullptr), nullptr);
  EXPECT_EQ(err(), TLV_ENOCONS);

  TLV_ADM *level = tlv_lor(parent, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(tlv_admEffSize(level), static_cast<int32_t>(inner.size()));
  EXPECT_EQ(texts(level), (std::vector<std::string>{"one", "two"}));
  // A read level never grows and never compacts the parent's constructor.
  EXPECT_EQ(tlv_witem(level, TLV_TEXT, "z", 0, "three"), nullptr);
  EXPECT_EQ(err(), TLV_EREADONLY);
  EXPECT_EQ(tlv_opt(level), static_cast<int32_t>(inner.size()));
  EXPECT_EQ(used(parent), b);
  EXPECT_EQ(tlv_lcl(level), static_cast<int32_t>(b.size()));
  EXPECT_EQ(used(parent), b);
}

TEST_F(TlvLevel, TypeAndFatherErrors) {
  TLV_ADM *parent = open();
  EXPECT_EQ(tlvloa(ctx, parent, TLV_TEXT, "x", nullptr), nullptr);
  EXPECT_EQ(err(), TLV_ENOCONS);
  EXPECT_EQ(tlvlow(ctx, parent, 0xC401, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), TLV_ENOCONS);
  EXPECT_EQ(tlv_lend(parent), -1);
  EXPECT_EQ(err(), TLV_ENOFATHER);
  EXPECT_EQ(tlv_lcl(parent), -1);
  // A protected constructor is not reopened for writing; a named text of the
  // same name is no constructor.
  tlv_witem(parent, TLV_TEXT, "t", 0, "text");
  TLV_ADM *level = tlvloa(ctx, parent, TLV_NAMEDCONS, "ob", nullptr);
  tlv_lcl(level);
  ASSERT_EQ(tlv_prot(parent, TLV_NAMEDCONS, "ob"), 0);
  EXPECT_EQ(tlvlow(ctx, parent, TLV_NAMEDCONS, "ob", nullptr), nullptr);
  EXPECT_EQ(err(), TLV_EPROT);
  EXPECT_EQ(tlvlow(ctx, parent, TLV_NAMEDCONS, "t", nullptr), nullptr);
  EXPECT_EQ(err(), TLV_ENOCONS);
}

TEST_F(TlvLevel, LevelOnCallerMemoryStopsAtItsLimit) {
  Bytes mem(64, 0);
  TLV_ADM *parent = tlvopen(ctx, mem.data(), 64, 0, nullptr, 0, nullptr);
  TLV_ADM *level = tlvloa(ctx, parent, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(tlv_witem(level, TLV_TEXT, "a", 0, std::string(40, 'a').c_str()), nullptr);
  EXPECT_EQ(tlv_witem(level, TLV_TEXT, "b", 0, std::string(20, 'b').c_str()), nullptr);
  EXPECT_EQ(err(), TLV_EFULL);
  EXPECT_GT(tlv_lcl(level), 0);
  EXPECT_EQ(tlv_mxesiz(parent), tlv_admEffSize(parent));
}

// Levels two deep whose items need far more than the parent's first memory:
// the parent grows (and moves) under both levels.
TEST_F(TlvLevel, NestedLevelsGrowTheParent) {
  TLV_ADM *parent = open(16);
  TLV_ADM *outer = tlvloa(ctx, parent, TLV_NAMEDCONS, "outer", nullptr);
  ASSERT_NE(outer, nullptr);
  tlv_witem(outer, TLV_TEXT, "head", 0, "h");
  TLV_ADM *inner = tlvloa(ctx, outer, 0xD401, nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  std::vector<std::string> want;
  for (int i = 0; i < 60; ++i) {
    want.push_back(std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i));
    ASSERT_NE(tlv_witem(inner, TLV_TEXT, ("n" + std::to_string(i)).c_str(), 0, want.back().c_str()), nullptr) << i;
  }
  ASSERT_GT(tlv_lcl(inner), 0);
  tlv_witem(outer, TLV_TEXT, "tail", 0, "t");
  ASSERT_GT(tlv_lcl(outer), 0);
  EXPECT_GT(tlv_admBufSize(parent), 3000u);

  TLV_ADM *r1 = tlv_lor(parent, TLV_NAMEDCONS, "outer", nullptr);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(tlv_admEffSize(r1) + 4 + 6, tlv_admEffSize(parent));
  TLV_ADM *r2 = tlv_lor(r1, 0xD401, nullptr, nullptr);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(texts(r2), want);
  EXPECT_EQ(tlv_sfval(r1, "tail") != nullptr, true);
  tlv_lcl(r2);
  tlv_lcl(r1);
}

TEST_F(TlvLevel, LevelWithoutParent) {
  TLV_ADM *level = tlvloa(ctx, nullptr, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(level, nullptr);
  std::vector<std::string> want;
  for (int i = 0; i < 30; ++i) {  // beyond the first 512 bytes: the block moves
    want.push_back(std::string(30, 'v') + std::to_string(i));
    ASSERT_NE(tlv_witem(level, TLV_TEXT, ("i" + std::to_string(i)).c_str(), 0, want.back().c_str()), nullptr);
  }
  const int32_t len = tlv_lend(level);
  ASSERT_GT(len, 512);
  uint8_t *block = tlv_admBufStart(level);
  EXPECT_EQ(tlv_typeGet(block), TLV_NAMEDCONS);
  EXPECT_EQ(tlv_length(block), len);
  EXPECT_STREQ(reinterpret_cast<char *>(block + 4), "ob");
  EXPECT_EQ(tlv_admEffSize(level), len);
  EXPECT_EQ(level->ref.item, block);
  EXPECT_EQ(tlv_close(level), 0);  // the block stays: it is the caller's now

  TLV_ADM *view = tlviopen(ctx, nullptr, block, nullptr, 0, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(texts(view), want);
  tlv_close(view);
  comfree(ctx, block);
}

TEST_F(TlvLevel, GivenHandleIsReopenedAsLevel) {
  TLV_ADM *parent = open();
  TLV_ADM *reuse = open();
  EXPECT_EQ(tlvloa(ctx, parent, TLV_NAMEDCONS, "a", reuse), reuse);
  tlv_witem(reuse, TLV_TEXT, "x", 0, "1");
  EXPECT_GT(tlv_lend(reuse), 0);
  EXPECT_EQ(tlv_lor(parent, TLV_NAMEDCONS, "a", reuse), reuse);
  EXPECT_EQ(texts(reuse), (std::vector<std::string>{"1"}));
  EXPECT_GT(tlv_lend(reuse), 0);
}

// A handle given to be reopened as a level must not be the parent itself
// nor one of the parent's own parents: the level would become its own
// father and every growth would walk up the levels for ever.
TEST_F(TlvLevel, AHandleIsNeverReopenedAsALevelOfItselfOrItsChildren) {
  TLV_ADM *parent = open(16);
  ASSERT_NE(tlv_witem(parent, TLV_TEXT, "k", 0, "v"), nullptr);
  const Bytes before = used(parent);
  struct Case {
    const char *what;
    TLV_ADM *(*opener)(COM_DLL *, TLV_ADM *, TLV_ADM *);
  } cases[] = {
      {"tlvloa", [](COM_DLL *c, TLV_ADM *p, TLV_ADM *l) { return tlvloa(c, p, 0xD401, nullptr, l); }},
      {"tlvlow", [](COM_DLL *c, TLV_ADM *p, TLV_ADM *l) { return tlvlow(c, p, 0xD401, nullptr, l); }},
      {"tlv_lor", [](COM_DLL *, TLV_ADM *p, TLV_ADM *l) { return tlv_lor(p, 0xD401, nullptr, l); }},
  };
  for (const Case &c : cases) {
    tlvcerrno(ctx);
    EXPECT_EQ(c.opener(ctx, parent, parent), nullptr) << c.what;
    EXPECT_EQ(err(), TLV_EARG) << c.what;
    EXPECT_EQ(tlv_admFather(parent), nullptr) << c.what;
    EXPECT_EQ(used(parent), before) << c.what;
  }
  // Two deep: the outer level's parent given as the handle of an inner level.
  TLV_ADM *outer = tlvloa(ctx, parent, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(tlv_witem(outer, TLV_TEXT, "a", 0, "1"), nullptr);
  for (const Case &c : cases) {
    tlvcerrno(ctx);
    EXPECT_EQ(c.opener(ctx, outer, parent), nullptr) << c.what;
    EXPECT_EQ(err(), TLV_EARG) << c.what;
    EXPECT_EQ(tlv_admFather(outer), parent) << c.what;
  }
  // The refused opens left both usable: the outer level grows the parent.
  ASSERT_NE(tlv_witem(outer, TLV_TEXT, "b", 0, std::string(600, 'b').c_str()), nullptr);
  ASSERT_GT(tlv_lcl(outer), 600);
  TLV_ADM *r = tlv_lor(parent, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(texts(r), (std::vector<std::string>{"1", std::string(600, 'b')}));
  tlv_lcl(r);
  EXPECT_NE(tlv_sfval(parent, "k"), nullptr);
}

// Fathers that lead back to a handle already passed (a damaged or misused
// handle) are refused by everything that walks up the levels, instead of
// walking round for ever.
TEST_F(TlvLevel, GrowthRefusesFathersThatLeadInACircle) {
  Bytes memA(16, 0), memB(16, 0);
  TLV_ADM *a = tlvopen(ctx, memA.data(), 16, 0, nullptr, 0, nullptr);
  TLV_ADM *b = tlvopen(ctx, memB.data(), 16, 0, nullptr, 0, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  struct Case {
    const char *what;
    TLV_ADM *aFather, *bFather;
  } cases[] = {
      {"its own father", a, nullptr},
      {"two in a circle", b, a},
      {"a circle above", b, b},
  };
  const std::string big(40, 'x');
  for (const Case &c : cases) {
    a->father = c.aFather;
    b->father = c.bFather;
    tlvcerrno(ctx);
    EXPECT_EQ(tlv_lexp(a, 100, 0), -1) << c.what;
    EXPECT_EQ(err(), TLV_EARG) << c.what;
    EXPECT_EQ(tlv_witem(a, TLV_TEXT, "t", 0, big.c_str()), nullptr) << c.what;
    EXPECT_EQ(tlv_wapp(a, TLV_TEXT, "t", 0, big.c_str()), nullptr) << c.what;
    EXPECT_EQ(tlv_lor(a, 0xD401, nullptr, nullptr), nullptr) << c.what;
    EXPECT_EQ(tlvloa(ctx, a, 0xD401, nullptr, nullptr), nullptr) << c.what;
  }
  a->father = b->father = nullptr;
  tlv_close(a);
  tlv_close(b);
}

TEST_F(TlvLevel, IndexedParentLosesItsIndex) {
  Bytes b;
  const uint16_t slot = static_cast<uint16_t>(tlv_csgn("k", 0, 2));
  Bytes index = {0, 0, 0, 0};
  index[slot * 2 + 1] = 8;  // offset of the item behind the 8-byte index
  item(b, TLV_HINDEX, "", index);
  item(b, TLV_TEXT, "k", text("v"));
  TLV_ADM *parent = open();
  ASSERT_EQ(tlv_hmv(b.data(), static_cast<int32_t>(b.size()), nullptr, 1, parent), 0);
  ASSERT_TRUE(tlv_admBufType(parent, TLV_F_INDEXED));
  TLV_ADM *level = tlvloa(ctx, parent, TLV_NAMEDCONS, "ob", nullptr);
  ASSERT_NE(level, nullptr);
  EXPECT_FALSE(tlv_admBufType(parent, TLV_F_INDEXED));
  tlv_lcl(level);
  EXPECT_NE(tlv_sfval(parent, "k"), nullptr);
}

TEST_F(TlvLevel, PlainHandleOnConstructorValue) {
  Bytes inner, b;
  item(inner, TLV_TEXT, "x", text("one"));
  item(b, TLV_NAMEDCONS, "ob", inner);
  TLV_ADM *h = tlviopen(ctx, nullptr, b.data(), "view", 0, "on ob");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tlv_admFather(h), nullptr);
  EXPECT_STREQ(tlv_admBufName(h), "view");
  EXPECT_EQ(texts(h), (std::vector<std::string>{"one"}));
  // It cannot grow.
  EXPECT_EQ(tlv_witem(h, TLV_TEXT, "y", 0, "more"), nullptr);
  EXPECT_EQ(err(), TLV_EFULL);
  // tlv_ireop takes any item.
  Bytes raw;
  item(raw, 0xC401, "", {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(tlv_ireop(h, raw.data()), 0);
  EXPECT_EQ(tlv_admBufStart(h), raw.data() + 4);
  EXPECT_EQ(tlv_ireop(h, nullptr), -1);
  EXPECT_EQ(err(), TLV_EARG);
}

// Constructors whose lengths do not fit: the open fails with the library's
// error and nothing outside the bytes is read (the buffers are exactly sized,
// so a sanitizer build sees any read beyond).
TEST_F(TlvLevel, CorruptConstructorsAreRefused) {
  struct Case {
    const char *what;
    Bytes bytes;
    int error;
  } cases[] = {
      {"length past the parent's end", {0xD0, 0x01, 0x01, 0x00, 0xC4, 0x02, 0x00, 0x04}, TLV_ECORRUPT},
      {"length shorter than the header", {0xD0, 0x01, 0x00, 0x02, 0, 0, 0, 0}, TLV_ECORRUPT},
      {"item behind runs past the end", {0xD0, 0x01, 0x00, 0x04, 0xC4, 0x05, 0x00, 0x40}, TLV_ECORRUPT},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = c.bytes;
    TLV_ADM *parent = onBytes(b);
    tlvcerrno(ctx);
    EXPECT_EQ(tlv_lor(parent, 0xD005, nullptr, nullptr), nullptr);
    EXPECT_EQ(tlvlow(ctx, parent, 0xD005, nullptr, nullptr), nullptr);
    EXPECT_EQ(err(), c.error);
    tlv_close(parent);
  }
  // Inner items that overrun their constructor: the level opens, its walk
  // stops with the error.
  Bytes b = {0xD0, 0x01, 0x00, 0x08, 0xC4, 0x02, 0x00, 0x40, 0xCC, 0xCC, 0xCC, 0xCC};
  TLV_ADM *parent = onBytes(b);
  TLV_ADM *level = tlv_lor(parent, 0xD001, nullptr, nullptr);
  ASSERT_NE(level, nullptr);
  tlvcerrno(ctx);
  EXPECT_EQ(tlv_sstart(level), nullptr);
  EXPECT_EQ(err(), TLV_ECORRUPT);
  tlv_lcl(level);
}

TEST_F(TlvLevel, HandleOnItemRefusesBadItems) {
  struct Case {
    const char *what;
    Bytes bytes;  // empty: NULL item
    int error;
  } cases[] = {
      {"no item", {}, TLV_EARG},
      {"not a constructor", {0xCF, 0x00, 0x00, 0x06, 'a', 0}, TLV_ENOCONS},
      {"name without NUL in its length", {0xDC, 0x00, 0x00, 0x06, 'o', 'b'}, TLV_ECORRUPT},
      {"value shorter than 4 bytes", {0xD0, 0x01, 0x00, 0x06, 0, 0}, TLV_ENOROOM},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    tlvcerrno(ctx);
    EXPECT_EQ(tlviopen(ctx, nullptr, c.bytes.empty() ? nullptr : c.bytes.data(), nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(err(), c.error);
  }
}

// tlv_wapp2 against the same appends through a write level on each
// constructor: the bytes, the length and the current item agree, also when
// the buffer grows and when the value lies in the buffer itself. tlv_wapp2k,
// given the constructor its last call wrote into, the same.
class TlvWapp2 : public TlvLevel {
 protected:
  // Two buffers holding the same: an item, then the constructor 0xD401
  // holding the text "p1" and the constructor "p2" with `fields` in it.
  void build(TLV_ADM *h, int fields) {
    ASSERT_NE(tlv_witem(h, TLV_TEXT, "head", 0, "h"), nullptr);
    TLV_ADM *outer = tlvloa(ctx, h, 0xD401, nullptr, nullptr);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(tlv_witem(outer, TLV_TEXT, "p1", 0, "noop"), nullptr);
    TLV_ADM *inner = tlvloa(ctx, outer, TLV_NAMEDCONS, "p2", nullptr);
    ASSERT_NE(inner, nullptr);
    for (int i = 0; i < fields; ++i)
      ASSERT_NE(tlv_witem(inner, TLV_TEXT, ("f" + std::to_string(i)).c_str(), 0, "v"), nullptr);
    ASSERT_GE(tlv_lcl(inner), 0);
    ASSERT_GE(tlv_lcl(outer), 0);
  }
  // The plain way: both levels opened, the item written, both closed.
  static void throughLevels(COM_DLL *ctx, TLV_ADM *h, const char *name, const char *value) {
    TLV_ADM *outer = tlvlow(ctx, h, 0xD401, nullptr, nullptr);
    ASSERT_NE(outer, nullptr);
    TLV_ADM *inner = tlvlow(ctx, outer, TLV_NAMEDCONS, "p2", nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(tlv_witem(inner, TLV_TEXT, name, 0, value), nullptr);
    ASSERT_GE(tlv_lcl(inner), 0);
    ASSERT_GE(tlv_lcl(outer), 0);
  }
  static uint8_t *outerOf(TLV_ADM *h) {
    TLV_ITEMREF *ref = tlv_sitem(h, 0xD401, nullptr);
    return ref ? ref->item : nullptr;
  }
};

TEST_F(TlvWapp2, AppendsAsTheTwoLevelsDo) {
  const unsigned seed = std::random_device{}();
  std::printf("TlvWapp2 seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int32_t size : {64, 200, 4096}) {
    TLV_ADM *a = open(size), *b = open(size), *c = open(size);
    build(a, 0);
    build(b, 0);
    build(c, 0);
    uint8_t *kept = nullptr;  // c's "p2" as its last append left it
    for (int i = 0; i < 300; ++i) {
      std::string name = "n" + std::to_string(i), value(rng() % 40, static_cast<char>('a' + rng() % 26));
      const char *v = value.c_str(), *cv = v;
      // Now and then the value is a text inside the buffer (the head's "h").
      if (i % 7 == 0) {
        v = reinterpret_cast<const char *>(tlv_sitem(a, TLV_TEXT, "head")->value);
        cv = reinterpret_cast<const char *>(tlv_sitem(c, TLV_TEXT, "head")->value);
      }
      const std::string copy = v;
      ASSERT_EQ(tlv_wapp2(a, outerOf(a), "p2", TLV_TEXT, name.c_str(), 0, v), 0) << i;
      ASSERT_EQ(tlv_wapp2k(c, outerOf(c), "p2", &kept, TLV_TEXT, name.c_str(), 0, cv), 0) << i;
      ASSERT_NE(kept, nullptr);
      throughLevels(ctx, b, name.c_str(), copy.c_str());
      ASSERT_EQ(used(a), used(b)) << "size " << size << " item " << i;
      ASSERT_EQ(used(c), used(b)) << "size " << size << " item " << i << " (kept constructor)";
      ASSERT_NE(a->cursor, nullptr);
      EXPECT_EQ(a->cursor - a->start, b->cursor - b->start);
      ASSERT_NE(c->cursor, nullptr);
      EXPECT_EQ(c->cursor - c->start, b->cursor - b->start);
      EXPECT_EQ(c->ref.value - c->start, b->ref.value - b->start);
    }
    tlv_close(a);
    tlv_close(b);
    tlv_close(c);
  }
}

// A kept constructor that is not innerName, or no longer the last item, is
// refused and nothing is written.
TEST_F(TlvWapp2, RefusesAKeptConstructorThatDoesNotFit) {
  TLV_ADM *h = open();
  build(h, 3);
  uint8_t *kept = nullptr;
  ASSERT_EQ(tlv_wapp2k(h, outerOf(h), "p2", &kept, TLV_TEXT, "a", 0, "1"), 0);
  ASSERT_NE(kept, nullptr);
  uint8_t *p2 = kept;
  uint8_t *p1 = tlv_sitem(h, 0xD401, nullptr)->value;  // the text "p1"
  const struct {
    const char *what;
    uint8_t *kept;
    const char *inner;
  } cases[] = {
      {"another item than the one named", p1, "p2"},
      {"the kept constructor under another name", p2, "p3"},
      {"a name that only starts the same", p2, "p"},
      {"the outer constructor itself", outerOf(h), "p2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes before = used(h);
    uint8_t *k = c.kept;
    EXPECT_EQ(tlv_wapp2k(h, outerOf(h), c.inner, &k, TLV_TEXT, "new", 0, "v"), -1);
    EXPECT_EQ(k, c.kept);
    EXPECT_EQ(used(h), before);
  }
  tlv_close(h);
}

TEST_F(TlvWapp2, RefusesOtherLayoutsAndWritesNothing) {
  struct Case {
    const char *what;
    std::function<void(COM_DLL *, TLV_ADM *)> spoil;
    const char *inner;
  };
  const Case cases[] = {
      {"the constructor is not the last item", [](COM_DLL *, TLV_ADM *h) { tlv_witem(h, TLV_TEXT, "tail", 0, "t"); },
       "p2"},
      {"no constructor of that name", [](COM_DLL *, TLV_ADM *) {}, "p3"},
      {"the named item is not the last one",
       [](COM_DLL *c, TLV_ADM *h) {
         TLV_ADM *o = tlvlow(c, h, 0xD401, nullptr, nullptr);
         tlv_wapp(o, TLV_TEXT, "p9", 0, "x");
         tlv_lcl(o);
       },
       "p2"},
      {"the name twice",
       [](COM_DLL *c, TLV_ADM *h) {
         TLV_ADM *o = tlvlow(c, h, 0xD401, nullptr, nullptr);
         TLV_ADM *l = tlvloa(c, o, TLV_NAMEDCONS, "p2", nullptr);
         tlv_lcl(l);
         tlv_lcl(o);
       },
       "p2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TLV_ADM *h = open();
    build(h, 3);
    c.spoil(ctx, h);
    const Bytes before = used(h);
    uint8_t *outer = outerOf(h);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(tlv_wapp2(h, outer, c.inner, TLV_TEXT, "new", 0, "v"), -1);
    EXPECT_EQ(used(h), before);
    tlv_close(h);
  }
  // A deleted item inside: compaction would drop it, an append keeps it.
  Bytes inner, outer, all;
  item(inner, TLV_TEXT, "a", text("1"));
  item(outer, TLV_TEXT, "p1", text("noop"));
  item(outer, TLV_DELETED, "", {0, 0, 0, 0});
  item(outer, TLV_NAMEDCONS, "p2", inner);
  item(all, 0xD401, "", outer);
  all.resize(all.size() + 64);
  TLV_ADM *h = tlvopen(ctx, all.data(), static_cast<int32_t>(all.size()), static_cast<int32_t>(all.size() - 64),
                       nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  const Bytes before = used(h);
  EXPECT_EQ(tlv_wapp2(h, outerOf(h), "p2", TLV_TEXT, "new", 0, "v"), -1);
  EXPECT_EQ(used(h), before);
  tlv_close(h);
}

}  // namespace

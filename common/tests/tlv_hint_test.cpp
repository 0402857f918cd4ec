// The lookup hint of a buffer handle: lookups start behind the unnamed
// deleted items at the front of the dynamic area. After every operation
// that moves items, lowers the end, loads or swaps memory, each lookup must
// answer what a plain walk over the bytes answers.
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_fixture.h"
#include "veq/tlv_levl.h"

namespace {

using tlvtest::Bytes;
using tlvtest::item;
using tlvtest::text;

const char *const kNames[] = {"a", "b", "c", "d", "e", "f", "missing"};
const uint16_t kNids[] = {0xC401, 0xC402, 0xC403};

uint32_t be16(const uint8_t *p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
bool deleted(const uint8_t *p) { return (p[0] & 7) == TLV_DT_DELETED; }

// Named lookup by a plain walk from the start: the first live item of that
// name; a deleted named item of that name ends the walk.
const uint8_t *scanNamed(const TLV_ADM *h, const char *name) {
  for (const uint8_t *p = h->start; p + 4 <= h->end;) {
    const uint32_t len = be16(p + 2);
    if (len < 4 || p + len > h->end) return nullptr;
    if ((p[0] & 0x08) && std::strcmp(reinterpret_cast<const char *>(p + 4), name) == 0) {
      if (be16(p) == TLV_DELNAMED) return nullptr;
      if (!deleted(p)) return p;
    }
    p += len + (len & 1);
  }
  return nullptr;
}

// The value of a named item: behind its name, its NUL and, in a
// constructor whose name length is even, one pad byte.
const uint8_t *valueOf(const uint8_t *item) {
  const size_t n = std::strlen(reinterpret_cast<const char *>(item + 4));
  return item + 4 + n + 1 + ((item[0] & 0x10) && n % 2 == 0 ? 1 : 0);
}

// Lookup by number: the first live item from the dynamic start with that
// number byte.
const uint8_t *scanNid(const TLV_ADM *h, uint16_t type) {
  for (const uint8_t *p = h->dynamic; p + 4 <= h->end;) {
    const uint32_t len = be16(p + 2);
    if (len < 4 || p + len > h->end) return nullptr;
    if (!deleted(p) && p[1] == static_cast<uint8_t>(type)) return p;
    p += len + (len & 1);
  }
  return nullptr;
}

// Every lookup against the plain walk; the hint is set by the first one.
void expectLookups(TLV_ADM *h, const std::string &what) {
  for (const char *n : kNames) {
    TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, n);
    EXPECT_EQ(r ? r->item : nullptr, scanNamed(h, n)) << what << ": name " << n;
    if (r != nullptr) {
      EXPECT_EQ(r->value, valueOf(r->item)) << what << ": name " << n;
      EXPECT_EQ(tlv_cur(h), r->item) << what << ": name " << n;
    }
  }
  for (uint16_t t : kNids) {
    TLV_ITEMREF *r = tlv_sitem(h, t, nullptr);
    EXPECT_EQ(r ? r->item : nullptr, scanNid(h, t)) << what << ": number " << (t & 0xFF);
  }
}

// Three unnamed deleted items at the front (the growing "a"), then live
// items; lookups have moved the hint behind the deleted ones.
void deadFront(TLV_ADM *h) {
  for (const char *v : {"1", "22", "333", "4444"}) ASSERT_NE(tlv_witem(h, TLV_TEXT, "a", 0, v), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "b", 0, "x"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "c", 0, "y"), nullptr);
  ASSERT_NE(tlv_wnid(h, kNids[0], 0, "n"), nullptr);
  expectLookups(h, "set-up");
  ASSERT_EQ(h->hintDynamic, h->dynamic);
  ASSERT_EQ(h->hintLive, scanNamed(h, "a"));  // behind the three deleted ones
  ASSERT_GT(h->hintLive, h->dynamic);
}

// Items that put a live "a" at the front, as a block.
Bytes liveFront() {
  Bytes b;
  item(b, TLV_TEXT, "a", text("front"));
  item(b, TLV_TEXT, "e", text("e"));
  item(b, kNids[1], "", text("m"));
  item(b, TLV_TEXT, "b", text("bb"));
  item(b, TLV_TEXT, "c", text("cc"));
  item(b, TLV_TEXT, "f", text("ff"));
  return b;
}

class TlvHint : public tlvtest::Ctx {};

TEST_F(TlvHint, LookupsStartBehindTheDeletedFront) {
  TLV_ADM *h = open();
  deadFront(h);
  // Deleting the first live item carries the hint on at the next lookup.
  ASSERT_EQ(tlv_ditem(h, TLV_TEXT, "a"), 0);
  expectLookups(h, "after delete");
  EXPECT_EQ(h->hintLive, scanNamed(h, "b"));
  // A write into the room of an item keeps it where it is.
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "b", 0, "z"), nullptr);
  expectLookups(h, "after write in place");
  tlv_close(h);
}

// Each operation after the hint stands behind the deleted front; a stale
// hint would miss the items it puts in front of the old hint.
TEST_F(TlvHint, EveryOperationThatMovesItemsDropsTheHint) {
  const struct {
    const char *what;
    std::function<void(TLV_ADM *, TLV_ADM *other)> op;
  } cases[] = {
      {"compaction", [](TLV_ADM *h, TLV_ADM *) { ASSERT_GE(tlv_opt(h), 0); }},
      {"write that compacts for room",
       [](TLV_ADM *h, TLV_ADM *) {
         h->compactMark = 0;
         const std::string big(static_cast<size_t>(h->limit - h->end) - 2, 'q');
         ASSERT_NE(tlv_witem(h, TLV_TEXT, "e", 0, big.c_str()), nullptr);
       }},
      {"replace all", [](TLV_ADM *h, TLV_ADM *) {
         const Bytes b = liveFront();
         ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
       }},
      {"delete all and write again",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_NE(tlv_dall(h), nullptr);  // appends do not look up
         for (const char *n : {"c", "e", "f", "b", "a"}) ASSERT_NE(tlv_wapp(h, TLV_TEXT, n, 0, "v"), nullptr);
       }},
      {"protect with compaction off",
       [](TLV_ADM *h, TLV_ADM *) {
         h->flags |= TLV_F_NOCOMPACT;
         ASSERT_EQ(tlv_prot(h, TLV_TEXT, "c"), 0);
       }},
      {"growth", [](TLV_ADM *h, TLV_ADM *) { ASSERT_EQ(tlv_lexp(h, 4000, 0), 0); }},
      {"swap with another buffer",
       [](TLV_ADM *h, TLV_ADM *other) {
         const Bytes b = liveFront();
         ASSERT_EQ(tlv_wall(other, static_cast<int32_t>(b.size()), b.data()), 1);
         ASSERT_EQ(tlv_subid(h, other), h);
       }},
      {"load with an index",
       [](TLV_ADM *h, TLV_ADM *) {
         Bytes b;
         item(b, TLV_HINDEX, "", Bytes(8, 0));
         const Bytes rest = liveFront();
         b.insert(b.end(), rest.begin(), rest.end());
         ASSERT_EQ(tlv_hmv(b.data(), static_cast<int32_t>(b.size()), nullptr, 1, h), 0);
         ASSERT_EQ(tlv_dfdecl(h), 0);  // the index is empty: walk it all
       }},
      {"dynamic start moved and back",
       [](TLV_ADM *h, TLV_ADM *) {
         uint8_t *dyn = h->dynamic;
         tlv_admSetBufDynamic(h, h->end);
         expectLookups(h, "dynamic start at the end");
         tlv_admSetBufDynamic(h, dyn);
         ASSERT_GE(tlv_opt(h), 0);
       }},
      {"move the first live item last", [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_NE(tlv_sitem(h, TLV_TEXT, "a"), nullptr);
         ASSERT_NE(tlv_mvlast(h), nullptr);
       }},
      {"nested level written and ended",
       [](TLV_ADM *h, TLV_ADM *) {
         TLV_ADM *level = tlvloa(h->ctx, h, TLV_NAMEDCONS, "k", nullptr);
         ASSERT_NE(level, nullptr);
         for (const char *v : {"1", "22", "333"}) ASSERT_NE(tlv_witem(level, TLV_TEXT, "a", 0, v), nullptr);
         expectLookups(level, "inside the level");
         ASSERT_GT(tlv_lcl(level), 0);
         ASSERT_GE(tlv_opt(h), 0);
       }},
  };
  for (const auto &c : cases) {
    TLV_ADM *h = open();
    TLV_ADM *other = open();
    deadFront(h);
    c.op(h, other);
    expectLookups(h, c.what);
    // Writes after the operation, then the lookups again.
    EXPECT_NE(tlv_witem(h, TLV_TEXT, "d", 0, "new"), nullptr) << c.what;
    EXPECT_NE(tlv_witem(h, TLV_TEXT, "a", 0, "longer than before"), nullptr) << c.what;
    expectLookups(h, std::string(c.what) + ", then writes");
    expectLookups(other, std::string(c.what) + ", other buffer");
    tlv_close(h);
    tlv_close(other);
  }
}

// A handle reopened on the same caller memory with new contents.
TEST_F(TlvHint, ReopenOnTheSameMemoryDropsTheHint) {
  std::vector<uint8_t> mem(256);
  TLV_ADM *h = tlvopen(ctx, mem.data(), static_cast<int32_t>(mem.size()), 0, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  deadFront(h);
  const Bytes b = liveFront();
  std::copy(b.begin(), b.end(), mem.begin());
  ASSERT_EQ(tlv_reopen(h, mem.data(), static_cast<int32_t>(mem.size()), static_cast<int32_t>(b.size())), 0);
  expectLookups(h, "reopened");
  tlv_close(h);
}

// Named lookups and writes in place over constructors (a pad byte behind a
// name of even length) and plain items, behind deleted items of the same
// name: the value address and the current item as the bytes give them.
TEST_F(TlvHint, ValuesBehindNamesAndPads) {
  Bytes b;
  item(b, TLV_TEXT, "a", text("dead"));
  b[1] = 0;
  b[0] = static_cast<uint8_t>((b[0] & ~7) | TLV_DT_DELETED);
  item(b, 0xDC00, "ob", text("x1"));
  item(b, 0xDC00, "abc", text("x2"));
  item(b, TLV_TEXT, "a", text("live"));
  item(b, TLV_TEXT, "cd", text("x3"));
  TLV_ADM *h = open();
  ASSERT_NE(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 0);
  const struct {
    const char *name, *value;
  } cases[] = {{"ob", "x1"}, {"abc", "x2"}, {"a", "live"}, {"cd", "x3"}};
  for (const auto &c : cases) {
    TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, c.name);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->value, valueOf(r->item)) << c.name;
    EXPECT_STREQ(reinterpret_cast<const char *>(r->value), c.value) << c.name;
    const uint16_t type = tlv_typeGet(r->item);
    TLV_ITEMREF *w = tlv_witem(h, type, c.name, 2, "z");
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->item, r->item) << c.name << ": written in place";
    EXPECT_EQ(w->value, valueOf(w->item)) << c.name;
    EXPECT_STREQ(reinterpret_cast<const char *>(w->value), "z") << c.name;
    EXPECT_EQ(tlv_cur(h), w->item) << c.name;
  }
  tlv_close(h);
}

// Random writes, deletes, moves, compactions and replacements, each
// followed by every lookup against the plain walk.
TEST_F(TlvHint, RandomOperationsAgreeWithAPlainWalk) {
  std::mt19937 rng(18);
  TLV_ADM *h = open(128);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 4000; ++step) {
    const char *name = kNames[pick(6)];
    const std::string value(static_cast<size_t>(pick(14)), static_cast<char>('a' + pick(26)));
    switch (pick(12)) {
      case 0: tlv_ditem(h, TLV_TEXT, name); break;
      case 1: if (pick(8) == 0) tlv_opt(h); break;
      case 2: if (tlv_sitem(h, TLV_TEXT, name)) tlv_mvlast(h); break;
      case 3: tlv_wnid(h, kNids[pick(3)], 0, value.c_str()); break;
      case 4: if (pick(30) == 0) tlv_dall(h); break;
      case 5: {
        if (pick(10) != 0) break;
        const Bytes b = step % 2 ? liveFront() : Bytes(h->start, h->end);
        tlv_wall(h, static_cast<int32_t>(b.size()), b.data());
        break;
      }
      case 6: if (tlv_sitem(h, TLV_TEXT, name)) tlv_dcur(h); break;
      default: {
        TLV_ITEMREF *r = tlv_witem(h, TLV_TEXT, name, 0, value.c_str());
        ASSERT_NE(r, nullptr) << "step " << step;
        EXPECT_EQ(r->value, valueOf(r->item)) << "step " << step;
        EXPECT_STREQ(reinterpret_cast<const char *>(r->value), value.c_str()) << "step " << step;
        EXPECT_EQ(tlv_cur(h), r->item) << "step " << step;
        break;
      }
    }
    expectLookups(h, "step " + std::to_string(step));
    if (HasFailure()) break;
  }
  tlv_close(h);
}

}  // namespace

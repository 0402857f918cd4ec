// Remembered places of named items (tlv_psitem, tlv_pwitem) and the change
// stamp that guards them. Two buffers get the same operations: one looked
// up and written through remembered places, the other through the plain
// lookups. After any change between two uses of a place, both must hold the
// same bytes and answer the same items, values and current items. And every
// operation that changes a buffer's item structure must change its stamp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_fixture.h"
#include "veq/tlv_levl.h"

namespace tlv_place_test {

using tlvtest::Bytes;
using tlvtest::item;
using tlvtest::text;

const char *const kNames[] = {"t", "a", "zz", "missing"};

// Offset of p in h, -1 for none.
long at(const TLV_ADM *h, const uint8_t *p) { return p ? static_cast<long>(p - h->start) : -1; }

// The item structure of a buffer: its zones and, per item, offset, type,
// length and name. Values are left out: writes in place keep the structure.
std::string structure(const TLV_ADM *h) {
  std::string s = std::to_string(reinterpret_cast<uintptr_t>(h->start)) + " " + std::to_string(at(h, h->end)) +
                  " " + std::to_string(at(h, h->dynamic)) + " " + std::to_string(at(h, h->protEnd)) + ":";
  for (const uint8_t *p = h->start; p + 4 <= h->end;) {
    const uint32_t len = static_cast<uint32_t>(p[2] << 8 | p[3]);
    if (len < 4 || p + len > h->end) return s + " corrupt";
    s += " " + std::to_string(at(h, p)) + "/" + std::to_string(p[0]) + "/" + std::to_string(p[1]) + "/" +
         std::to_string(len);
    if (p[0] & 0x08) s += "/" + std::string(reinterpret_cast<const char *>(p + 4), strnlen(reinterpret_cast<const char *>(p + 4), len - 4));
    p += len + (len & 1);
  }
  return s;
}

// The buffer through places (h, its places) and its plain twin.
struct Twins {
  TLV_ADM *h = nullptr, *plain = nullptr;
  TLV_PLACE places[4] = {};
  bool inlineWrites = false;  // writes through places by tlv_pwitemAt
};

// Every name looked up both ways: the same item, value and current item.
// Through places first inline (tlv_psitemAt), then by tlv_psitem: the same
// answer, current item and count of writes each.
void expectSame(Twins &t, const std::string &what) {
  for (int i = 0; i < 4; ++i) {
    const uint64_t before = t.h->writes;
    TLV_ITEMREF *inl = tlv_psitemAt(t.h, kNames[i], &t.places[i]);
    const long inlItem = inl ? at(t.h, inl->item) : -2, inlValue = inl ? at(t.h, inl->value) : -2;
    const long inlCur = at(t.h, tlv_cur(t.h));
    const uint64_t between = t.h->writes;
    TLV_ITEMREF *p = tlv_psitem(t.h, kNames[i], &t.places[i]);
    EXPECT_EQ(inlItem, p ? at(t.h, p->item) : -2) << what << ": " << kNames[i] << " inline";
    EXPECT_EQ(inlValue, p ? at(t.h, p->value) : -2) << what << ": " << kNames[i] << " inline";
    EXPECT_EQ(inlCur, at(t.h, tlv_cur(t.h))) << what << ": " << kNames[i] << " inline";
    EXPECT_EQ(between - before, t.h->writes - between) << what << ": " << kNames[i] << " inline";
    TLV_ITEMREF *q = tlv_hsitem(t.plain, TLV_BYTES, kNames[i], 0);
    ASSERT_EQ(p == nullptr, q == nullptr) << what << ": " << kNames[i];
    if (p) {
      EXPECT_EQ(at(t.h, p->item), at(t.plain, q->item)) << what << ": " << kNames[i];
      EXPECT_EQ(at(t.h, p->value), at(t.plain, q->value)) << what << ": " << kNames[i];
    }
    EXPECT_EQ(at(t.h, tlv_cur(t.h)), at(t.plain, tlv_cur(t.plain))) << what << ": " << kNames[i];
    EXPECT_EQ(tlvtest::used(t.h), tlvtest::used(t.plain)) << what << ": " << kNames[i];
  }
}

// A write of name both ways: the same bytes, current item and changed flag
// after it. Through places by tlv_pwitem, or by tlv_pwitemAt with the
// length of the value and its NUL given (0, the length tlv_pwitem counts,
// for an empty value).
void expectSameWrite(Twins &t, int i, uint16_t type, const std::string &value, const std::string &what) {
  t.h->flags &= static_cast<uint16_t>(~TLV_F_CHANGED);
  t.plain->flags &= static_cast<uint16_t>(~TLV_F_CHANGED);
  const auto length = static_cast<int32_t>(value.empty() ? 0 : value.size() + 1);
  TLV_ITEMREF *p = t.inlineWrites ? tlv_pwitemAt(t.h, type, kNames[i], length, value.c_str(), &t.places[i])
                                  : tlv_pwitem(t.h, type, kNames[i], 0, value.c_str(), &t.places[i]);
  TLV_ITEMREF *q = tlv_witem(t.plain, type, kNames[i], 0, value.c_str());
  EXPECT_EQ(t.h->flags & TLV_F_CHANGED, t.plain->flags & TLV_F_CHANGED) << what << ": " << kNames[i];
  ASSERT_EQ(p == nullptr, q == nullptr) << what << ": " << kNames[i] << " = " << value;
  if (p) {
    EXPECT_EQ(at(t.h, p->value), at(t.plain, q->value)) << what << ": " << kNames[i];
  }
  EXPECT_EQ(at(t.h, tlv_cur(t.h)), at(t.plain, tlv_cur(t.plain))) << what << ": " << kNames[i];
  EXPECT_EQ(tlvtest::used(t.h), tlvtest::used(t.plain)) << what << ": " << kNames[i] << " = " << value;
}

// Text items of the given names and texts, in order.
Bytes texts(std::initializer_list<std::pair<const char *, const char *>> items) {
  Bytes b;
  for (const auto &[name, value] : items) item(b, TLV_TEXT, name, text(value));
  return b;
}

// "b", "a", the target "t", a second "t" of the same size right behind it
// (which a lookup finds once the first is gone, and which lands on the
// target's place when "a", also of that size, goes) and "zz".
Bytes layout() { return texts({{"b", "bb"}, {"a", "xxxxxx"}, {"t", "target"}, {"t", "second"}, {"zz", "z"}}); }

// The target moved: items in front of it, "t" further down.
Bytes otherLayout() { return texts({{"c", "cccccc"}, {"zz", "z"}, {"d", "dd"}, {"t", "moved"}, {"a", "a"}}); }

class TlvPlace : public tlvtest::Ctx {
 protected:
  void setUp(TLV_ADM *h) {
    const Bytes b = layout();
    ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
  }
};

TEST_F(TlvPlace, APlaceIsNeverUsedAfterAChange) {
  using Op = std::function<void(TLV_ADM *h, TLV_ADM *other)>;
  const struct {
    const char *what;
    Op op;
  } cases[] = {
      {"delete of an item before the target, then compaction",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_EQ(tlv_ditem(h, TLV_TEXT, "a"), 0);
         ASSERT_GE(tlv_opt(h), 0);
       }},
      {"delete of the target", [](TLV_ADM *h, TLV_ADM *) { ASSERT_EQ(tlv_ditem(h, TLV_TEXT, "t"), 0); }},
      {"delete of the target through its current item",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_NE(tlv_sitem(h, TLV_TEXT, "t"), nullptr);
         ASSERT_EQ(tlv_dcur(h), 0);
       }},
      {"the target marked deleted through its item alone",
       [](TLV_ADM *h, TLV_ADM *) {
         TLV_ITEMREF *r = tlv_sitem(h, TLV_TEXT, "t");
         ASSERT_NE(r, nullptr);
         tlv_typePData(r->item, TLV_DT_DELETED);
       }},
      {"insert before the target (an item protected at the front)",
       [](TLV_ADM *h, TLV_ADM *) { ASSERT_EQ(tlv_prot(h, TLV_TEXT, "zz"), 0); }},
      {"growing write of an earlier item, then compaction",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_NE(tlv_witem(h, TLV_TEXT, "a", 0, "much longer than the first value"), nullptr);
         ASSERT_GE(tlv_opt(h), 0);
       }},
      {"an earlier item grown in place behind the others",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_NE(tlv_sitem(h, TLV_TEXT, "a"), nullptr);
         ASSERT_NE(tlv_wad(h, 0, "-more"), nullptr);
         ASSERT_GE(tlv_opt(h), 0);
       }},
      {"an earlier item moved last, then compaction",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_NE(tlv_sitem(h, TLV_TEXT, "b"), nullptr);
         ASSERT_NE(tlv_mvlast(h), nullptr);
         ASSERT_GE(tlv_opt(h), 0);
       }},
      {"replacement of the target by a longer value",
       [](TLV_ADM *h, TLV_ADM *) { ASSERT_NE(tlv_witem(h, TLV_TEXT, "t", 0, "a longer target value"), nullptr); }},
      {"the target written over with a constructor type",
       [](TLV_ADM *h, TLV_ADM *) { ASSERT_NE(tlv_witem(h, TLV_NAMEDCONS, "zz", 0, "q"), nullptr); }},
      {"buffer reallocation", [](TLV_ADM *h, TLV_ADM *) { ASSERT_EQ(tlv_lexp(h, 6000, 0), 0); }},
      {"reopen with other contents",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_EQ(tlv_reopen(h, nullptr, 0, 0), 0);
         const Bytes b = otherLayout();
         ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
       }},
      {"all items replaced", [](TLV_ADM *h, TLV_ADM *) {
         const Bytes b = otherLayout();
         ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
       }},
      {"all items deleted and written again",
       [](TLV_ADM *h, TLV_ADM *) {
         ASSERT_NE(tlv_dall(h), nullptr);
         for (const char *n : {"zz", "q", "t", "a"}) ASSERT_NE(tlv_wapp(h, TLV_TEXT, n, 0, n), nullptr);
       }},
      {"swap with another buffer",
       [](TLV_ADM *h, TLV_ADM *other) {
         const Bytes b = otherLayout();
         ASSERT_EQ(tlv_wall(other, static_cast<int32_t>(b.size()), b.data()), 1);
         ASSERT_EQ(tlv_subid(h, other), h);
       }},
      {"nested level opened on an item, written and ended",
       [](TLV_ADM *h, TLV_ADM *) {
         TLV_ADM *level = tlvlow(h->ctx, h, TLV_NAMEDCONS, "k", nullptr);
         ASSERT_NE(level, nullptr);
         ASSERT_NE(tlv_witem(level, TLV_TEXT, "t", 0, "inside"), nullptr);
         ASSERT_GT(tlv_lcl(level), 0);
         ASSERT_NE(tlv_ditem(h, TLV_TEXT, "a"), -1);
         ASSERT_GE(tlv_opt(h), 0);
       }},
      {"dynamic start moved behind the target",
       [](TLV_ADM *h, TLV_ADM *) { tlv_admSetBufDynamic(h, h->end); }},
  };
  for (bool inlineWrites : {false, true}) {
    for (const auto &c : cases) {
      Twins t;
      t.inlineWrites = inlineWrites;
      t.h = open();
      t.plain = open();
      TLV_ADM *other = open(), *otherPlain = open();
      setUp(t.h);
      setUp(t.plain);
      // Places remembered by lookups and by a write in place.
      expectSame(t, std::string(c.what) + ", before");
      expectSameWrite(t, 0, TLV_TEXT, "tgt", std::string(c.what) + ", before");
      expectSame(t, std::string(c.what) + ", before");
      c.op(t.h, other);
      c.op(t.plain, otherPlain);
      expectSame(t, c.what);
      expectSameWrite(t, 0, TLV_TEXT, "x", c.what);
      expectSameWrite(t, 2, TLV_TEXT, "y", c.what);
      expectSame(t, std::string(c.what) + ", after the writes");
      for (TLV_ADM *h : {t.h, t.plain, other, otherPlain}) tlv_close(h);
    }
  }
}

// A place of a closed handle, given to the handle made next from the pool
// (the same record) on the same contents: it is not taken as that
// handle's, whose lookup walks.
TEST_F(TlvPlace, APlaceBelongsToOneOpenOfAHandle) {
  TLV_ADM *h = open();
  setUp(h);
  TLV_PLACE place{};
  ASSERT_NE(tlv_psitem(h, "zz", &place), nullptr);
  const uint64_t stamp = h->stamp;
  tlv_close(h);
  TLV_ADM *again = open();
  ASSERT_EQ(again, h);  // the pool gives the record back
  setUp(again);
  EXPECT_NE(again->stamp, stamp);
  const Bytes b = otherLayout();
  ASSERT_EQ(tlv_wall(again, static_cast<int32_t>(b.size()), b.data()), 1);
  TLV_ITEMREF *r = tlv_psitem(again, "zz", &place);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(r->value), "z");
  EXPECT_EQ(r->item, tlv_hsitem(again, TLV_BYTES, "zz", 0)->item);
  tlv_close(again);
}

// Buffers that keep no places (the caller's memory, an index, a nested
// level) answer as the plain calls, and a place given with another
// handle is not used.
TEST_F(TlvPlace, BuffersWithoutPlacesAnswerAsThePlainCalls) {
  const Bytes b = layout();
  std::vector<uint8_t> mem(512), memPlain(512);
  std::copy(b.begin(), b.end(), mem.begin());
  std::copy(b.begin(), b.end(), memPlain.begin());
  const auto used = static_cast<int32_t>(b.size());
  const struct {
    const char *what;
    std::function<TLV_ADM *(COM_DLL *, std::vector<uint8_t> &)> make;
  } cases[] = {
      {"caller memory",
       [used](COM_DLL *ctx, std::vector<uint8_t> &m) {
         return tlvopen(ctx, m.data(), static_cast<int32_t>(m.size()), used, nullptr, 0, nullptr);
       }},
      {"indexed",
       [&b](COM_DLL *ctx, std::vector<uint8_t> &) {
         TLV_ADM *h = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
         Bytes withIndex;
         item(withIndex, TLV_HINDEX, "", Bytes(8, 0));
         withIndex.insert(withIndex.end(), b.begin(), b.end());
         if (h && tlv_hmv(withIndex.data(), static_cast<int32_t>(withIndex.size()), nullptr, 1, h) != 0) return static_cast<TLV_ADM *>(nullptr);
         return h;
       }},
  };
  for (const auto &c : cases) {
    Twins t;
    t.h = c.make(ctx, mem);
    t.plain = c.make(ctx, memPlain);
    ASSERT_NE(t.h, nullptr) << c.what;
    ASSERT_NE(t.plain, nullptr) << c.what;
    expectSame(t, c.what);
    for (const TLV_PLACE &p : t.places) EXPECT_EQ(p.h, nullptr) << c.what;
    expectSameWrite(t, 0, TLV_TEXT, "tgt", c.what);
    ASSERT_EQ(tlv_ditem(t.h, TLV_TEXT, "t"), 0) << c.what;
    ASSERT_EQ(tlv_ditem(t.plain, TLV_TEXT, "t"), 0) << c.what;
    expectSame(t, std::string(c.what) + ", after a delete");
    tlv_close(t.h);
    tlv_close(t.plain);
  }
  // A nested level and a place remembered with its parent.
  TLV_ADM *parent = open();
  setUp(parent);
  TLV_PLACE place{};
  ASSERT_NE(tlv_psitem(parent, "zz", &place), nullptr);
  TLV_ADM *level = tlvloa(ctx, parent, TLV_NAMEDCONS, "k", nullptr);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(tlv_witem(level, TLV_TEXT, "zz", 0, "in the level"), nullptr);
  TLV_ITEMREF *r = tlv_psitem(level, "zz", &place);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(r->value), "in the level");
  EXPECT_EQ(place.h, nullptr);
  ASSERT_GT(tlv_lcl(level), 0);
  tlv_close(parent);
}

// Random writes (in place and growing), deletes, moves, compactions,
// growth and replacements of all items on twin buffers: after each, the
// lookups and writes through places agree with the plain ones, and a
// change of the item structure has changed the stamp.
// Writes through a place the inline write leaves to tlv_pwitem: each gives
// what tlv_pwitem gives on a twin buffer (result, error number, bytes,
// current item, changed flag, and the access procedure's calls).
int g_events = 0;
void countEvent(int, TLV_ADM *, TLV_ITEM *, uint8_t *, intptr_t) { ++g_events; }

TEST_F(TlvPlace, TheInlineWriteLeavesEveryOtherWriteToThePlainOne) {
  const struct {
    const char *what;
    void (*prepare)(TLV_ADM *h);
    uint16_t type;
    const char *value;
  } cases[] = {
      {"a text in place", [](TLV_ADM *) {}, TLV_TEXT, "tgt"},
      {"a number over a text (the type changes)", [](TLV_ADM *) {}, TLV_NUMBER, "+12"},
      {"a value longer than the item's", [](TLV_ADM *) {}, TLV_TEXT, "a much longer value than target"},
      {"into the protected area", [](TLV_ADM *h) { ASSERT_GE(tlv_prot(h, TLV_TEXT, "zz"), 0); }, TLV_TEXT, "p"},
      {"with an access procedure",
       [](TLV_ADM *h) { ASSERT_NE(tlv_acce_newAccessProc(h, countEvent, 0), nullptr); }, TLV_TEXT, "acc"},
  };
  for (const auto &c : cases) {
    int events[2] = {};
    std::string bytes[2];
    long cur[2] = {}, result[2] = {};
    int error[2] = {}, changed[2] = {};
    for (int way = 0; way < 2; ++way) {
      TLV_ADM *h = open();
      setUp(h);
      TLV_PLACE place{};
      ASSERT_NE(tlv_psitem(h, "t", &place), nullptr) << c.what;
      c.prepare(h);
      ASSERT_NE(tlv_psitem(h, "t", &place), nullptr) << c.what;  // the place again, after the change
      h->flags &= static_cast<uint16_t>(~TLV_F_CHANGED);
      g_events = 0;
      tlvserrno(h->ctx, 99);  // an error number left by an earlier call
      const auto length = static_cast<int32_t>(std::strlen(c.value) + 1);
      TLV_ITEMREF *r = way == 0 ? tlv_pwitem(h, c.type, "t", length, c.value, &place)
                                : tlv_pwitemAt(h, c.type, "t", length, c.value, &place);
      events[way] = g_events;
      result[way] = r ? at(h, r->value) : -1;
      error[way] = tlvgerrno(h->ctx);
      changed[way] = h->flags & TLV_F_CHANGED;
      cur[way] = at(h, tlv_cur(h));
      const Bytes used = tlvtest::used(h);
      // The items and offsets, not where each twin's block happens to lie.
      const std::string shape = structure(h);
      bytes[way] = shape.substr(shape.find(' ')) + "|" + std::string(used.begin(), used.end());
      tlv_close(h);
    }
    EXPECT_EQ(result[1], result[0]) << c.what;
    EXPECT_EQ(error[1], error[0]) << c.what;
    EXPECT_EQ(changed[1], changed[0]) << c.what;
    EXPECT_EQ(cur[1], cur[0]) << c.what;
    EXPECT_EQ(events[1], events[0]) << c.what;
    EXPECT_EQ(bytes[1], bytes[0]) << c.what;
  }
}

// One place kept for two names (a caller's places may be shared): a
// lookup of the second name through the place the first one left finds
// what the plain lookup finds, never the first name's item, also where one
// name begins the other; inline and by tlv_psitem.
TEST_F(TlvPlace, APlaceOfAnotherNameNeverAnswersForIt) {
  const struct {
    const char *first, *second;
  } cases[] = {{"tt", "t"}, {"t", "tt"}, {"abc", "ab"}, {"ab", "abc"}, {"x", "y"}, {"ab", "ac"}, {"t", "missing"}};
  for (bool inlineLookup : {true, false}) {
    for (const auto &c : cases) {
      const std::string label = std::string(c.first) + " then " + c.second + (inlineLookup ? " (inline)" : "");
      TLV_ADM *h = open();
      const Bytes b = texts({{"tt", "double"}, {"t", "single"}, {"abc", "three"}, {"ab", "two"}, {"x", "ex"},
                             {"y", "why"}, {"ac", "ac"}});
      ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
      TLV_PLACE place{};
      ASSERT_NE(tlv_psitem(h, c.first, &place), nullptr) << label;
      TLV_ITEMREF *want = tlv_hsitem(h, TLV_BYTES, c.second, 0);
      const long wantItem = want ? at(h, want->item) : -1;
      TLV_ITEMREF *got = inlineLookup ? tlv_psitemAt(h, c.second, &place) : tlv_psitem(h, c.second, &place);
      EXPECT_EQ(got ? at(h, got->item) : -1, wantItem) << label;
      tlv_close(h);
    }
  }
}

// A lookup through a place of a name whose bytes may only be read within
// room (tlv_psitemWithin), against the inline lookup of the same name
// through the same place: with the name's NUL inside room, it answers where
// the place holds as tlv_psitemAt answers (item, value, current item, count
// of writes, and the name's length), and leaves everything as it was where
// the place does not hold; a name cut short by room (its NUL behind it) is
// never found, though its bytes begin an item's name or equal it and its
// NUL follows in memory behind room.
struct WithinCase {
  const char *placed;  // the name whose lookup left the place
  std::string probe;   // the name looked up, its NUL included
  size_t room;
};
void expectWithinAsInline(TLV_ADM *h, const WithinCase &c, const std::string &label) {
  TLV_PLACE place{};
  ASSERT_NE(tlv_psitem(h, c.placed, &place), nullptr) << label;
  const std::vector<char> bytes(c.probe.begin(), c.probe.end());
  const size_t length = std::strlen(c.probe.c_str());
  const bool ends = length < c.room;
  TLV_PLACE kept = place;
  uint8_t *value = nullptr;
  const bool holds = ends && tlv_placedAt(h, c.probe.c_str(), &kept, &value) != nullptr;
  const long curBefore = at(h, tlv_cur(h));
  const uint64_t before = h->writes;
  size_t n = 99;
  TLV_ITEMREF *got = tlv_psitemWithin(h, bytes.data(), c.room, &place, &n);
  const uint64_t gotWrites = h->writes - before;  // before tlv_cur, which counts one
  const long gotItem = got ? at(h, got->item) : -1, gotValue = got ? at(h, got->value) : -1;
  const long gotCur = at(h, tlv_cur(h));
  ASSERT_EQ(got != nullptr, holds) << label;
  EXPECT_EQ(place.offset, kept.offset) << label << ": the place changed";
  if (!holds) {
    EXPECT_EQ(n, 99u) << label;
    EXPECT_EQ(gotCur, curBefore) << label << ": the current item changed";
    EXPECT_EQ(gotWrites, 0u) << label;
    return;
  }
  EXPECT_EQ(n, length) << label;
  const uint64_t between = h->writes;
  TLV_ITEMREF *want = tlv_psitemAt(h, c.probe.c_str(), &kept);
  EXPECT_EQ(gotWrites, h->writes - between) << label;
  ASSERT_NE(want, nullptr) << label;
  EXPECT_EQ(gotItem, at(h, want->item)) << label;
  EXPECT_EQ(gotValue, at(h, want->value)) << label;
  EXPECT_EQ(gotCur, at(h, tlv_cur(h))) << label;
}

TEST_F(TlvPlace, ANameReadWithinItsRoomAnswersAsTheInlineLookup) {
  TLV_ADM *h = open();
  const Bytes b = texts({{"tt", "double"}, {"t", "single"}, {"abc", "three"}, {"ab", "two"}, {"x", "ex"}});
  ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
  const char *placed[] = {"tt", "t", "abc", "ab", "x"};
  const std::string probes[] = {{"t\0", 2},  {"tt\0", 3}, {"ttt\0", 4}, {"ab\0", 3}, {"abc\0", 4},
                                {"abcd\0", 5}, {"a\0", 2},  {"x\0", 2},   {"y\0", 2},  {"\0", 1}};
  for (const char *p : placed)
    for (const std::string &probe : probes)
      for (size_t room = 1; room <= probe.size() + 1; ++room) {
        const WithinCase c{p, probe, room};
        expectWithinAsInline(h, c, std::string(p) + " then " + probe.c_str() + " in " + std::to_string(room));
      }
  tlv_close(h);
}

TEST_F(TlvPlace, RandomNamesWithinRoomsAnswerAsTheInlineLookup) {
  const uint64_t seed = tlvtest::testSeed();
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  auto name = [&] {
    std::string s(static_cast<size_t>(pick(4) + 1), 'a');
    for (char &ch : s) ch = static_cast<char>('a' + pick(3));
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    TLV_ADM *h = open();
    Bytes b;
    std::vector<std::string> names;
    for (int i = pick(6) + 1; i > 0; --i) {
      names.push_back(name());
      item(b, pick(2) ? TLV_TEXT : TLV_NUMBER, names.back(), text(std::string(static_cast<size_t>(pick(9)), 'v')));
    }
    ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
    for (int probe = 0; probe < 20; ++probe) {
      std::string p = pick(2) ? names[static_cast<size_t>(pick(static_cast<int>(names.size())))] : name();
      p.push_back('\0');
      const WithinCase c{names[static_cast<size_t>(pick(static_cast<int>(names.size())))].c_str(), p,
                         static_cast<size_t>(pick(static_cast<int>(p.size()) + 1) + 1)};
      expectWithinAsInline(h, c, "seed " + std::to_string(seed) + " round " + std::to_string(round) + ": " +
                                     c.placed + " then " + p.c_str() + " in " + std::to_string(c.room));
      if (HasFailure()) break;
    }
    tlv_close(h);
    if (HasFailure()) break;
  }
}

TEST_F(TlvPlace, RandomOperationsAgreeWithThePlainCalls) {
  for (bool inlineWrites : {false, true}) {
    std::mt19937 rng(1818);
    Twins t;
    t.inlineWrites = inlineWrites;
    t.h = open(128);
    t.plain = open(128);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
      const int i = pick(4);
      const std::string value(static_cast<size_t>(pick(12)), static_cast<char>('a' + pick(26)));
      const std::string what = "step " + std::to_string(step);
      const std::string before = structure(t.h);
      const uint64_t stamp = t.h->stamp;
      const int kind = pick(14);
      for (TLV_ADM *h : {t.h, t.plain}) {
        switch (kind) {
          case 0: tlv_ditem(h, TLV_TEXT, kNames[i]); break;
          case 1: tlv_opt(h); break;
          case 2: if (tlv_sitem(h, TLV_TEXT, kNames[i])) tlv_mvlast(h); break;
          case 3: if (tlv_sitem(h, TLV_TEXT, kNames[i])) tlv_wad(h, 0, "+"); break;
          case 4: if (step % 7 == 0) tlv_dall(h); break;
          case 5: {
            const Bytes b = step % 2 ? layout() : otherLayout();
            tlv_wall(h, static_cast<int32_t>(b.size()), b.data());
            break;
          }
          case 6: tlv_lexp(h, 64, 0); break;
          case 7: tlv_wapp(h, TLV_TEXT, kNames[i], 0, value.c_str()); break;
          case 8: tlv_wcur(h, 0, "w"); break;
          default: break;  // a write through both routes below
        }
      }
      if (kind >= 9) {
        expectSameWrite(t, i, kind == 9 ? TLV_NUMBER : TLV_TEXT, value, what);
      } else if (tlvtest::used(t.h) != tlvtest::used(t.plain)) {
        ADD_FAILURE() << what << ": the operation gave different bytes";
      }
      if (structure(t.h) != before) {
        EXPECT_NE(t.h->stamp, stamp) << what << ": structure changed, stamp kept";
      }
      expectSame(t, what + (inlineWrites ? " (inline writes)" : ""));
      if (HasFailure()) break;
    }
    tlv_close(t.h);
    tlv_close(t.plain);
  }
}

// Whether the item at off of h is one a place may lead to for name, as
// the package's rules say it plainly: a header within h, a length (of at
// least the header) that stays within h, a named item that is not deleted,
// name and its NUL inside the item and the value behind them too.
bool soundNamedAt(const TLV_ADM *h, int64_t off, const char *name) {
  const int64_t used = h->end - h->start;
  if (off < 0 || off + 4 > used) return false;
  const uint8_t *p = h->start + off;
  const int64_t len = p[2] << 8 | p[3];
  if (len < 4 || len > used - off) return false;
  if ((p[0] & 7) == TLV_DT_DELETED || (p[0] & 0x08) == 0) return false;
  const size_t n = std::strlen(name);
  if (static_cast<int64_t>(n) + 1 > len - 4 || std::memcmp(p + 4, name, n + 1) != 0) return false;
  int64_t value = 4 + static_cast<int64_t>(n) + 1;
  if ((p[0] & 0x10) != 0 && (n & 1) == 0) ++value;
  return value <= len;
}

// A place that holds by its handle and stamp leads to an item only where
// the bytes there are a sound named item of the name, whatever a caller
// wrote into them since (writes through a pointer move no stamp): places
// at every offset of a buffer, up to behind its end, with the item's
// length as it is and set to every length around the header and around
// the buffer's end, and with its type byte deleted or unnamed.
TEST_F(TlvPlace, APlaceLeadsOnlyToASoundNamedItemOfItsName) {
  TLV_ADM *h = open();
  const Bytes b = texts({{"a", "+1"}, {"bb", "two"}, {"ccc", "x"}, {"t", "last"}});
  ASSERT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
  const int64_t used = h->end - h->start;
  const char *names[] = {"a", "bb", "ccc", "t", ""};
  for (int64_t off = 0; off <= used + 2; ++off) {
    const bool header = off + 4 <= used;
    std::vector<int64_t> lengths = {-1};  // -1: as it is
    if (header)
      for (int64_t l : {int64_t{0}, int64_t{1}, int64_t{3}, int64_t{4}, int64_t{5}, int64_t{6}, used - off - 1,
                        used - off, used - off + 1, int64_t{0xFFFF}})
        lengths.push_back(l);
    for (const int64_t len : lengths) {
      for (const int type : {-1, 0xC5, 0xC7}) {  // as it is, deleted, unnamed
        if (type != -1 && !header) continue;
        uint8_t *p = h->start + off;
        uint8_t saved[3] = {};
        // Behind the end (within the memory): the bytes of a sound item
        // named "t", which a header that does not lie within h never is.
        uint8_t fake[8] = {0xCF, 0, 0, 8, 't', 0, 'v', 0}, under[8] = {};
        const bool faked = !header && p + sizeof fake <= h->limit;
        if (faked) {
          std::memcpy(under, p, sizeof under);
          std::memcpy(p, fake, sizeof fake);
        }
        if (header) {
          std::memcpy(saved, p, 1);
          std::memcpy(saved + 1, p + 2, 2);
          if (len >= 0) {
            p[2] = static_cast<uint8_t>(len >> 8);
            p[3] = static_cast<uint8_t>(len & 0xFF);
          }
          if (type >= 0) p[0] = static_cast<uint8_t>(type);
        }
        for (const char *name : names) {
          const TLV_PLACE place{h, h->stamp, static_cast<uint32_t>(off)};
          uint8_t *value = nullptr;
          const uint8_t *got = tlv_placedAt(h, name, &place, &value);
          const std::string label = "offset " + std::to_string(off) + " length " + std::to_string(len) + " type " +
                                    std::to_string(type) + " name '" + name + "'";
          EXPECT_EQ(got != nullptr, soundNamedAt(h, off, name)) << label;
          if (got != nullptr) {
            EXPECT_EQ(got, p) << label;
          }
        }
        if (header) {
          p[0] = saved[0];
          p[2] = saved[1];
          p[3] = saved[2];
        }
        if (faked) std::memcpy(p, under, sizeof under);
      }
    }
  }
  tlv_close(h);
}

}  // namespace tlv_place_test

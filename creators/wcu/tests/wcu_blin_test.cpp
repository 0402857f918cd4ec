// The packed Basic line chain: order, seek, next, marked lines, and the
// remark lines that wcu_brem builds and merges.
#include "veq/wcu_blin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A packed line: header and the given tokens.
Bytes line(uint16_t number, std::initializer_list<Bytes> tokens, uint8_t flags = 0) {
  Bytes l = {0, flags, uint8_t(number), uint8_t(number >> 8)};
  for (const Bytes &t : tokens) l.insert(l.end(), t.begin(), t.end());
  l[0] = uint8_t(l.size());
  return l;
}
Bytes token(uint8_t kind, const Bytes &data) {
  Bytes t = {kind, uint8_t(data.size() + 2)};
  t.insert(t.end(), data.begin(), data.end());
  return t;
}
Bytes textToken(const std::string &s) {
  Bytes d(s.begin(), s.end());
  d.push_back(0);
  return token(26, d);
}
// The remark description that wcu_brem reads.
Bytes spec(uint16_t number, uint8_t pos, const std::string &text) {
  Bytes s = {2, 0, uint8_t(number), uint8_t(number >> 8), 0, pos};
  s.insert(s.end(), text.begin(), text.end());
  s.push_back(0);
  return s;
}

class Chain : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(wcu_blin(WCU_BL_ATTACH, &anchor), 0); }
  void TearDown() override {
    wcu_blin(WCU_BL_FREE);
    EXPECT_EQ(anchor, nullptr);
  }
  void put(const Bytes &l) { ASSERT_EQ(wcu_blin(WCU_BL_PUT, l.data()), 0); }
  // The lines from the first node on, as the chain links them both ways.
  std::vector<Bytes> lines() const {
    std::vector<Bytes> out;
    const WCU_BLNODE *last = nullptr;
    for (const WCU_BLNODE *n = anchor; n; last = n, n = n->next) {
      EXPECT_EQ(n->prev, last);
      out.emplace_back(n->line, n->line + n->line[0]);
    }
    return out;
  }
  uint16_t current() {
    uint8_t *l = nullptr;
    wcu_blin(WCU_BL_GET, &l);
    return l ? uint16_t(l[2] | l[3] << 8) : 0;
  }
  WCU_BLNODE *anchor = nullptr;
};

TEST_F(Chain, LinesComeInNumberOrderAndReplaceTheirNumber) {
  const Bytes l30 = line(30, {token(7, {1, 2})}), l10 = line(10, {token(8, {})});
  const Bytes l20 = line(20, {token(9, {3})}), l20b = line(20, {token(10, {4, 5, 6})});
  put(l30);
  put(l10);
  put(l20);
  EXPECT_EQ(lines(), (std::vector<Bytes>{l10, l20, l30}));
  put(l20b);
  EXPECT_EQ(current(), 20);
  EXPECT_EQ(lines(), (std::vector<Bytes>{l10, l20b, l30}));
  // Replacing the first node moves the anchor.
  const Bytes l10b = line(10, {token(11, {})});
  put(l10b);
  EXPECT_EQ(lines(), (std::vector<Bytes>{l10b, l20b, l30}));

  const struct {
    int seek;
    uint16_t current;
  } seeks[] = {{0, 10}, {10, 10}, {11, 20}, {25, 30}, {30, 30}, {40, 30}};
  for (const auto &c : seeks) {
    EXPECT_EQ(wcu_blin(WCU_BL_SEEK, c.seek), 0);
    EXPECT_EQ(current(), c.current) << "seek " << c.seek;
  }
  // Next: 0 while there is a following node, 1 on the last, which stays.
  wcu_blin(WCU_BL_SEEK, 20);
  EXPECT_EQ(wcu_blin(WCU_BL_NEXT), 0);
  EXPECT_EQ(current(), 30);
  EXPECT_EQ(wcu_blin(WCU_BL_NEXT), 1);
  EXPECT_EQ(current(), 30);
  EXPECT_EQ(wcu_blin(99), 0);  // no such operation
}

TEST_F(Chain, FirstNodeIsCurrentAfterAttach) {
  put(line(5, {}));
  put(line(7, {}));
  ASSERT_EQ(wcu_blin(WCU_BL_ATTACH, &anchor), 0);
  EXPECT_EQ(current(), 5);
  // A chain without nodes: no line, and nothing to step to.
  WCU_BLNODE *empty = nullptr;
  ASSERT_EQ(wcu_blin(WCU_BL_ATTACH, &empty), 0);
  uint8_t *l = reinterpret_cast<uint8_t *>(1);
  EXPECT_EQ(wcu_blin(WCU_BL_GET, &l), 0);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(wcu_blin(WCU_BL_NEXT), 1);
  wcu_blin(WCU_BL_ATTACH, &anchor);
}

TEST_F(Chain, MarkedLineComesBackMarkedWithItsFlagsComplemented) {
  put(line(10, {token(7, {1})}, 0x80 | 0x05));
  put(line(20, {token(7, {1})}, 0x05));
  const struct {
    int number, marked;
    uint8_t flags;
  } cases[] = {{10, 1, uint8_t(~(0x80 | 0x05))}, {20, 0, 0x05}};
  for (const auto &c : cases) {
    wcu_blin(WCU_BL_SEEK, c.number);
    uint8_t *l = nullptr;
    EXPECT_EQ(wcu_blin(WCU_BL_GET, &l), c.marked) << c.number;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l[1], c.flags) << c.number;
  }
  // A line shorter than its header is refused.
  const Bytes shortLine = {3, 0, 1};
  EXPECT_EQ(wcu_blin(WCU_BL_PUT, shortLine.data()), 90);
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(Chain, RemarksGoBeforeTheTokenAtTheirPosition) {
  const Bytes a = token(7, {1, 2}), b = token(8, {3});
  const Bytes rem = textToken("note");
  // The merged line: its length rounded up to even, a pad byte counted.
  auto merged = [](std::initializer_list<Bytes> tokens, uint8_t flags) {
    Bytes l = line(40, tokens, flags);
    if (l.size() % 2) {
      l.push_back(0);
      l[0] = uint8_t(l.size());
    }
    return l;
  };
  const struct {
    uint8_t pos;
    Bytes expect;
  } cases[] = {
      {0, merged({rem, a, b}, 0x05)},
      {1, merged({a, rem, b}, 0x05)},
      {2, merged({a, b, rem}, 0x05)},
      {9, merged({a, b, rem}, 0x05)},
  };
  for (const auto &c : cases) {
    put(line(40, {a, b}, 0x05));
    Bytes out(300, 0xEE);
    ASSERT_EQ(wcu_brem(spec(40, c.pos, "note").data(), 1, out.data()), 0) << int(c.pos);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.expect.size()), c.expect) << int(c.pos);
    EXPECT_EQ(out[c.expect.size()], 0xEE) << "written past the line";
    EXPECT_EQ(lines().back(), c.expect);
  }
  // A marked line keeps its stored (complemented) flags and is no longer
  // marked once a remark is merged into it.
  put(line(40, {a}, 0x85));
  Bytes out(300);
  ASSERT_EQ(wcu_brem(spec(40, 0, "x").data(), 1, out.data()), 0);
  uint8_t *l = nullptr;
  wcu_blin(WCU_BL_SEEK, 40);
  EXPECT_EQ(wcu_blin(WCU_BL_GET, &l), 0);
  EXPECT_EQ(l[1], uint8_t(~0x85));
}

TEST_F(Chain, RemarkOfAnotherNumberOrWithoutMergeIsALineOfItsOwn) {
  put(line(10, {token(7, {1})}));
  const struct {
    uint16_t number;
    int merge;
  } cases[] = {{20, 1}, {10, 0}};
  for (const auto &c : cases) {
    Bytes out(300, 0xEE);
    ASSERT_EQ(wcu_brem(spec(c.number, 3, "abc").data(), c.merge, out.data()), 0);
    const Bytes expect = line(c.number, {textToken("abc")});
    EXPECT_EQ(expect.size(), 4u + 2 + 3 + 1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + expect.size()), expect);
    EXPECT_EQ(out[expect.size()], 0xEE);
    wcu_blin(WCU_BL_SEEK, c.number);
    uint8_t *l = nullptr;
    wcu_blin(WCU_BL_GET, &l);
    EXPECT_EQ(Bytes(l, l + l[0]), expect);
  }
}

TEST_F(Chain, TextThatWouldPassTheLineLengthIsRefused) {
  const Bytes full = line(10, {token(7, Bytes(200, 1))});
  put(full);
  const struct {
    size_t textLen;
    int merge;
    int rc;
  } cases[] = {
      {248, 0, 0},   // 4 + 2 + 248 + 1 = 255
      {249, 0, 90},  // 256
      {45, 1, 0},    // 206 + 48 = 254
      {46, 1, 90},   // 255, rounded up to even: 256
      {47, 1, 90},
      {5000, 0, 90},
  };
  for (const auto &c : cases) {
    put(full);
    Bytes out(300, 0xEE);
    const int rc = wcu_brem(spec(10, 9, std::string(c.textLen, 'r')).data(), c.merge, out.data());
    EXPECT_EQ(rc, c.rc) << c.textLen;
    uint8_t *l = nullptr;
    wcu_blin(WCU_BL_SEEK, 10);
    wcu_blin(WCU_BL_GET, &l);
    if (c.rc) {
      EXPECT_EQ(out, Bytes(300, 0xEE)) << c.textLen;
      EXPECT_EQ(Bytes(l, l + l[0]), full) << c.textLen;
    } else {
      EXPECT_LE(size_t(l[0]), 255u);
      EXPECT_EQ(out[l[0]], 0xEE);
    }
  }
}

}  // namespace

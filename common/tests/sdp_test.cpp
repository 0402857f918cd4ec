// Structured data packets: item layout and length forms, Type 2 alignment,
// levels, reading and searching, copies, growth, files, the dump, and
// corrupt packets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veq/bind.h"
#include "veq/sdp.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Sdp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override {
    for (SDP_ADM *h : handles_) sdp_close(h);
  }
  SDP_ADM *open(uint32_t size) {
    SDP_ADM *h = sdp_open(nullptr, size);
    EXPECT_NE(h, nullptr);
    handles_.push_back(h);
    return h;
  }
  SDP_ADM *keep(SDP_ADM *h) {
    if (h) handles_.push_back(h);
    return h;
  }
  static Bytes bytes(const SDP_ITEM *p, size_t n) { return Bytes(p, p + n); }
  static std::string dir() {
    const char *d = std::getenv("VEQ_RUNDIR");
    std::string s = d ? d : "/tmp";
    std::string cmd = "mkdir -p '" + s + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return s;
  }

 private:
  std::vector<SDP_ADM *> handles_;
};

// The length byte form follows the total length the item reaches.
TEST_F(Sdp, LengthFormsFollowTheTotal) {
  struct Case {
    int type;
    uint32_t dlength;
    uint32_t total;
    int llength;
    Bytes lengthBytes;  // bytes 3.. of the header
  } cases[] = {
      {7, 0, 4, 1, {4}},
      {7, 248, 252, 1, {252}},
      {7, 249, 255, 3, {253, 0x00, 0xFF}},
      {2, 247, 252, 1, {252}},
      {2, 248, 255, 3, {253, 0x00, 0xFF}},
      {7, 65529, 65535, 3, {253, 0xFF, 0xFF}},
      {7, 65530, 65537, 4, {254, 0x01, 0x00, 0x01}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " data " << c.dlength);
    SDP_ADM *h = open(16);
    Bytes data(c.dlength, 0x5A);
    SDP_ITEM *it = sdp_append(h, 0, 0, 1, c.type, 0x1234, c.dlength, data.data());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it, sdp_buffer(h));
    EXPECT_EQ(sdp_length(it), c.total);
    EXPECT_EQ(sdp_llength(it), c.llength);
    EXPECT_EQ(sdp_dlength(it), c.dlength);
    EXPECT_EQ(bytes(it + 3, c.lengthBytes.size()), c.lengthBytes);
    EXPECT_EQ(it[0], 0x10 | c.type);
    EXPECT_EQ(sdp_nid(it), 0x1234);
    EXPECT_EQ(sdp_bufused(h), c.total);
    EXPECT_EQ(bytes(sdp_data(it), c.dlength), data);
  }
}

TEST_F(Sdp, HeaderFieldsRoundTrip) {
  SDP_ADM *h = open(64);
  SDP_ITEM *it = sdp_append(h, 1, 1, 3, 15, 0xFFFF, 3, "abc");
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it[0], 0xFF);
  EXPECT_EQ(sdp_constr(it), 1);
  EXPECT_EQ(sdp_expand(it), 1);
  EXPECT_EQ(sdp_class(it), 3);
  EXPECT_EQ(sdp_type(it), 15);
  EXPECT_EQ(sdp_nid(it), 0xFFFF);
  EXPECT_EQ(sdp_current(h), it);
}

// Type 2 data starts even: the filler goes before the data at an odd
// address and behind it at an even one; the data length is what was given.
TEST_F(Sdp, TypeTwoFillerKeepsDataEven) {
  SDP_ADM *h = open(64);
  SDP_ITEM *a = sdp_append(h, 0, 0, 0, 2, 1, 3, "xyz");  // at offset 0
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(sdp_length(a), 8u);
  EXPECT_EQ(sdp_data(a), a + 4);
  EXPECT_EQ(a[7], 0);  // filler behind
  SDP_ITEM *odd = sdp_append(h, 0, 0, 0, 7, 2, 1, "q");  // 5 bytes: next is odd
  ASSERT_NE(odd, nullptr);
  SDP_ITEM *b = sdp_append(h, 0, 0, 0, 2, 3, 3, "xyz");
  ASSERT_EQ(b - sdp_buffer(h), 13);
  EXPECT_EQ(b[4], 0);  // filler before
  EXPECT_EQ(sdp_data(b), b + 5);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sdp_data(b)) % 2, 0u);
  EXPECT_EQ(sdp_dlength(b), 3u);
  EXPECT_EQ(std::memcmp(sdp_data(b), "xyz", 3), 0);
}

// An empty level is a constructor of 8 bytes with the 4-byte length form;
// it cannot be entered.
TEST_F(Sdp, EmptyLevel) {
  SDP_ADM *h = open(4);
  SDP_ITEM *c = sdp_naplev(h, 0, 2, 4, 0x0102);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(sdp_current(h), nullptr);
  EXPECT_EQ(sdp_eaplev(h), sdp_buffer(h));
  EXPECT_EQ(bytes(sdp_buffer(h), 8), (Bytes{0xA4, 0x01, 0x02, 0xFF, 0, 0, 0, 8}));
  EXPECT_EQ(sdp_bufused(h), 8u);
  EXPECT_EQ(sdp_dlength(sdp_buffer(h)), 0u);
  EXPECT_EQ(sdp_eaplev(h), nullptr);  // level 0
  EXPECT_EQ(sdp_first(h), sdp_buffer(h));
  EXPECT_EQ(sdp_nrdlev(h), nullptr);
  EXPECT_EQ(sdp_erdlev(h), nullptr);  // still at level 0
  EXPECT_EQ(sdp_current(h), sdp_buffer(h));
}

TEST_F(Sdp, LevelsNestAndEndWithTheirLengths) {
  SDP_ADM *h = open(8);
  ASSERT_NE(sdp_naplev(h, 1, 1, 4, 1), nullptr);
  ASSERT_NE(sdp_append(h, 0, 0, 0, 7, 10, 2, "ab"), nullptr);
  ASSERT_NE(sdp_naplev(h, 0, 0, 4, 2), nullptr);
  ASSERT_NE(sdp_append(h, 0, 0, 0, 7, 11, 1, "c"), nullptr);
  SDP_ITEM *inner = sdp_eaplev(h);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(sdp_length(inner), 13u);
  SDP_ITEM *root = sdp_eaplev(h);
  ASSERT_EQ(root, sdp_buffer(h));
  EXPECT_EQ(sdp_length(root), 8u + 6u + 13u);
  EXPECT_EQ(sdp_bufused(h), 27u);

  // Read it back level by level.
  ASSERT_EQ(sdp_first(h), root);
  SDP_ITEM *a = sdp_nrdlev(h);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(sdp_nid(a), 10);
  SDP_ITEM *b = sdp_next(h, SDP_ANY);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(sdp_nid(b), 2);
  SDP_ITEM *c = sdp_nrdlev(h);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::memcmp(sdp_data(c), "c", 1), 0);
  EXPECT_EQ(sdp_next(h, SDP_ANY), nullptr);
  EXPECT_EQ(sdp_erdlev(h), b);
  EXPECT_EQ(sdp_next(h, SDP_ANY), nullptr);
  EXPECT_EQ(sdp_erdlev(h), root);
}

// A level constructor of Type 2 keeps its one filler too: before its
// content when that would start odd, else behind it once the level ends.
TEST_F(Sdp, TypeTwoLevels) {
  for (int lead : {0, 1}) {
    SCOPED_TRACE(lead ? "odd start" : "even start");
    SDP_ADM *h = open(8);
    if (lead) sdp_append(h, 0, 0, 0, 7, 9, 1, "o");  // 5 bytes
    SDP_ITEM *c = sdp_naplev(h, 0, 1, 2, 1);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(sdp_append(h, 0, 0, 0, 7, 2, 3, "abc"), nullptr);
    c = sdp_eaplev(h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(sdp_length(c), 8u + 1u + 7u);
    EXPECT_EQ(sdp_dlength(c), 7u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sdp_data(c)) % 2, 0u);
    EXPECT_EQ(sdp_bufused(h), uint32_t(lead ? 5 : 0) + 16u);
    EXPECT_EQ(sdp_search(h, SDP_ANY, 1), c);
    SDP_ITEM *in = sdp_nrdlev(h);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(sdp_nid(in), 2);
    EXPECT_EQ(sdp_next(h, SDP_ANY), nullptr);  // the filler is no item
  }
}

TEST_F(Sdp, AtMostThirtyNineLevels) {
  SDP_ADM *h = open(16);
  for (int i = 0; i < SDP_MAXLEVEL; ++i) ASSERT_NE(sdp_naplev(h, 0, 0, 4, i), nullptr) << i;
  EXPECT_EQ(sdp_naplev(h, 0, 0, 4, 99), nullptr);
  ASSERT_NE(sdp_append(h, 0, 0, 0, 7, 100, 1, "z"), nullptr);
  for (int i = 0; i < SDP_MAXLEVEL; ++i) ASSERT_NE(sdp_eaplev(h), nullptr) << i;
  // Reading goes down the same 39 levels and finds the innermost item.
  SDP_ITEM *p = sdp_first(h);
  for (int i = 0; i < SDP_MAXLEVEL; ++i) ASSERT_NE(p = sdp_nrdlev(h), nullptr) << i;
  EXPECT_EQ(sdp_nid(p), 100);
}

// Growing the buffer moves the items the handle keeps for every level.
TEST_F(Sdp, GrowthMovesTheHandlesPointers) {
  SDP_ADM *h = open(8);
  ASSERT_NE(sdp_naplev(h, 0, 0, 4, 1), nullptr);
  std::string text(100, 'x');
  for (int i = 0; i < 200; ++i)
    ASSERT_NE(sdp_append(h, 0, 0, 0, 7, i, uint32_t(text.size()), text.data()), nullptr);
  EXPECT_GE(sdp_bufsize(h), 8u + 200u * 104u);
  SDP_ITEM *last = sdp_current(h);
  EXPECT_EQ(sdp_nid(last), 199);
  SDP_ITEM *root = sdp_eaplev(h);
  EXPECT_EQ(root, sdp_buffer(h));
  EXPECT_EQ(sdp_length(root), 8u + 200u * 104u);
  sdp_first(h);
  ASSERT_NE(sdp_nrdlev(h), nullptr);
  int n = 1;
  while (sdp_next(h, SDP_ANY)) ++n;
  EXPECT_EQ(n, 200);
}

TEST_F(Sdp, NextWithExpandFilter) {
  SDP_ADM *h = open(64);
  for (int i = 0; i < 5; ++i) sdp_append(h, i % 2, 0, 0, 7, i, 0, nullptr);
  ASSERT_NE(sdp_first(h), nullptr);
  SDP_ITEM *p = sdp_next(h, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(sdp_nid(p), 1);
  EXPECT_EQ(sdp_nid(sdp_next(h, 1)), 3);
  EXPECT_EQ(sdp_next(h, 1), nullptr);
  EXPECT_EQ(sdp_current(h), nullptr);
  EXPECT_EQ(sdp_next(h, SDP_ANY), nullptr);  // from a clear cursor
  sdp_first(h);
  EXPECT_EQ(sdp_nid(sdp_next(h, 0)), 2);
}

// The search tests the current item first, then wraps once.
TEST_F(Sdp, SearchStartsAtTheCurrentItemAndWraps) {
  SDP_ADM *h = open(64);
  const int nids[] = {7, 1, 2, 7, 3};
  for (int i = 0; i < 5; ++i) sdp_append(h, i == 4 ? 1 : 0, 0, 0, 7, nids[i], 1, "n");
  SDP_ITEM *first = sdp_first(h);
  SDP_ITEM *two = sdp_next(h, SDP_ANY);
  two = sdp_next(h, SDP_ANY);
  ASSERT_EQ(sdp_nid(two), 2);
  SDP_ITEM *seven = sdp_search(h, SDP_ANY, 7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven - first, 15);  // the one behind, not the first item
  EXPECT_EQ(sdp_search(h, SDP_ANY, 7), seven);
  EXPECT_EQ(sdp_search(h, SDP_ANY, 1), first + 5);  // wrapped
  EXPECT_EQ(sdp_search(h, 0, 3), nullptr);          // Nid 3 has Expand 1
  EXPECT_EQ(sdp_current(h), first + 5);             // cursor stays
  EXPECT_EQ(sdp_search(h, 1, 3), first + 20);
  sdp_next(h, SDP_ANY);  // clears the cursor
  EXPECT_EQ(sdp_search(h, SDP_ANY, 42), nullptr);
  EXPECT_EQ(sdp_current(h), first);  // a clear cursor goes to the first item
}

TEST_F(Sdp, ReadHandlesNeverWrite) {
  SDP_ADM *w = open(64);
  sdp_naplev(w, 0, 0, 4, 1);
  sdp_append(w, 0, 0, 0, 7, 2, 2, "hi");
  sdp_eaplev(w);
  Bytes before = bytes(sdp_buffer(w), sdp_bufused(w));
  SDP_ADM *r = keep(sdp_oprd(nullptr, sdp_buffer(w)));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(sdp_current(r), sdp_buffer(w));
  EXPECT_EQ(sdp_bufused(r), 14u);
  EXPECT_EQ(sdp_append(r, 0, 0, 0, 7, 3, 1, "x"), nullptr);
  EXPECT_EQ(sdp_naplev(r, 0, 0, 4, 3), nullptr);
  EXPECT_NE(sdp_nrdlev(r), nullptr);
  EXPECT_EQ(sdp_eaplev(r), nullptr);
  EXPECT_EQ(bytes(sdp_buffer(w), sdp_bufused(w)), before);
}

// Appending inside a constructor entered by reading would overwrite what
// follows it, so it is refused; so is ending such a level as if built.
TEST_F(Sdp, NoAppendIntoALevelEnteredByReading) {
  SDP_ADM *h = open(64);
  sdp_naplev(h, 0, 0, 4, 1);
  sdp_append(h, 0, 0, 0, 7, 2, 1, "a");
  sdp_eaplev(h);
  sdp_append(h, 0, 0, 0, 7, 3, 1, "b");
  Bytes before = bytes(sdp_buffer(h), sdp_bufused(h));
  sdp_first(h);
  ASSERT_NE(sdp_nrdlev(h), nullptr);
  EXPECT_EQ(sdp_append(h, 0, 0, 0, 7, 4, 1, "c"), nullptr);
  EXPECT_EQ(sdp_naplev(h, 0, 0, 4, 4), nullptr);
  EXPECT_EQ(sdp_eaplev(h), nullptr);
  EXPECT_NE(sdp_erdlev(h), nullptr);
  EXPECT_EQ(bytes(sdp_buffer(h), sdp_bufused(h)), before);
  EXPECT_NE(sdp_append(h, 0, 0, 0, 7, 4, 1, "c"), nullptr);  // level 0 again
}

TEST_F(Sdp, CopiesOfItemsAndLevels) {
  SDP_ADM *src = open(64);
  sdp_naplev(src, 1, 1, 4, 1);
  sdp_append(src, 0, 0, 0, 7, 2, 3, "abc");
  sdp_append(src, 0, 0, 0, 2, 3, 4, "wxyz");
  sdp_eaplev(src);
  uint32_t len = sdp_bufused(src);

  // opcp with a smaller minimum takes exactly the item's length.
  SDP_ADM *cp = keep(sdp_opcp(nullptr, sdp_buffer(src), 4));
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(sdp_bufsize(cp), len);
  EXPECT_EQ(sdp_bufused(cp), len);
  EXPECT_EQ(sdp_current(cp), sdp_buffer(cp));
  EXPECT_EQ(bytes(sdp_buffer(cp), len), bytes(sdp_buffer(src), len));
  SDP_ADM *big = keep(sdp_opcp(nullptr, sdp_buffer(src), 1000));
  EXPECT_EQ(sdp_bufsize(big), 1000u);

  // A copy at an odd address moves Type 2 data to an even one again.
  SDP_ADM *dst = open(64);
  sdp_append(dst, 0, 0, 0, 7, 9, 1, "o");  // 5 bytes
  SDP_ITEM *copy = sdp_apitem(sdp_buffer(src), dst);
  ASSERT_EQ(copy - sdp_buffer(dst), 5);
  EXPECT_EQ(sdp_length(copy), len);
  sdp_first(dst);
  sdp_next(dst, SDP_ANY);
  ASSERT_NE(sdp_nrdlev(dst), nullptr);
  SDP_ITEM *t2 = sdp_search(dst, SDP_ANY, 3);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sdp_data(t2)) % 2, 0u);
  EXPECT_EQ(sdp_dlength(t2), 4u);
  EXPECT_EQ(std::memcmp(sdp_data(t2), "wxyz", 4), 0);
  sdp_erdlev(dst);

  // apbid copies every item of the source's current level.
  sdp_first(src);
  sdp_nrdlev(src);
  SDP_ADM *lvl = open(4);
  SDP_ITEM *last = sdp_apbid(src, lvl);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(sdp_nid(last), 3);
  EXPECT_EQ(sdp_bufused(lvl), len - 8);
  EXPECT_EQ(sdp_nid(sdp_first(lvl)), 2);
  // And a handle can take copies of its own level while it grows.
  EXPECT_NE(sdp_apbid(lvl, lvl), nullptr);
  EXPECT_EQ(sdp_bufused(lvl), 2 * (len - 8));
  EXPECT_EQ(std::memcmp(sdp_data(sdp_search(lvl, SDP_ANY, 3)), "wxyz", 4), 0);
}

TEST_F(Sdp, PoolHandles) {
  SDP_POOL *pool = sdp_init(0, 0);
  ASSERT_NE(pool, nullptr);
  std::vector<SDP_ADM *> hs;
  for (int i = 0; i < 45; ++i) {  // more than the first 40 records
    SDP_ADM *h = sdp_open(pool, 16);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(sdp_append(h, 0, 0, 0, 7, i, 1, "p"), nullptr);
    hs.push_back(h);
  }
  for (SDP_ADM *h : hs) EXPECT_EQ(sdp_close(h), nullptr);
  sdp_exit(pool);
  sdp_exit(nullptr);
}

TEST_F(Sdp, GraphProgramFromBasicCode) {
  SDP_ADM *h = open(16);
  const uint8_t code[] = {6, 0, 0, 1, 0x10, 4};
  ASSERT_EQ(com_bconv(code, sizeof code, h), 0);
  SDP_ITEM *p = sdp_buffer(h);
  EXPECT_EQ(bytes(p, 4), (Bytes{0xD4, 0x04, 0x00, 0xFF}));
  EXPECT_EQ(sdp_gbasic(p), 1);
  EXPECT_EQ(sdp_length(p), 8u + 8u + 8u + 4u + 6u + 1u);
  EXPECT_EQ(sdp_bufused(h), sdp_length(p));
  struct Level { int expand, cls, type, nid; } want[] = {{1, 1, 4, 1024}, {1, 2, 4, 4}, {0, 2, 4, 0}};
  sdp_first(h);
  for (const Level &l : want) {
    SDP_ITEM *c = sdp_current(h);
    EXPECT_EQ(sdp_constr(c), 1);
    EXPECT_EQ(sdp_expand(c), l.expand);
    EXPECT_EQ(sdp_class(c), l.cls);
    EXPECT_EQ(sdp_type(c), l.type);
    EXPECT_EQ(sdp_nid(c), l.nid);
    ASSERT_NE(sdp_nrdlev(h), nullptr);
  }
  SDP_ITEM *it = sdp_current(h);
  EXPECT_EQ(it[0], 0x62);
  EXPECT_EQ(sdp_nid(it), 100);
  EXPECT_EQ(bytes(sdp_data(it), sdp_dlength(it)), bytes(code, sizeof code));
  // Not a graph program: plain lines.
  EXPECT_EQ(sdp_gbasic(code), 0);
}

TEST_F(Sdp, FilesRoundTrip) {
  std::string d = dir();
  SDP_ADM *h = open(16);
  const char code[] = "some code";
  ASSERT_EQ(com_bconv(code, sizeof code, h), 0);
  ASSERT_EQ(sdp_bwrite(h, d.c_str(), "prog.sdp"), 0);
  SDP_ADM *r = keep(sdp_bread(d.c_str(), "prog.sdp"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(sdp_bufsize(r), sdp_bufused(h));
  EXPECT_EQ(sdp_bufused(r), sdp_bufused(h));
  EXPECT_EQ(sdp_current(r), sdp_buffer(r));
  EXPECT_EQ(bytes(sdp_buffer(r), sdp_bufused(r)), bytes(sdp_buffer(h), sdp_bufused(h)));
  // The name may also be part of the directory argument.
  std::string whole = d + "/./prog.sdp";
  SDP_ADM *r2 = keep(sdp_bread(whole.c_str(), nullptr));
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(sdp_bufused(r2), sdp_bufused(h));
  // A read handle is writable: appending behind the file's packet works.
  EXPECT_NE(sdp_append(r, 0, 0, 0, 7, 1, 1, "x"), nullptr);

  EXPECT_EQ(sdp_bread(d.c_str(), "missing.sdp"), nullptr);
  EXPECT_EQ(sdp_bwrite(h, nullptr, "x.sdp"), -1);
  EXPECT_EQ(sdp_bwrite(h, (d + "/no/such/dir").c_str(), "x.sdp"), -1);
  std::string longName(300, 'n');
  EXPECT_EQ(sdp_bwrite(h, d.c_str(), longName.c_str()), -1);
  EXPECT_EQ(sdp_bread(d.c_str(), longName.c_str()), nullptr);
  SDP_ADM *empty = open(16);
  EXPECT_EQ(sdp_bwrite(empty, d.c_str(), "empty.sdp"), -1);  // no whole first item
}

TEST_F(Sdp, DumpFormat) {
  SDP_ADM *h = open(64);
  sdp_naplev(h, 1, 1, 4, 1024);
  sdp_append(h, 0, 0, 2, 7, 5, 18, "0123456789ABCDEF\x01~");
  sdp_naplev(h, 0, 0, 4, 6);
  sdp_eaplev(h);
  sdp_eaplev(h);
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(sdp_fprint(out, sdp_buffer(h), nullptr), 0);
  std::fclose(out);
  std::string got(text, size);
  std::free(text);
  std::string line1 = std::string(8, ' ') + "3031 3233 3435 3637 3839 4142 4344 4546   0123456789ABCDEF  \n";
  std::string line2 = std::string(8, ' ') + "017e" + std::string(38, ' ') + ".~" + std::string(16, ' ') + "\n";
  std::string want =
      "Expand=1 Constr=1 Class=1 Type=4 Nid=1024 Datalength=30\n"
      "    Expand=0 Constr=0 Class=2 Type=7 Nid=5 Datalength=18\n" +
      std::string(4, ' ') + line1 + std::string(4, ' ') + line2 +
      "    Expand=0 Constr=1 Class=0 Type=4 Nid=6 Datalength=0\n";
  EXPECT_EQ(got, want);
}

// Corrupt packets read as shorter ones: no item that runs past its level is
// ever returned and no constructor whose content overruns it is entered.
TEST_F(Sdp, CorruptPacketsAreNeverReadPastTheirEnd) {
  struct Case {
    const char *what;
    Bytes packet;
    int topItems;   // whole items at level 0 reached by first/next
    bool enters;    // the first item can be entered
    int inner;      // whole items inside it
  } cases[] = {
      {"truncated header", {0x07, 0x00}, 0, false, 0},
      {"length below header", {0x07, 0x00, 0x01, 0x02, 0x07, 0x00, 0x01, 0x04}, 0, false, 0},
      {"length past the end", {0x07, 0x00, 0x01, 0x40, 'a', 'b'}, 0, false, 0},
      {"long form past the end", {0x07, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}, 0, false, 0},
      {"second item overruns", {0x07, 0, 1, 4, 0x07, 0, 2, 9, 'x'}, 1, false, 0},
      {"type 2 without filler", {0x02, 0, 1, 4}, 0, false, 0},
      {"nested item overruns", {0x84, 0, 1, 8, 0x07, 0, 2, 9}, 1, false, 0},
      {"nested header cut", {0x84, 0, 1, 6, 0x07, 0}, 1, false, 0},
      {"second nested overruns", {0x84, 0, 1, 12, 0x07, 0, 2, 4, 0x07, 0, 3, 5}, 1, true, 1},
      {"sound", {0x84, 0, 1, 12, 0x07, 0, 2, 4, 0x07, 0, 3, 4}, 1, true, 2},
  };
  std::string d = dir();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Through a file (level 0 = the whole file) and through a bounded view.
    FILE *f = std::fopen((d + "/corrupt.sdp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.packet.data(), 1, c.packet.size(), f);
    std::fclose(f);
    SDP_ADM *fh = keep(sdp_bread(d.c_str(), "corrupt.sdp"));
    ASSERT_NE(fh, nullptr);
    Bytes copy = c.packet;  // exact size, so ASan sees any overrun
    SDP_ADM *vh = keep(sdp_oprdl(nullptr, copy.data(), uint32_t(copy.size())));
    for (SDP_ADM *h : {fh, vh}) {
      if (!h) {
        EXPECT_LT(c.packet.size(), 4u);
        continue;
      }
      int n = 0;
      for (SDP_ITEM *p = sdp_first(h); p; p = sdp_next(h, SDP_ANY)) ++n;
      if (h == fh) {
        EXPECT_EQ(n, c.topItems);
      }
      if (SDP_ITEM *s = sdp_search(h, SDP_ANY, 2)) {
        EXPECT_LE(size_t(s - sdp_buffer(h)) + sdp_length(s), c.packet.size());
      }
      sdp_first(h);
      SDP_ITEM *in = sdp_nrdlev(h);
      EXPECT_EQ(in != nullptr, c.enters);
      if (in) {
        int m = 1;
        while (sdp_next(h, SDP_ANY)) ++m;
        EXPECT_EQ(m, c.inner);
        sdp_erdlev(h);
      }
      char *text = nullptr;
      size_t size = 0;
      FILE *out = open_memstream(&text, &size);
      if (sdp_first(h)) {
        EXPECT_EQ(sdp_fprint(out, sdp_buffer(h), nullptr), 0);
      }
      std::fclose(out);
      std::free(text);
      // Only a whole first item is ever written back.
      uint32_t first = c.packet.size() >= 4 ? sdp_length(c.packet.data()) : 0;
      bool whole = first >= 4 && first <= c.packet.size() && c.topItems > 0;
      EXPECT_EQ(sdp_bwrite(h, d.c_str(), "out.sdp"), whole ? 0 : -1);
      SDP_ADM *w = open(8);
      if (sdp_first(h)) {
        EXPECT_NE(sdp_apbid(h, w), nullptr);
      }
    }
  }
}

}  // namespace

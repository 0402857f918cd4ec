// The make step: stream codes, fix table and var table from the grid, field
// renumbering and references, the picture pool, the size limit, and the grid
// read back from the object it made.
#include <gtest/gtest.h>

#include "dsc_fixture.h"

namespace dsc {
namespace {

struct Section {
  Object obj;
  Ses ses;
  Xrf xrf;
  Prototypes proto;

  Section(int rows, int cols) {
    Sattr sa;
    sa.ml = rows;
    sa.mc = cols;
    EXPECT_FALSE(rez_i5_default_values(sa, Fattr{}, obj, proto));
    EXPECT_FALSE(dsr_13_make_sect_edit_struct(obj, ses));
    dsc_xrf_from_object(obj.data(), xrf);
  }
  void put(int r, int c, const std::string &text, uint8_t field = 0, uint32_t deco = 0) {
    for (size_t k = 0; k < text.size(); ++k) {
      uint16_t ld = (deco & 0x1F) == kLineDrawing ? dsr_25_find_linedrawing_map(uint8_t(text[k])) : 0;
      ses.at(r, c + int(k)) = Cell{uint8_t(text[k]), field, deco, ld};
    }
  }
  Error make() { return dsm_c0_make_obj(obj, ses, xrf, proto); }
  std::vector<uint8_t> stream() const {  // up to its end code, without the pad
    uint32_t st = rd16(obj.data(), H_STREAM), p = rd16(obj.data(), H_PICTURES);
    std::vector<uint8_t> v(obj.begin() + st, obj.begin() + p);
    while (!v.empty() && v.back() == 0) v.pop_back();
    return v;
  }
  std::string name(int n) const {
    return reinterpret_cast<const char *>(obj.data()) + rd16(obj.data(), uint32_t(dsr_14_find_field_address(obj.data(), n)) + F_NAME);
  }
};

using Bytes = std::vector<uint8_t>;

TEST(DscMake, EmptyGridGivesTheEndCodeAndAnEmptyPool) {
  Section s(3, 10);
  ASSERT_FALSE(s.make());
  ASSERT_FALSE(dsc_check(s.obj));
  EXPECT_EQ(s.obj[H_USEDROWS], 0);
  EXPECT_EQ(s.obj[H_USEDCOLS], 0);
  EXPECT_EQ(rd16(s.obj.data(), H_FIELDS), 0u);
  uint32_t st = rd16(s.obj.data(), H_STREAM), pool = rd16(s.obj.data(), H_PICTURES);
  EXPECT_EQ(Bytes(s.obj.begin() + st, s.obj.end()), (Bytes{0x9F, 0, 0, 0}));
  EXPECT_EQ(pool, st + 2);
  EXPECT_EQ(rd16(s.obj.data(), H_LENGTH), s.obj.size());
}

TEST(DscMake, StreamCodes) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, std::string>> rows;  // row, text from column 0
    int extraCol;                                   // a cell 'e' there in row 0 (or -1)
    Bytes stream;
  } cases[] = {
      {"60 blanks", {{0, std::string(60, ' ')}}, -1, {0x00, 0x9B, 0x9B, 0x86, 0x9F}},
      {"28 blanks", {{0, std::string(28, ' ')}}, -1, {0x00, 0x9B, ' ', 0x9F}},
      {"one blank", {{0, "a b"}}, -1, {0x00, 'a', ' ', 'b', 0x9F}},
      {"empty row between used rows", {{0, "a"}, {2, "b"}}, -1, {0x00, 'a', 0x9E, 0x00, 0x9E, 0x00, 'b', 0x9F}},
      {"three letters then text", {{0, "AAAb"}}, -1, {0x00, 0x81, 3, 'A', 'b', 0x9F}},
      {"four letters then text", {{0, "AAAAb"}}, -1, {0x00, 0x81, 4, 'A', 'b', 0x9F}},
      {"three letters at the end", {{0, "bAAA"}}, -1, {0x00, 'b', 'A', 'A', 'A', 0x9F}},
      {"empty cells inside a row", {{0, "a"}}, 5, {0x00, 'a', 0x81, 4, 0x00, 'e', 0x9F}},
      {"empty cells at the row end", {{0, "a"}, {1, "bcdefg"}}, -1, {0x00, 'a', 0x9E, 0x00, 'b', 'c', 'd', 'e', 'f', 'g', 0x9F}},
  };
  for (const Case &c : cases) {
    Section s(4, 70);
    for (auto &[r, t] : c.rows) s.put(r, 0, t);
    if (c.extraCol >= 0) s.put(0, c.extraCol, "e");
    ASSERT_FALSE(s.make()) << c.what;
    EXPECT_EQ(s.stream(), c.stream) << c.what;
  }
}

TEST(DscMake, DecorationsAndLongFieldDecoration) {
  Section s(2, 20);
  const uint32_t red = 0x100u | (4u << 16);
  s.put(0, 0, "ab", 0, D_UL);
  s.put(0, 2, "cd", 0, red);
  s.put(1, 0, "XXX", 5, D_RI);
  s.ses.at(1, 2).deco = red;  // the last cell decides: a long decoration
  ASSERT_FALSE(s.make());
  EXPECT_EQ(s.stream(), (Bytes{0x04, 'a', 'b', 0x15, 0, 4, 1, 0, 'c', 'd', 0x9E, 0x02, 0x9C, 1, 0x02, 0x9F}));
  EXPECT_EQ(rd16(s.obj.data(), 42 + F_DECO), 128u);
  uint32_t it = dsr_16_find_field_opts(s.obj.data(), 1, 8);
  ASSERT_NE(it, 0u);
  EXPECT_EQ(rd32(s.obj.data(), it + 4), D_RI);  // the first cell's word
  Ses back;
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(s.obj, back));
  EXPECT_EQ(back.at(1, 0).deco, D_RI);
}

TEST(DscMake, NewFieldNamesAndRenumbering) {
  Section s(2, 30);
  s.put(0, 0, "XXXX", 7);
  s.put(0, 10, "ZZ9", 3);
  ASSERT_FALSE(s.make());
  EXPECT_EQ(rd16(s.obj.data(), H_FIELDS), 2u);
  EXPECT_EQ(s.name(1), "?f000");
  EXPECT_EQ(s.name(2), "?f001");
  EXPECT_EQ(s.ses.at(0, 0).field, 1);
  EXPECT_EQ(s.ses.at(0, 10).field, 2);
  ASSERT_EQ(s.xrf.entries.size(), 2u);
  EXPECT_EQ(s.xrf.at(2).name, "?f001");
  EXPECT_EQ(s.xrf.at(2).kind, 0);
  EXPECT_EQ(s.xrf.at(1).kind, 1);
  // After "?f012" the next new field is "?f013".
  s.xrf.at(1).name = "?f012";
  s.put(1, 0, "XX", 9);
  ASSERT_FALSE(s.make());
  EXPECT_EQ(s.name(3), "?f013");
}

TEST(DscMake, ReferencesFollowTheirFields) {
  // Old fields: 1 "A" (its default names field 3 by number), 2 "B", 3 "C".
  ValueProgram toC{T_FIELD, "", 3}, toB{T_FIELD, "", 2};
  Bytes i6 = dsc_value_item(6, toC), i3 = dsc_value_item(3, toB);
  std::vector<uint8_t> list = {0, 0};
  list.insert(list.end(), i3.begin(), i3.end());
  if (list.size() & 1) list.push_back(0);
  list.insert(list.end(), i6.begin(), i6.end());
  if (list.size() & 1) list.push_back(0);
  wr16(list.data(), 0, uint32_t(list.size()));
  Section s(1, 30);
  s.obj = test::makeObject(1, 30,
                           {{"A", FL_ALPHA, 2, 0, 0, 0, list, (1u << 2) | (1u << 5)},
                            {"B", FL_ALPHA, 2, 0, 0, 4, {}, 0},
                            {"C", FL_ALPHA, 2, 0, 0, 8, {}, 0}},
                           {0x00, 0x9C, 1, 0x00, 0x81, 2, 0, 0x9C, 2, 0x00, 0x81, 2, 0, 0x9C, 3, 0x00, 0x9F});
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(s.obj, s.ses));
  dsc_xrf_from_object(s.obj.data(), s.xrf);
  // C moves before A; B is deleted.
  s.ses.at(0, 0) = s.ses.at(0, 1) = Cell{};
  s.ses.at(0, 4) = s.ses.at(0, 5) = Cell{};
  s.put(0, 0, "XX", 3);
  s.put(0, 20, "XX", 1);
  s.ses.at(0, 8) = s.ses.at(0, 9) = Cell{};
  ASSERT_FALSE(s.make());
  ASSERT_FALSE(dsc_check(s.obj));
  EXPECT_EQ(s.name(1), "C");
  EXPECT_EQ(s.name(2), "A");
  ValueProgram vp;
  ASSERT_TRUE(dsc_read_value(s.obj.data(), dsr_16_find_field_opts(s.obj.data(), 2, 6), vp));
  EXPECT_EQ(vp.token, T_FIELD);
  EXPECT_EQ(vp.field, 1);
  ASSERT_TRUE(dsc_read_value(s.obj.data(), dsr_16_find_field_opts(s.obj.data(), 2, 3), vp));
  EXPECT_EQ(vp.token, T_NAME);
  EXPECT_EQ(vp.text, "B");
  // The deleted field's name is now a name entry behind the fields.
  ASSERT_EQ(s.xrf.entries.size(), 3u);
  EXPECT_EQ(s.xrf.firstName, 3u);
  EXPECT_EQ(s.xrf.at(3).name, "B");
  EXPECT_EQ(s.xrf.at(3).kind, 255);
}

TEST(DscMake, PicturePool) {
  struct Case {
    const char *first, *second;
    std::string pool;
    uint32_t secondAt;
  } cases[] = {{"ZZZ9", "ZZ9", "ZZZ9", 1}, {"ZZ9", "ZZZ9", "ZZ9ZZZ9", 3}};
  for (const Case &c : cases) {
    Section s(1, 30);
    s.put(0, 0, c.first, 1);
    s.put(0, 10, c.second, 2);
    ASSERT_FALSE(s.make());
    EXPECT_STREQ(reinterpret_cast<const char *>(s.obj.data()) + rd16(s.obj.data(), H_PICTURES), c.pool.c_str());
    EXPECT_EQ(rd32(s.obj.data(), 66 + F_FLAGS) >> 22, c.secondAt) << c.first;
  }
}

TEST(DscMake, NumericPictures) {
  struct Case {
    const char *pic;
    int dp;
    uint32_t maxIn, places, mode;
    bool sign;
  } cases[] = {
      {"ZZ9", 0, 4, 0, 0, false},     {"ZZ9,99", 0, 7, 2, 1, false}, {"ZZ9.99-", 1, 7, 2, 1, true},
      {"ZZ9,", 0, 5, 0, 2, false},    {"ZZ9,+", 0, 5, 0, 2, true},   {"-ZZ9,__", 0, 5, 0, 2, true},
      {"ZZ9.99", 0, 6, 0, 0, false},
  };
  for (const Case &c : cases) {
    Section s(1, 20);
    s.obj[H_FLAGS] = uint8_t(c.dp ? 2 : 0);
    s.put(0, 0, c.pic, 1);
    ASSERT_FALSE(s.make()) << c.pic;
    uint32_t f = rd32(s.obj.data(), 42 + F_FLAGS);
    EXPECT_EQ(f & 3, 0u) << c.pic;
    EXPECT_EQ(rd16(s.obj.data(), 42 + F_MAXIN), c.maxIn) << c.pic;
    EXPECT_EQ(f >> 16 & 0xF, c.places) << c.pic;
    EXPECT_EQ(f >> 20 & 3, c.mode) << c.pic;
    EXPECT_EQ((f & FL_SIGNED) != 0, c.sign) << c.pic;
  }
}

TEST(DscMake, GridReadsBackFromTheObjectItMade) {
  Section s(25, 200 / 8);
  for (int r = 0; r < 25; r += 2) {
    s.put(r, 0, "Name:", 0, D_UL);
    s.put(r, 6, "XXXXXXXX", uint8_t(r + 1));
    s.put(r, 15, "ZZ9.99", uint8_t(r + 2), r % 4 ? 0x13u : 0u);
  }
  ASSERT_FALSE(s.make());
  Ses back;
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(s.obj, back));
  EXPECT_EQ(back.cells, s.ses.cells);
  Object again = s.obj;
  Xrf x = s.xrf;
  ASSERT_FALSE(dsm_c0_make_obj(again, back, x, s.proto));
  EXPECT_EQ(again, s.obj);
}

TEST(DscMake, PastTheLimitNothingChanges) {
  Section s(2, 10);
  s.put(0, 0, "abcdefghij");
  s.put(1, 0, "klmnopqrst");
  // The old object holds 64,500 bytes, the new one would need 64,524.
  Sattr sa;
  sa.ml = 2;
  sa.mc = 10;
  sa.secskref = std::string(64449, 'm');
  ASSERT_FALSE(dsr_08_make_sect_head(s.obj, sa));
  Object obj = s.obj;
  Ses ses = s.ses;
  ASSERT_EQ(s.make().code, DSC_EMAXOBJ);
  EXPECT_EQ(s.obj, obj);
  EXPECT_EQ(s.ses.cells, ses.cells);
}

}  // namespace
}  // namespace dsc

// The edit grid from the screen stream: size limit, stream codes, field cells,
// line-drawing sets, and streams that are refused with their place.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "dsc_fixture.h"

namespace dsc {
namespace {

using test::Field;
using test::makeObject;
using test::optList;

std::string rowText(const Ses &s, int r) {
  std::string t;
  for (int c = 0; c < s.cols; ++c) t += s.at(r, c).empty() ? '.' : char(s.at(r, c).ch);
  return t;
}

TEST(DscSes, EditStructureLimit) {
  struct Case {
    int rows, cols, code;
  } cases[] = {{200, 25, DSC_OK}, {200, 26, DSC_EEDITSTR}, {200, 255, DSC_EEDITSTR}, {1, 255, DSC_OK}};
  EXPECT_EQ(dsc_editstr_size(200, 25), 64336u);
  for (const Case &c : cases) {
    Ses s;
    EXPECT_EQ(dsr_13_make_sect_edit_struct(makeObject(c.rows, c.cols, {}, {0x9F}), s).code, c.code)
        << c.rows << "x" << c.cols;
  }
}

TEST(DscSes, EndInRowZeroLeavesEveryRowEmpty) {
  Ses s;
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(makeObject(3, 4, {}, {0x9F}), s));
  EXPECT_EQ(s.lines.size(), 4u);
  for (const Cell &c : s.cells) EXPECT_TRUE(c == Cell{});
  Object noStream = makeObject(3, 4, {}, {0x9F});
  wr16(noStream.data(), H_STREAM, 0);  // no stream at all: an empty form too
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(noStream, s));
  for (const Cell &c : s.cells) EXPECT_TRUE(c == Cell{});
}

TEST(DscSes, StreamCodes) {
  // Row 0: "ab", 60 blanks. Row 1 empty. Row 2: 3 'Z', 4 empty cells, 'q'
  // underlined, a long-decorated '!'.
  std::vector<uint8_t> stream = {0x00, 'a', 'b', 0x9B, 0x9B, 0x86, 0x9E, 0x00, 0x9E, 0x00, 0x81, 3, 'Z',
                                 0x81, 4, 0x00, 0x04, 'q', 0x15, 0x12, 0x34, 0x00, 0x13, '!', 0x80, 0x9D, 0x9F};
  Ses s;
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(makeObject(4, 70, {}, stream), s));
  EXPECT_EQ(rowText(s, 0), "ab" + std::string(60, ' ') + std::string(8, '.'));
  EXPECT_EQ(rowText(s, 1), std::string(70, '.'));
  EXPECT_EQ(rowText(s, 2), "ZZZ....q!" + std::string(61, '.'));
  EXPECT_EQ(s.at(0, 5).field, 0);
  EXPECT_EQ(s.at(2, 7).deco, D_UL);
  EXPECT_EQ(s.at(2, 8).deco, 0x12340013u);
  EXPECT_EQ(s.at(2, 8).ld, 0);  // '!' is outside '3' to 'Z'
}

TEST(DscSes, FieldCells) {
  std::vector<Field> fields = {
      {"A", FL_ALPHA, 5, 0, 0, 0, {}, 0},
      {"S", FL_ALPHA | FL_STAR, 5, 2, 0, 6, {}, 0},
      {"N", 0u | (2u << 22), 4, 128, 1, 0, optList({{8, '2', {0x13, 0, 0, 0}}}), 1u << 7},
  };
  std::vector<uint8_t> stream = {0x00, 0x9C, 1, 0x00, ' ', 0x9C, 2, 0x00, 0x9E, 0x00, 0x9C, 3, 0x00, 0x9F};
  Ses s;
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(makeObject(2, 12, fields, stream, "99ZZ9.99"), s));
  EXPECT_EQ(rowText(s, 0), "XXXXX *****.");
  EXPECT_EQ(rowText(s, 1), "ZZ9." + std::string(8, '.'));
  EXPECT_EQ(s.at(0, 0).field, 1);
  EXPECT_EQ(s.at(0, 6).field, 2);
  EXPECT_EQ(s.at(0, 6).deco, D_RI);
  EXPECT_EQ(s.at(1, 0).deco, 0x13u);  // long decoration of item 8
  EXPECT_EQ(s.at(1, 0).ld, 0x0005);   // field cells in line drawing get sets too
  EXPECT_EQ(s.at(1, 2).ld, dsr_25_find_linedrawing_map('9'));
}

TEST(DscSes, LineDrawingSets) {
  std::vector<uint8_t> stream = {0x15, 0, 0, 0, 0x13, '3', 'D', 'Z', '2', '[', 0x9F};
  Ses s;
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(makeObject(1, 5, {}, stream), s));
  EXPECT_EQ(s.at(0, 0).ld, 0x000C);
  EXPECT_EQ(s.at(0, 1).ld, 0x0003);
  EXPECT_EQ(s.at(0, 2).ld, 0x0005);
  EXPECT_EQ(s.at(0, 3).ld, 0);
  EXPECT_EQ(s.at(0, 4).ld, 0);
}

// Each character's set equals the directions that the Unicode name of its
// code page 437 box glyph gives (Python's unicodedata).
TEST(DscSes, LineDrawingTableMatchesTheBoxGlyphNames) {
  std::string cmd = std::string("python3 ") + VEQ_TEST_DATA + "/ldc_names.py";
  std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(p);
  unsigned set = 0;
  for (int k = 0; k < 40; ++k) {
    ASSERT_EQ(fscanf(p.get(), "%x", &set), 1) << k;
    EXPECT_EQ(rez_ldctab[size_t(k)], set) << char('3' + k);
  }
}

TEST(DscSes, MalformedStreamsAreRefusedWithTheirPlace) {
  std::vector<Field> one = {{"A", FL_ALPHA, 2, 0, 0, 0, {}, 0}};
  std::vector<Field> num = {{"N", 6u << 22, 4, 0, 0, 0, {}, 0}};
  std::vector<Field> longDeco = {{"L", FL_ALPHA, 2, 128, 0, 0, {}, 0}};
  struct Case {
    const char *what;
    std::vector<Field> fields;
    std::vector<uint8_t> stream;
    uint32_t at;  // index of the bad code in the stream
  } cases[] = {
      {"field beyond the count", one, {0x00, 0x9C, 2, 0x00, 0x9F}, 1},
      {"field number 0", one, {0x00, 0x9C, 0, 0x00, 0x9F}, 1},
      {"more fields than entries", one, {0x00, 0x9C, 1, 0x00, 0x9C, 1, 0x00, 0x9F}, 4},
      {"cut long decoration", {}, {0x00, 'a', 0x15, 0, 0}, 2},
      {"cut repeat", {}, {0x00, 0x81, 3}, 1},
      {"no end code", {}, {0x00, 'a', 'b'}, 3},
      {"cells past mc", {}, {0x00, 0x81, 9, 'x', 0x9F}, 1},
      {"rows past ml", {}, {0x00, 0x9E, 0x9E, 0x9E, 0x9E, 0x9F}, 4},
      {"unknown code", {}, {0x00, 0x11, 0x9F}, 1},
      {"field past mc", one, {0x00, 0x81, 7, 'x', 0x9C, 1, 0x00, 0x9F}, 4},
      {"picture past the pool", num, {0x00, 0x9C, 1, 0x00, 0x9F}, 0},
      {"long decoration without item 8", longDeco, {0x00, 0x9C, 1, 0x00, 0x9F}, 0},
  };
  for (const Case &c : cases) {
    Object o = makeObject(3, 8, c.fields, c.stream, "Z9");
    uint32_t stream = rd16(o.data(), H_STREAM);
    if (c.what[0] == 'c' || c.what[0] == 'n') {  // the object ends with the stream
      wr16(o.data(), H_LENGTH, stream + uint32_t(c.stream.size()));
      wr16(o.data(), H_PICTURES, 0);
    }
    Ses s;
    s.rows = 99;
    Error e = dsr_13_make_sect_edit_struct(o, s);
    EXPECT_EQ(e.code, DSC_EBAD) << c.what;
    if (c.at || c.fields.empty() || c.what[0] == 'f' || c.what[0] == 'm')
      EXPECT_EQ(e.place, stream + c.at) << c.what << ": " << e.what;
    else
      EXPECT_LT(e.place, stream) << c.what << ": " << e.what;  // the field's entry
    EXPECT_EQ(s.rows, 99) << c.what;  // the old grid is kept
  }
}

TEST(DscSes, GridLimitsOfFieldsAndNames) {
  std::vector<Field> many(128, Field{"F", FL_ALPHA, 1, 0, 0, 0, {}, 0});
  Ses s;
  Error e = dsr_13_make_sect_edit_struct(makeObject(1, 200, many, {0x9F}), s);
  EXPECT_EQ(e.code, DSC_EBAD);
  EXPECT_EQ(e.place, uint32_t(H_FIELDS));
  many.resize(127);
  EXPECT_FALSE(dsr_13_make_sect_edit_struct(makeObject(1, 200, many, {0x9F}), s));
  std::vector<Field> named = {{std::string(30, 'n'), FL_ALPHA, 1, 0, 0, 0, {}, 0}};
  EXPECT_FALSE(dsr_13_make_sect_edit_struct(makeObject(1, 9, named, {0x9F}), s));
  named[0].name += 'n';
  EXPECT_EQ(dsr_13_make_sect_edit_struct(makeObject(1, 9, named, {0x9F}), s).place, 66u);
}

TEST(DscHead, MenuReferenceRaisesTheVersionAndHelpSplitsAtTheComma) {
  Object obj;
  Prototypes proto;
  Sattr sa;
  sa.ml = 5;
  sa.mc = 40;
  sa.dp = 1;
  sa.ddsul = 1;
  sa.dddbl = 1;
  sa.secskref = "MENU1";
  sa.sechm = '1';
  sa.sechtext = "HLP,FILE";
  ASSERT_FALSE(rez_i5_default_values(sa, Fattr{}, obj, proto));
  ASSERT_FALSE(dsc_check(obj));
  EXPECT_EQ(obj[H_VERSION] >> 3, 22);
  EXPECT_EQ(obj[H_FLAGS], 2);
  EXPECT_EQ(obj[H_ROWS], 5);
  EXPECT_EQ(rd32(obj.data(), H_DISPLAY), (1u << 13) | (1u << 31));
  EXPECT_EQ(rd32(obj.data(), H_SECTMASK), (1u << 8) | (1u << 14));
  uint32_t help = dsr_23_find_sect_opts(obj.data(), 15);
  ASSERT_NE(help, 0u);
  EXPECT_EQ(rd16(obj.data(), help), 13u);
  EXPECT_EQ(obj[help + 3], '1');
  EXPECT_STREQ(reinterpret_cast<const char *>(obj.data()) + help + 4, "HLP");
  EXPECT_STREQ(reinterpret_cast<const char *>(obj.data()) + help + 8, "FILE");
  // Rebuilding without the menu reference drops item 9 but keeps version 22.
  sa.secskref.clear();
  ASSERT_FALSE(dsr_08_make_sect_head(obj, sa));
  ASSERT_FALSE(dsc_check(obj));
  EXPECT_EQ(dsr_23_find_sect_opts(obj.data(), 9), 0u);
  EXPECT_NE(dsr_23_find_sect_opts(obj.data(), 15), 0u);
  EXPECT_EQ(obj[H_VERSION] >> 3, 22);
}

TEST(DscHead, SectionItemMovesTheFieldCodeAreaUp) {
  Object o = makeObject(1, 4, {}, {0x9F});
  uint32_t total = rd16(o.data(), H_LENGTH);
  const uint8_t area[] = {0, 8, 10, 0, 1, 0, 'r', 0};
  o.insert(o.end(), area, area + sizeof area);
  wr16(o.data(), H_CODEAREA, total);
  wr16(o.data(), H_LENGTH, total + 8);
  uint32_t at = move_bas_rem(o, 6);
  EXPECT_EQ(at, total + 2);
  EXPECT_EQ(rd16(o.data(), H_SECTOPTS), total);
  EXPECT_EQ(rd16(o.data(), total), 8u);
  EXPECT_EQ(rd16(o.data(), H_CODEAREA), total + 8);
  EXPECT_EQ(rd16(o.data(), H_LENGTH), total + 16);
  EXPECT_EQ(std::vector<uint8_t>(o.begin() + total + 8, o.begin() + total + 16), std::vector<uint8_t>(area, area + 8));
  // A second item extends the list; the area moves again.
  EXPECT_EQ(move_bas_rem(o, 4), total + 8);
  EXPECT_EQ(rd16(o.data(), total), 12u);
  EXPECT_EQ(rd16(o.data(), H_CODEAREA), total + 12);
  // Past 64,512 bytes nothing moves.
  Object before = o;
  EXPECT_EQ(move_bas_rem(o, 0xFC00), 0u);
  EXPECT_EQ(o, before);
}

}  // namespace
}  // namespace dsc

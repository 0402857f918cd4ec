// The text display's glyphs: codes hidden and shown, line-drawing cells,
// the hyphen at a hyphenation break and the change bar.
#include <cstdio>
#include <memory>

#include "tse_fixture.h"

namespace tsetest {
namespace {

std::string row(int32_t line, int32_t width) {
  std::vector<Tse_Cell> cells;
  tse_disp_cells(E->lines[line].start, E->lines[line + 1].start - 1, width, cells);
  std::string s;
  for (const auto &c : cells) s += tse_cell_utf8(c);
  return s;
}

TEST_F(TseTest, CodesHiddenAndShownTakeTheirGlyphs) {
  struct Case {
    uint8_t code;
    uint8_t hidden, hidden_set, shown, shown_set;
  } cases[] = {
      {16, ' ', 1, 0x30, 18},  // tab
      {26, ' ', 1, 0x3A, 18},  // indent mark
      {1, ' ', 1, 0x27, 18},   // filler
      {10, ' ', 1, 0xB7, 1},   // soft line end
      {29, ' ', 1, 0xA0, 1},   // hard blank
      {11, '&', 1, '&', 1},    {12, ';', 1, ';', 1},     {7, '?', 1, '?', 1},
      {'A', 'A', 1, 'A', 1},   {0xE9, 0xE9, 1, 0xE9, 1}, {158, 158, 1, glyph_tab[32 + 30], 19},
      {130, glyph_tab[34], 19, glyph_tab[34], 19},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.code));
    doc_.reveal = 0;
    Tse_Cell h = tse_glyph(c.code, 0);
    EXPECT_EQ(h.glyph, c.hidden);
    EXPECT_EQ(h.set, c.hidden_set);
    doc_.reveal = 1;
    Tse_Cell s = tse_glyph(c.code, 0);
    EXPECT_EQ(s.glyph, c.shown);
    EXPECT_EQ(s.set, c.shown_set);
  }
  doc_.dec_sep = ',';
  EXPECT_EQ(tse_glyph(5, 0).glyph, ',');
  EXPECT_EQ(tse_glyph(130, 0x200000).glyph, glyph_tab[63]);  // double lines
  EXPECT_EQ(tse_glyph('b', 0x04 | 0x10000).att, 0x04u);
}

TEST_F(TseTest, AHyphenStandsAtABreakMadeByWordWrap) {
  load("hyphen\nation\x1f" "i");
  // "hyphen" ends at a hyphenation point; its line end was made by word wrap.
  ASSERT_TRUE(tse_set_att(0, 6, 0x20000));
  ASSERT_TRUE(tse_set_att(6, 1, 0x40000));
  doc_.reveal = 0;
  EXPECT_EQ(row(0, 20), "hyphen-");
  ASSERT_TRUE(tse_set_att(6, 1, 0));  // a line end of the operator's
  EXPECT_EQ(row(0, 20), "hyphen ");
}

TEST_F(TseTest, AChangedLineGetsItsBarAtTheWidth) {
  load("abc\nabcde\x1f" "i");
  ASSERT_TRUE(tse_set_att(0, 1, 0x10000));
  ASSERT_TRUE(tse_set_att(4, 1, 0x10000));
  doc_.reveal = 0;
  EXPECT_EQ(row(0, 5), "abc  |");
  EXPECT_EQ(row(1, 5), "abcde|");  // the bar takes the line end's place
}

TEST(TseGlyphs, LineDrawingEntriesMatchTheBoxGlyphNames) {
  std::string cmd = std::string("python3 ") + VEQ_TEST_DATA + "/glyph_names.py";
  char hex[8];
  for (int i = 32; i < 72; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", veq::tse::glyph_tab[i]);
    cmd += hex;
  }
  std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(p);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p.get()) != nullptr) out += buf;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
}  // namespace tsetest

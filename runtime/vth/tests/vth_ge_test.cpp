// Drawing on the character grid: colours of the drawing attribute and the
// text attribute byte, display strings with escapes, the cursor, window
// texts, block scrolls, which parts a repaint asks for, fonts; and the
// picture of vthdemo against its reference image.
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../platform/pm/tests/pm_refpng.h"
#include "veq/pm_gpi.h"
#include "veq/pm_ctl.h"
#include "veq/slh.h"
#include "veq/vth_pm.h"
#include "vth_fixture.h"

namespace {

struct Colours {
  int32_t fore, back;
  int under;
};
Colours colours(uint32_t attr) {
  Colours c{};
  vth_attrColours(attr, &c.fore, &c.back, &c.under);
  return c;
}

TEST(VthAttr, TextAttributeBytes) {
  const struct {
    uint8_t byte;
    int32_t fore, back;
    int under;
  } cases[] = {
      {2, CLR_WHITE, CLR_BLACK, 0},
      {4, CLR_BLACK, CLR_BACKGROUND, 1},
      {8, CLR_DARKGRAY, CLR_BACKGROUND, 0},
      {0, CLR_NEUTRAL, CLR_BACKGROUND, 0},
      {1, CLR_DARKCYAN, CLR_BACKGROUND, 0},
      {2 | 4 | 8, CLR_WHITE, CLR_BLACK, 0},  // inverse comes first
  };
  for (const auto &c : cases) {
    const Colours got = colours(vth_xtat(c.byte));
    EXPECT_EQ(got.fore, c.fore) << int(c.byte);
    EXPECT_EQ(got.back, c.back) << int(c.byte);
    EXPECT_EQ(got.under, c.under) << int(c.byte);
  }
  for (uint32_t b = 0; b < 16; ++b) EXPECT_EQ(vth_shat(vth_xtat(static_cast<uint8_t>(b))) & 0xFF, b);
  EXPECT_EQ(vth_shat(0x100u | 2u << 16 | 1) & 0x80, 0x80u);  // colour bits: extended
}

TEST(VthAttr, ColourTables) {
  const int32_t dark[8] = {CLR_BLACK, CLR_DARKRED, CLR_DARKGREEN, CLR_YELLOW,
                           CLR_DARKBLUE, CLR_DARKPINK, CLR_DARKCYAN, CLR_WHITE};
  const int32_t normal[8] = {CLR_DARKGRAY, CLR_RED, CLR_GREEN, CLR_BROWN, CLR_BLUE, CLR_PINK, CLR_CYAN, CLR_PALEGRAY};
  const int32_t back[8] = {CLR_WHITE, CLR_DARKCYAN, CLR_DARKPINK, CLR_DARKBLUE,
                           CLR_YELLOW, CLR_DARKGREEN, CLR_DARKRED, CLR_BLACK};
  for (uint32_t c = 0; c < 8; ++c) {
    EXPECT_EQ(colours(0x100u | c << 16).fore, dark[c]) << c;
    EXPECT_EQ(colours(0x500u | c << 16).fore, normal[c]) << c;
    EXPECT_EQ(colours(0x200u | c << 19).back, back[c]) << c;
  }
  EXPECT_EQ(colours(0x400u).fore, CLR_BACKGROUND);  // normal row without a colour
  EXPECT_EQ(colours(1u << 30).back, CLR_YELLOW);
  EXPECT_EQ(colours(1u << 31).fore, CLR_DARKBLUE);
}

TEST(VthAttr, EscapesAreWrittenLittleEndian) {
  uint8_t buf[16] = {};
  EXPECT_EQ(vth_bpcu(buf, 3, 0x102), buf + 5);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{28, 3, 0, 2, 1}));
  vth_bpat(nullptr, 0, 0, nullptr);
  uint8_t *end = vth_bpat(buf, 2, 0, nullptr);
  EXPECT_EQ(end, buf + 5);
  EXPECT_EQ(vth_bpat(end, 2, 0, nullptr), end);  // same attribute: nothing
  const uint32_t inverse = vth_xtat(2);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5),
            (std::vector<uint8_t>{27, static_cast<uint8_t>(inverse), static_cast<uint8_t>(inverse >> 8),
                                  static_cast<uint8_t>(inverse >> 16), static_cast<uint8_t>(inverse >> 24)}));
}

int g_parts[8][4];
int g_nParts = 0;
int recordParts(VTH_LS *, int32_t r0, int32_t r1, int32_t c0, int32_t c1, intptr_t, intptr_t, intptr_t) {
  if (g_nParts < 8) {
    g_parts[g_nParts][0] = r0;
    g_parts[g_nParts][1] = r1;
    g_parts[g_nParts][2] = c0;
    g_parts[g_nParts][3] = c1;
  }
  ++g_nParts;
  return 1;
}

class VthGe : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr);
    ls_ = vth_opls("List", 40, 60, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
    ASSERT_NE(vth_opwi(ls_, 0, 0, 0, 0, 0, 10, 40), nullptr);
    pm_updateWindow(ls_->client);
  }
  std::string cells(int32_t r, int32_t c, int32_t n) {
    char text[128] = {};
    pm_cellGridRead(ls_->client, r, c, n, text, nullptr);
    return text;
  }
  VTH_LS *prim_ = nullptr, *ls_ = nullptr;
};

TEST_F(VthGe, DisplayStringMovesTheCursorAndSetsAttributes) {
  uint8_t buf[32];
  uint8_t *p = vth_bpcu(buf, 3, 10);
  vth_bpat(nullptr, 0, 0, nullptr);
  p = vth_bpat(p, 2, 0, nullptr);
  *p++ = 'A';
  *p++ = 'B';
  vth_geds(ls_, 0, -1, -1, reinterpret_cast<const char *>(buf), static_cast<int32_t>(p - buf));
  EXPECT_EQ(cells(3, 10, 2), "AB");
  uint32_t attrs[2] = {};
  char text[4];
  pm_cellGridRead(ls_->client, 3, 10, 2, text, attrs);
  EXPECT_EQ(attrs[0], vth_xtat(2));
  // An escape cut by the text's end stops the string there.
  const uint8_t cut[] = {'C', 28, 4, 0};
  vth_geds(ls_, 0, 5, 0, reinterpret_cast<const char *>(cut), sizeof cut);
  EXPECT_EQ(cells(5, 0, 2), "C ");
  // Cells outside the grid are dropped.
  vth_geds(ls_, 1, 2, 58, "XYZW", 4);
  vth_geds(ls_, 1, 99, 0, "XYZW", 4);
}

TEST_F(VthGe, CursorAdvancesAlsoOnARowOutOfView) {
  ls_->curCol = 4;
  vth_geds(ls_, 1, 30, -1, "0123456789", 10);
  EXPECT_EQ(ls_->curCol, 14);
}

TEST_F(VthGe, StatusTextFollowsTheTitle) {
  ASSERT_EQ(vth_dial_parallelStart(dd()->dialNo), 0);
  vth_ptit("Teller desk");
  vth_stxt(1, "busy");
  char text[128] = {};
  pm_queryWindowText(prim_->frame, text, sizeof text);
  EXPECT_EQ(std::string(text), "Teller desk   <busy>");
  vth_stxt(1, std::string(200, 's').c_str());  // cut to 60 characters
  pm_queryWindowText(prim_->frame, text, sizeof text);
  EXPECT_EQ(std::string(text), "Teller desk   <" + std::string(60, 's') + ">");
  vth_stxt(1, nullptr);
  pm_queryWindowText(prim_->frame, text, sizeof text);
  EXPECT_EQ(std::string(text), "Teller desk");
  vth_dial_parallelEnd(dd()->dialNo);
}

TEST_F(VthGe, BlockScrolledDownLeavesBlankLinesDueForRepaint) {
  for (int32_t r = 0; r < 6; ++r) vth_geds(ls_, 1, r, 0, "row", 3);
  vth_blsc(ls_, 1, 2, 1, 0, 5, 10);
  EXPECT_EQ(cells(1, 0, 3), "   ");
  EXPECT_EQ(cells(2, 0, 3), "   ");
  EXPECT_EQ(cells(3, 0, 3), "row");
  EXPECT_EQ(ls_->pendingMark, 1);
  EXPECT_GT(ls_->pending.yTop, ls_->pending.yBottom);
}

TEST_F(VthGe, BlockScrolledByColumns) {
  for (int32_t r = 0; r < 3; ++r) vth_geds(ls_, 1, r, 0, "abcdefgh", 8);
  // Left by 2 inside columns 1..6: the strip at its right end is due for repaint.
  vth_blsc(ls_, 2, 2, 0, 1, 1, 6);
  EXPECT_EQ(cells(0, 0, 8), "adefg  h");
  EXPECT_EQ(cells(1, 0, 8), "adefg  h");
  EXPECT_EQ(cells(2, 0, 8), "abcdefgh");
  EXPECT_EQ(ls_->pendingMark, 1);
  EXPECT_EQ(ls_->pending.xLeft, 5 * ls_->cellCx + ls_->leftOff);
  // Right by 3 inside the whole row: not due for repaint.
  ls_->pendingMark = 0;
  vth_blsc(ls_, 3, 3, 2, 0, 2, 7);
  EXPECT_EQ(cells(2, 0, 8), "   abcde");
  EXPECT_EQ(ls_->pendingMark, 0);
}

TEST_F(VthGe, BlockToVisibleCellsAndPixels) {
  vth_bowi(ls_, 1, 0, 0, 0);
  vth_viwi(ls_, 20, 0, 20, 0, -1, -1, -1);  // scroll the body down
  const int32_t first = ls_->fixTop + ls_->firstLine, used = ls_->visLines;
  ASSERT_GT(first, 5);
  // A block from the fixed top line into the scrolled body starts at row 0
  // and ends where the body shows its last line.
  int32_t r0 = 0, c0 = 2, r1 = first + 2, c1 = 5;
  EXPECT_EQ(vth_bllr(0, ls_, &r0, &c0, &r1, &c1, nullptr), 1);
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 3);
  EXPECT_EQ(c0, 2);
  EXPECT_EQ(c1, 5);
  // Lines scrolled out above the body are not visible.
  r0 = 2; c0 = 0; r1 = first - 1; c1 = 3;
  EXPECT_EQ(vth_bllr(0, ls_, &r0, &c0, &r1, &c1, nullptr), -1);
  // Clipped to the grid, then turned into pixels.
  r0 = first; c0 = 50; r1 = 200; c1 = 300;
  PM_RECT rc{};
  EXPECT_EQ(vth_bllr(0, ls_, &r0, &c0, &r1, &c1, &rc), -1);  // columns 50.. are out of view
  r0 = first; c0 = 0; r1 = 200; c1 = 1;
  ASSERT_EQ(vth_bllr(0, ls_, &r0, &c0, &r1, &c1, &rc), 1);
  EXPECT_EQ(r1, used - 1);
  EXPECT_EQ(rc.xLeft, ls_->leftOff);
  EXPECT_EQ(rc.xRight, 2 * ls_->cellCx + ls_->leftOff);
  EXPECT_EQ(rc.yBottom, ls_->remV + 1);
  EXPECT_EQ(rc.yTop - rc.yBottom, (used - 1) * ls_->cellCy);
  // Mode 2 is not clipped to the text area; without cell frames it is not widened.
  PM_RECT wide{};
  EXPECT_EQ(vth_blde(2, ls_, 0, 0, 0, 0, &wide), 1);
  EXPECT_EQ(wide.xRight - wide.xLeft, ls_->cellCx);
  EXPECT_EQ(vth_blde(0, ls_, 3, 0, 2, 0, &wide), -1);
}

int writeRows(VTH_LS *ls, int32_t first, int32_t last, int32_t c0, int32_t c1, intptr_t, intptr_t, intptr_t) {
  for (int32_t r = first; r <= last; ++r)
    for (int32_t c = c0; c <= c1; ++c) vth_geds(ls, 1, r, c, "x", 1);
  return 1;
}

TEST_F(VthGe, TextRegionsClearAndAttributeLineByLine) {
  VTH_LS *w = vth_opls("Region", 6, 10, 0, 0, VTH_KIND_TEXT, writeRows, 0, 0, 0);
  ASSERT_NE(vth_opwi(w, 0, 0, 0, 0, 0, 6, 10), nullptr);
  pm_updateWindow(w->client);
  auto line = [&](int32_t r) {
    char text[16] = {};
    pm_cellGridRead(w->client, r, 0, 10, text, nullptr);
    return std::string(text);
  };
  vth_rgcl(w, 1, 3, 1, 5);
  EXPECT_EQ(line(1), "xxx   xxxx");
  vth_rgcl(w, 2, 6, 4, 2);
  EXPECT_EQ(line(2), "xxxxxx    ");
  EXPECT_EQ(line(3), "          ");
  EXPECT_EQ(line(4), "          ");
  EXPECT_EQ(line(5), "xxxxxxxxxx");
  // Attributes: the region's cells are rewritten in the attribute.
  pm_updateWindow(w->client);
  const uint32_t inverse = vth_xtat(2);
  vth_rgat(w, 0, 1, 8, 2, 1, inverse);
  uint32_t a[10] = {};
  char t[16];
  pm_cellGridRead(w->client, 1, 0, 10, t, a);
  EXPECT_NE(a[7], inverse);
  EXPECT_EQ(a[8], inverse);
  EXPECT_EQ(a[9], inverse);
  pm_cellGridRead(w->client, 2, 0, 10, t, a);
  EXPECT_EQ(a[0], inverse);
  EXPECT_EQ(a[9], inverse);  // the last line is taken whole
  pm_cellGridRead(w->client, 3, 0, 10, t, a);
  EXPECT_NE(a[0], inverse);
  EXPECT_EQ(w->attr, 0u);  // the window's attribute is back
}

TEST_F(VthGe, ScrollBarCodesMoveTheOrigin) {
  vth_bowi(ls_, 2, 1, 0, 0);
  const int32_t page = ls_->visLines - 3, most = 40 - 3 - page;
  auto scroll = [&](uint32_t code, int32_t pos = 0) {
    pm_sendMsg(ls_->client, WM_VSCROLL, 0,
               static_cast<PM_MP>(static_cast<uint32_t>(pos) | code << 16));
    return ls_->firstLine;
  };
  EXPECT_EQ(scroll(2), 1);
  EXPECT_EQ(scroll(4), 1 + page);
  EXPECT_EQ(scroll(1), page);
  EXPECT_EQ(scroll(3), 0);
  EXPECT_EQ(scroll(1), 0);  // already at the start
  EXPECT_EQ(scroll(6, 7), 7);
  EXPECT_EQ(scroll(6, 500), most);
  EXPECT_EQ(scroll(4), most);
  EXPECT_EQ(ls_->lastScroll, 1);
  // Columns: only the scrolling columns move.
  pm_sendMsg(ls_->client, WM_HSCROLL, 0, static_cast<PM_MP>(4u << 16));
  EXPECT_EQ(ls_->firstCol, 60 - ls_->visCols);
  EXPECT_EQ(ls_->lastScroll, 2);
}

TEST_F(VthGe, CellFramesAroundWrittenTextStayBackground) {
  slh_switch(SLH_ON, SLH_FRAME);
  VTH_LS *w = vth_opls("Frames", 4, 10, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
  slh_switch(SLH_OFF, SLH_FRAME);
  ASSERT_EQ(w->frameOn, 1);
  ASSERT_NE(vth_opwi(w, 0, 0, 0, 0, 0, 4, 10), nullptr);
  pm_updateWindow(w->client);
  vth_puat(w, 0, vth_xtat(2));  // white on black
  vth_geds(w, 1, 1, 0, "  ", 2);
  const int32_t bottom = (w->visLines - 2) * w->cellCy + w->remV + 1;
  const int32_t x = w->leftOff + w->cellCx / 2;
  const uint32_t middle = pm_headlessPixel(w->client, x, bottom + w->cellCy / 2) & 0xFFFFFF;
  const uint32_t top = pm_headlessPixel(w->client, x, bottom + w->cellCy - 1) & 0xFFFFFF;
  const uint32_t low = pm_headlessPixel(w->client, x, bottom) & 0xFFFFFF;
  EXPECT_EQ(middle, 0u);  // black text background
  EXPECT_NE(top, 0u);
  EXPECT_NE(low, 0u);
}

TEST_F(VthGe, FieldFrameWithItsDropDownButton) {
  VTH_LS *w = vth_opls("Combo", 6, 30, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
  ASSERT_NE(vth_opwi(w, 0, 0, 0, 0, 0, 6, 30), nullptr);
  pm_updateWindow(w->client);
  const int32_t side = std::min(w->cellCy, 15);
  const int32_t frameRight = 8 * w->cellCx + w->leftOff;  // right edge of cells 3 to 7
  struct Case {
    uint32_t flags;
    int32_t x;  // left edge of the button
    bool kept;
  };
  const Case cases[] = {{0x11, frameRight, false}, {0x21, frameRight + 2, false}, {0x151, frameRight, true}};
  for (const Case &c : cases) {
    w->keptFrame = PM_RECT{};
    ASSERT_EQ(vth_frame(w, c.flags, 2, 3, 1, 5), 1);
    const PM_RECT &b = w->comboRect;
    EXPECT_EQ(b.xLeft, c.x) << std::hex << c.flags;
    EXPECT_EQ(b.xRight - b.xLeft, side);
    EXPECT_EQ(b.yTop - b.yBottom, side);
    EXPECT_EQ(w->keptFrame.xRight != 0, c.kept);
    // A raised face with the arrow in black in its middle.
    EXPECT_EQ(pm_headlessPixel(w->client, b.xLeft + side / 2, b.yTop - side / 4 - 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(pm_headlessPixel(w->client, b.xLeft, b.yTop - 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(pm_headlessPixel(w->client, b.xLeft + 1, b.yBottom + 1) & 0xFFFFFF, 0u);
  }
  // The last mouse position against the kept button.
  const PM_RECT b = w->comboRect;
  w->ptrX = b.xLeft + 1;
  w->ptrY = b.yBottom + 1;
  EXPECT_EQ(vth_frame(w, 0x80, 0, 0, 0, 0), 1);
  w->ptrX = b.xLeft - 1;
  EXPECT_EQ(vth_frame(w, 0x80, 0, 0, 0, 0), 0);
}

TEST_F(VthGe, UnderscoredTextComesFromTheFont) {
  VTH_LS *w = vth_opls("Under", 4, 10, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
  ASSERT_NE(vth_opwi(w, 0, 0, 0, 0, 0, 4, 10), nullptr);
  ASSERT_NE(w->face[0], '\0');
  pm_updateWindow(w->client);
  // The attribute choosing underscore re-creates the font with it, and the
  // next one without.
  vth_puat(w, 0, vth_xtat(4));
  EXPECT_EQ(w->fontFlags & FATTR_SEL_UNDERSCORE, static_cast<uint32_t>(FATTR_SEL_UNDERSCORE));
  vth_geds(w, 1, 1, 0, "AB", 2);
  vth_puat(w, 0, vth_xtat(2));
  EXPECT_EQ(w->fontFlags & FATTR_SEL_UNDERSCORE, 0u);
  vth_puat(w, 0, vth_xtat(0));
  vth_geds(w, 1, 2, 0, "AB", 2);
  // Under "AB" with the underscoring attribute there is ink below the
  // baseline; under the plain "AB" none.
  auto inkBelow = [&](int32_t visRow) {
    const int32_t bottom = (w->visLines - visRow - 1) * w->cellCy + w->remV + 1;
    int ink = 0;
    for (int32_t y = bottom; y < bottom + w->descender; ++y)
      for (int32_t x = w->leftOff; x < w->leftOff + 2 * w->cellCx; ++x)
        ink += (pm_headlessPixel(w->client, x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    return ink;
  };
  EXPECT_GT(inkBelow(1), 0);
  EXPECT_EQ(inkBelow(2), 0);
  // A window without a logical font keeps its attributes.
  VTH_LS plain{};
  plain.attr = vth_xtat(4);
  vth_fontUnderscore(&plain, 0);
  EXPECT_EQ(plain.fontFlags, 0u);
}

TEST_F(VthGe, PointerIconsAtACell) {
  // line 5, column 2: the icon's lower left corner is that cell's.
  const struct {
    uint32_t flags;
    std::string colour;  // of the disc or triangle beside its sign
  } cases[] = {{0x8 | 0x10, "red"}, {0x10 | 0x2, "yellow"}, {0x2, "blue"}, {0, "blue"}};
  auto colourOf = [](uint32_t px) -> std::string {
    const uint32_t r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
    if (r > 150 && g < 60 && b < 60) return "red";
    if (r > 150 && g > 150 && b < 60) return "yellow";
    if (r < 60 && g < 60 && b > 100) return "blue";
    return "other";
  };
  for (const auto &c : cases) {
    pm_invalidateRect(ls_->client, nullptr, 0);
    pm_updateWindow(ls_->client);
    ASSERT_EQ(vth_sptr(ls_, c.flags, 2, 5), 1);
    const int32_t x = ls_->frameMargin + ls_->leftOff + 2 * ls_->cellCx;
    const int32_t y = ls_->frameMargin + ls_->bottomOff + ls_->remV - ls_->cellCy * (5 - ls_->visLines + 1) + 1;
    const uint32_t px = pm_headlessPixel(ls_->client, x + 23, y + 14) & 0xFFFFFF;
    EXPECT_EQ(colourOf(px), c.colour) << c.flags << " " << std::hex << px;
    // Outside the icon the window stays as it was.
    EXPECT_EQ(pm_headlessPixel(ls_->client, x + 40, y + 14) & 0xFFFFFF,
              pm_headlessPixel(ls_->client, x + 60, y + 14) & 0xFFFFFF);
  }
}

TEST_F(VthGe, PaintAsksOnlyForThePartsThatMeetTheDamage) {
  VTH_LS *w = vth_opls("Parts", 40, 60, 0, 0, VTH_KIND_TEXT, recordParts, 0, 0, 0);
  vth_bowi(w, 2, 1, 2, 1);
  ASSERT_NE(vth_opwi(w, 0, 0, 0, 0, 0, 10, 30), nullptr);
  pm_updateWindow(w->client);
  g_nParts = 0;
  pm_invalidateRect(w->client, nullptr, 0);
  pm_updateWindow(w->client);
  EXPECT_EQ(g_nParts, 5);
  // Damage inside the fixed top lines over scrolled columns only.
  g_nParts = 0;
  const int32_t top = w->cy - 2 - 1;
  PM_RECT rc{5 * w->cellCx + 2, top - 2, 6 * w->cellCx, top};
  pm_invalidateRect(w->client, &rc, 0);
  pm_updateWindow(w->client);
  ASSERT_EQ(g_nParts, 1);
  EXPECT_EQ(g_parts[0][0], 0);
  EXPECT_EQ(g_parts[0][1], 0);
}

TEST_F(VthGe, FontsFollowTheirDescriptions) {
  VTH_LS *w = vth_opls("Fonts", 10, 10, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
  ASSERT_EQ(vth_font(1, w, "Courier,8@13", nullptr, 0), 1);
  EXPECT_EQ(std::string(w->face), "Courier");
  EXPECT_EQ(w->fontHeight, 14);
  EXPECT_EQ(w->cellCy, 14);
  PM_HPS ps = pm_gpiCreateMemoryPS();
  pm_gpiCreateLogFontSized(ps, 1, "Courier", 14, w->fontWidth, 0);
  pm_gpiSetCharSet(ps, 1);
  PM_FONTMETRICS m{};
  pm_gpiQueryFontMetrics(ps, &m);
  pm_gpiDestroyPS(ps);
  EXPECT_EQ(w->cellCx, m.avgCharWidth);
  EXPECT_EQ(w->descender, m.maxDescender);
  EXPECT_EQ(vth_font(1, w, "NoSuchFace,8@12", nullptr, 0), 0);
  char list[2048];
  ASSERT_EQ(vth_font(2, nullptr, nullptr, list, sizeof list), 1);
  const std::string faces = list;
  EXPECT_EQ(faces.find("<li>Courier"), faces.rfind("<li>Courier"));
  EXPECT_NE(faces.find("<li>System Monospaced"), std::string::npos);
  EXPECT_EQ(vth_font(4, nullptr, nullptr, list, 10), 0);  // does not fit
}

TEST_F(VthGe, FirstWindowPublishesTheDefaultFont) {
  // The primary window took System Monospaced in the system font's size.
  EXPECT_EQ(std::string(prim_->face), "System Monospaced");
  EXPECT_EQ(prim_->fontHeight, 16);
  EXPECT_EQ(currText("!deffont"), "System Monospaced,8@12,#");
  EXPECT_EQ(currText("!sysfont").rfind("System", 0), 0u);
  // Later windows take it.
  EXPECT_EQ(ls_->fontHeight, 12);
}

TEST(VthDemo, PictureLooksLikeItsReference) {
  const char *dir = std::getenv("VEQ_RUNDIR");
  const std::string got = std::string(dir != nullptr ? dir : "/tmp") + "/vthdemo.png";
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/vthdemo.png";
  const std::string cmd = std::string(VTHDEMO_PATH) + " --png " + (pm_refUpdate() ? ref : got);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  if (pm_refUpdate()) return;
  pm_expectLikeReference(got, ref, got + ".diff.png");
}

}  // namespace

// Drawing on the character grid: colours of the drawing attribute and the
// text attribute byte, display strings with escapes, the cursor, window
// texts, block scrolls, which parts a repaint asks for, fonts; and the
// picture of vthdemo against its reference image.
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../platform/pm/tests/pm_refpng.h"
#include "veq/pm_gpi.h"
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

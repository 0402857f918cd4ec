// Logical fonts, their fixed metrics, and text drawn at points and aligned in
// rectangles.
#include <cstring>

#include "gpi_test_util.h"

using gpitest::Canvas;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

PM_FONTMETRICS metrics_of(PM_HPS ps) {
  PM_FONTMETRICS m{};
  EXPECT_EQ(pm_gpiQueryFontMetrics(ps, &m), 1);
  return m;
}

// The metrics are computed from the font files' design units, so these
// numbers hold on every machine with the DejaVu fonts.
TEST(GpiText, MonospacedFontMetricsArePinned) {
  Canvas c(4, 4);
  struct {
    int32_t height, ascender, descender, avgWidth, emHeight;
  } want[] = {{8, 6, 2, 4, 7},     {12, 10, 2, 6, 10}, {13, 10, 3, 7, 11},
              {16, 13, 3, 8, 14},  {20, 16, 4, 10, 17}};
  for (auto &w : want) {
    for (const char *face : {"System Monospaced", "Courier", "System"}) {
      ASSERT_EQ(pm_gpiCreateLogFont(c.ps, 1, face, w.height, 0), FONT_MATCH) << face;
      ASSERT_EQ(pm_gpiSetCharSet(c.ps, 1), 1);
      PM_FONTMETRICS m = metrics_of(c.ps);
      EXPECT_STREQ(m.face, face);
      EXPECT_EQ(m.maxBaselineExt, w.height) << face;
      EXPECT_EQ(m.maxAscender, w.ascender) << face << " " << w.height;
      EXPECT_EQ(m.maxDescender, w.descender) << face << " " << w.height;
      EXPECT_EQ(m.avgCharWidth, w.avgWidth) << face << " " << w.height;
      EXPECT_EQ(m.maxCharInc, w.avgWidth) << face << " " << w.height;
      EXPECT_EQ(m.emHeight, w.emHeight) << face << " " << w.height;
      EXPECT_EQ(m.type & PM_FONT_FIXED, static_cast<uint32_t>(PM_FONT_FIXED));
    }
  }
  // the default font of a PS: "System", 16 pixels, 8 wide
  ASSERT_EQ(pm_gpiSetCharSet(c.ps, LCID_DEFAULT), 1);
  PM_FONTMETRICS d = metrics_of(c.ps);
  EXPECT_STREQ(d.face, "System");
  EXPECT_EQ(d.maxBaselineExt, 16);
  EXPECT_EQ(d.avgCharWidth, 8);
}

TEST(GpiText, WidthStretchesMonospacedCellsAndUnknownFacesSubstitute) {
  Canvas c(4, 4);
  ASSERT_EQ(pm_gpiCreateLogFontSized(c.ps, 3, "System Monospaced", 12, 8, 0), FONT_MATCH);
  pm_gpiSetCharSet(c.ps, 3);
  PM_SIZE sz;
  ASSERT_EQ(pm_gpiQueryTextExtent(c.ps, "0123456789", -1, &sz), 1);
  EXPECT_EQ(sz.cx, 80);
  EXPECT_EQ(sz.cy, 12);

  EXPECT_EQ(pm_gpiCreateLogFont(c.ps, 4, "No Such Face", 12, 0), FONT_DEFAULT);
  pm_gpiSetCharSet(c.ps, 4);
  EXPECT_EQ(metrics_of(c.ps).avgCharWidth, 6);
  EXPECT_EQ(pm_gpiCreateLogFont(c.ps, 0, "Courier", 12, 0), FONT_ERROR);
  EXPECT_EQ(pm_gpiCreateLogFont(c.ps, 5, "Courier", -3, 0), FONT_ERROR);
  EXPECT_EQ(pm_gpiSetCharSet(c.ps, 9), 0);

  // deleting the selected font brings the default back
  EXPECT_EQ(pm_gpiDeleteSetId(c.ps, 4), 1);
  EXPECT_EQ(pm_gpiQueryCharSet(c.ps), LCID_DEFAULT);
  EXPECT_EQ(metrics_of(c.ps).maxBaselineExt, 16);
  EXPECT_EQ(pm_gpiDeleteSetId(c.ps, 4), 0);

  // a proportional face has its own advances
  ASSERT_EQ(pm_gpiCreateLogFont(c.ps, 6, "Helv", 16, 0), FONT_MATCH);
  pm_gpiSetCharSet(c.ps, 6);
  PM_SIZE ii, ww;
  pm_gpiQueryTextExtent(c.ps, "iiii", 4, &ii);
  pm_gpiQueryTextExtent(c.ps, "WWWW", 4, &ww);
  EXPECT_LT(ii.cx, ww.cx);
  EXPECT_EQ(metrics_of(c.ps).type & PM_FONT_FIXED, 0u);
}

TEST(GpiText, TextBoxPoints) {
  Canvas c(4, 4);
  pm_gpiCreateLogFont(c.ps, 1, "System Monospaced", 12, 0);
  pm_gpiSetCharSet(c.ps, 1);
  PM_POINT box[TXTBOX_COUNT];
  ASSERT_EQ(pm_gpiQueryTextBox(c.ps, "ABCDE", 3, box), 1);  // length counts
  EXPECT_EQ(box[TXTBOX_TOPLEFT].x, 0);
  EXPECT_EQ(box[TXTBOX_TOPLEFT].y, 10);
  EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -2);
  EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].x, 18);
  EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].y - box[TXTBOX_BOTTOMLEFT].y, 0);  // horizontal text
  EXPECT_EQ(box[TXTBOX_CONCAT].x, 18);
  EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
  EXPECT_EQ(pm_gpiQueryTextBox(c.ps, "x", -2, box), 0);
}

// Text centred in the window's rectangle lands in the middle, wherever the
// window's area lies on the surface.
TEST(GpiText, CentredTextLandsInTheMiddle) {
  for (auto origin : {std::pair{0, 0}, std::pair{37, 11}}) {
    Canvas whole(260, 90);
    PM_HPS ps = pm_gpiCreatePS(whole.s, origin.first, origin.second, 200, 60);
    PM_RECT r{0, 0, 200, 60};
    PM_RECT q = r;
    ASSERT_EQ(pm_gpiDrawText(ps, "HHHH", -1, &q, CLR_BLACK, CLR_BACKGROUND,
                             DT_CENTER | DT_VCENTER | DT_QUERYEXTENT),
              4);
    // default font: 4 x 8 wide, 16 high
    EXPECT_EQ(q.xLeft, 84);
    EXPECT_EQ(q.xRight, 116);
    EXPECT_EQ(q.yBottom, 22);
    EXPECT_EQ(q.yTop, 38);
    ASSERT_EQ(pm_gpiDrawText(ps, "HHHH", -1, &r, CLR_BLACK, CLR_BACKGROUND, DT_CENTER | DT_VCENTER), 4);
    // ink, in window coordinates
    PM_RECT ink{1000, 1000, -1, -1};
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        int sx = origin.first + x, sy = origin.second + 59 - y;
        if (whole.at(sx, sy) == kWhite) continue;
        ink.xLeft = std::min(ink.xLeft, x);
        ink.xRight = std::max(ink.xRight, x + 1);
        ink.yBottom = std::min(ink.yBottom, y);
        ink.yTop = std::max(ink.yTop, y + 1);
      }
    ASSERT_LT(ink.xLeft, ink.xRight) << "nothing drawn";
    EXPECT_NEAR((ink.xLeft + ink.xRight) / 2.0, 100, 1.5);
    EXPECT_GE(ink.xLeft, q.xLeft);
    EXPECT_LE(ink.xRight, q.xRight);
    EXPECT_GE(ink.yBottom, q.yBottom);
    EXPECT_LE(ink.yTop, q.yTop);
    EXPECT_NEAR((ink.yBottom + ink.yTop) / 2.0, 30, 3);  // capitals sit above the baseline
    pm_gpiDestroyPS(ps);
  }
}

TEST(GpiText, AlignmentFlagsPlaceTheTextBox) {
  Canvas c(4, 4);
  struct {
    uint32_t flags;
    PM_RECT want;
  } cases[] = {
      {DT_LEFT | DT_TOP, {10, 84, 34, 100}},
      {DT_RIGHT | DT_BOTTOM, {86, 20, 110, 36}},
      {DT_CENTER | DT_TOP, {48, 84, 72, 100}},
      {DT_LEFT | DT_VCENTER, {10, 52, 34, 68}},
  };
  for (auto &k : cases) {
    PM_RECT r{10, 20, 110, 100};
    EXPECT_EQ(pm_gpiDrawText(c.ps, "abc", 3, &r, CLR_NEUTRAL, CLR_BACKGROUND, k.flags | DT_QUERYEXTENT), 3);
    EXPECT_EQ(r.xLeft, k.want.xLeft) << k.flags;
    EXPECT_EQ(r.yBottom, k.want.yBottom) << k.flags;
    EXPECT_EQ(r.xRight, k.want.xRight) << k.flags;
    EXPECT_EQ(r.yTop, k.want.yTop) << k.flags;
  }
}

TEST(GpiText, WordBreakDrawsTheWordsThatFitAndCountsThem) {
  Canvas c(120, 20);
  // 11 cells of 8 pixels: "alpha beta" fits, "gamma" does not
  PM_RECT r{0, 0, 88, 20};
  const char *text = "alpha beta gamma";
  EXPECT_EQ(pm_gpiDrawText(c.ps, text, -1, &r, CLR_BLACK, CLR_BACKGROUND, DT_WORDBREAK), 11);
  EXPECT_STREQ(text + 11, "gamma");
  // nothing right of the rectangle, and nothing of "gamma" inside it
  PM_RECT ink = c.ink(kWhite);
  EXPECT_LE(ink.xRight, 80);
  // without the flag every character counts, the text is clipped to the rectangle
  Canvas d(120, 20);
  EXPECT_EQ(pm_gpiDrawText(d.ps, text, -1, &r, CLR_BLACK, CLR_BACKGROUND, DT_LEFT), 16);
  EXPECT_LE(d.ink(kWhite).xRight, 88);
  Canvas wide(140, 20);
  PM_RECT wr{0, 0, 140, 20};
  pm_gpiDrawText(wide.ps, text, -1, &wr, CLR_BLACK, CLR_BACKGROUND, DT_LEFT);
  EXPECT_GT(wide.ink(kWhite).xRight, 88);
}

TEST(GpiText, BackgroundMixEraseRectAndMnemonic) {
  Canvas c(40, 20);
  pm_gpiSetBackMix(c.ps, BM_OVERPAINT);
  pm_gpiSetBackColor(c.ps, CLR_YELLOW);
  PM_POINT at{2, 4};
  ASSERT_EQ(pm_gpiCharStringAt(c.ps, &at, "  ", 2), 1);
  // the character box: x 2..17, y 4-3 .. 4+13
  EXPECT_EQ(c.win(2, 1), 0xFFFF00u);
  EXPECT_EQ(c.win(17, 16), 0xFFFF00u);
  EXPECT_EQ(c.win(18, 5), kWhite);
  EXPECT_EQ(c.win(2, 0), kWhite);
  PM_POINT pos;
  pm_gpiQueryCurrentPosition(c.ps, &pos);
  EXPECT_EQ(pos.x, 18);
  EXPECT_EQ(pos.y, 4);

  Canvas e(30, 20);
  PM_RECT r{5, 5, 25, 15};
  pm_gpiDrawText(e.ps, "", 0, &r, CLR_BLACK, CLR_GREEN, DT_ERASERECT);
  EXPECT_EQ(e.win(5, 5), 0x00FF00u);
  EXPECT_EQ(e.win(24, 14), 0x00FF00u);
  EXPECT_EQ(e.win(25, 14), kWhite);

  // "~Ab": the tilde is not drawn, the A is underscored
  Canvas m(40, 20), plain(40, 20);
  PM_RECT mr{0, 0, 40, 20};
  EXPECT_EQ(pm_gpiDrawText(m.ps, "~Ab", 3, &mr, CLR_BLACK, CLR_BACKGROUND, DT_MNEMONIC), 3);
  PM_RECT pr{0, 0, 40, 20};
  pm_gpiDrawText(plain.ps, "Ab", 2, &pr, CLR_BLACK, CLR_BACKGROUND, 0);
  int diff = 0, underA = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if (m.win(x, y) != plain.win(x, y)) {
        ++diff;
        if (x < 8 && y == 6) ++underA;  // baseline 20 - 13 = 7
      }
  EXPECT_GT(diff, 0);
  EXPECT_EQ(diff, underA);  // only a line under the first cell differs
}

TEST(GpiText, CodePageChoosesTheGlyph) {
  // 0x9B is a slashed o in code page 850, a cent sign in 437, and a control
  // character (nothing) in ISO 8859-1.
  Canvas a(20, 20), b(20, 20), l(20, 20);
  PM_POINT at{4, 4};
  EXPECT_EQ(pm_gpiQueryCodePage(a.ps), 850);
  pm_gpiCharStringAt(a.ps, &at, "\x9B", 1);
  ASSERT_EQ(pm_gpiSetCodePage(b.ps, 437), 1);
  pm_gpiCharStringAt(b.ps, &at, "\x9B", 1);
  ASSERT_EQ(pm_gpiSetCodePage(l.ps, 1004), 1);
  pm_gpiCharStringAt(l.ps, &at, "\x9B", 1);
  EXPECT_NE(a.art(kWhite), b.art(kWhite));
  EXPECT_LT(a.ink(kWhite).xLeft, a.ink(kWhite).xRight);
  EXPECT_GE(l.ink(kWhite).xLeft, l.ink(kWhite).xRight);  // nothing drawn
  EXPECT_EQ(pm_gpiSetCodePage(a.ps, 1234), 0);
}

TEST(GpiText, XorTextTwiceRestoresAndObserverSeesTheText) {
  Canvas c(60, 20, 0x204060);
  struct Seen {
    int calls = 0;
    PM_RECT box{};
    std::string text;
    int32_t fore = 0;
  } seen;
  pm_gpiSetObserver(c.ps, [](void *u, PM_HPS, int32_t op, const PM_RECT *r, const char *t,
                             int32_t len, int32_t fore, int32_t) {
    auto *s = static_cast<Seen *>(u);
    if (op != PM_GPIOBS_TEXT) return;
    ++s->calls;
    s->box = *r;
    s->text.assign(t, len);
    s->fore = fore;
  }, &seen);
  pm_gpiSetMix(c.ps, FM_XOR);
  pm_gpiSetColor(c.ps, CLR_WHITE);
  PM_POINT at{3, 5};
  pm_gpiCharStringAt(c.ps, &at, "Xy", 2);
  EXPECT_NE(c.ink(0x204060).xRight, -1);
  pm_gpiCharStringAt(c.ps, &at, "Xy", 2);
  PM_RECT none = c.ink(0x204060);
  EXPECT_GE(none.xLeft, none.xRight);  // all pixels back
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.text, "Xy");
  EXPECT_EQ(seen.fore, CLR_WHITE);
  EXPECT_EQ(seen.box.xLeft, 3);
  EXPECT_EQ(seen.box.yBottom, 2);
  EXPECT_EQ(seen.box.xRight, 19);
  EXPECT_EQ(seen.box.yTop, 18);
}

TEST(GpiText, UnderscoreFontDrawsBelowTheBaseline) {
  Canvas c(30, 20);
  pm_gpiCreateLogFont(c.ps, 1, "System Monospaced", 16, FATTR_SEL_UNDERSCORE);
  pm_gpiSetCharSet(c.ps, 1);
  PM_POINT at{2, 6};
  pm_gpiCharStringAt(c.ps, &at, "  ", 2);  // blanks: only the underscore shows
  PM_RECT ink = c.ink(kWhite);
  EXPECT_EQ(ink.xLeft, 2);
  EXPECT_EQ(ink.xRight, 18);
  EXPECT_EQ(ink.yTop, 6);  // the row right below the baseline
  EXPECT_EQ(ink.yBottom, 5);
}

TEST(GpiText, FontListOffersEachFaceBySize) {
  int32_t n = pm_gpiQueryFonts(nullptr, nullptr, 0);
  ASSERT_GT(n, 0);
  std::vector<PM_FONTINFO> all(static_cast<size_t>(n));
  EXPECT_EQ(pm_gpiQueryFonts(nullptr, all.data(), n), n);
  int32_t m = pm_gpiQueryFonts("System Monospaced", nullptr, 0);
  std::vector<PM_FONTINFO> mono(static_cast<size_t>(m));
  pm_gpiQueryFonts("System Monospaced", mono.data(), m);
  bool found12 = false;
  for (auto &f : mono) {
    EXPECT_STREQ(f.face, "System Monospaced");
    EXPECT_TRUE(f.type & PM_FONT_FIXED);
    if (f.maxBaselineExt == 12) {
      found12 = true;
      EXPECT_EQ(f.avgCharWidth, 6);
    }
  }
  EXPECT_TRUE(found12);
  EXPECT_EQ(pm_gpiQueryFonts("Nothing", nullptr, 0), 0);
}

}  // namespace

namespace {

// Pixels of the canvas that are not white.
int inked(const Canvas &c) {
  int n = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) n += c.at(x, y) != kWhite;
  return n;
}

TEST(GpiText, CharBoxSizesLogicalFontsByTheirEmSquare) {
  Canvas c(200, 80);
  ASSERT_EQ(pm_gpiCreateLogFont(c.ps, 1, "Courier", 12, 0), FONT_MATCH);
  // Set before the selection, the box applies when the font is selected.
  ASSERT_EQ(pm_gpiSetCharBox(c.ps, 42, 42), 1);
  EXPECT_EQ(metrics_of(c.ps).maxBaselineExt, 16) << "the default font keeps its size";
  ASSERT_EQ(pm_gpiSetCharSet(c.ps, 1), 1);
  PM_FONTMETRICS m = metrics_of(c.ps);
  EXPECT_EQ(m.emHeight, 42);
  EXPECT_EQ(m.maxBaselineExt, 49);  // DejaVu Sans Mono: (ascender + descender) / units per em 1.164
  EXPECT_EQ(m.avgCharWidth, 25);    // advance 1233 of 2048 units
  EXPECT_EQ(m.internalLeading, 7);
  EXPECT_STREQ(m.face, "Courier");
  PM_POINT box[TXTBOX_COUNT];
  ASSERT_EQ(pm_gpiQueryTextBox(c.ps, "MMMM", 4, box), 1);
  EXPECT_EQ(box[TXTBOX_CONCAT].x, 100);
  // Changed while selected, the font follows at once; a wider box
  // stretches the characters.
  ASSERT_EQ(pm_gpiSetCharBox(c.ps, 48, 24), 1);
  m = metrics_of(c.ps);
  EXPECT_EQ(m.emHeight, 24);
  EXPECT_EQ(m.avgCharWidth, 29);
  int32_t cx = 0, cy = 0;
  pm_gpiQueryCharBox(c.ps, &cx, &cy);
  EXPECT_EQ(cx, 48);
  EXPECT_EQ(cy, 24);
  // Out of range, or only one side 0: refused, the box stays.
  for (auto [x, y] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {1001, 5}}) EXPECT_EQ(pm_gpiSetCharBox(c.ps, x, y), 0);
  EXPECT_EQ(pm_gpiSetCharBox(0, 5, 5), 0);
  // 0, 0 ends the box; fonts made afterwards have their own size.
  ASSERT_EQ(pm_gpiSetCharBox(c.ps, 0, 0), 1);
  EXPECT_EQ(metrics_of(c.ps).emHeight, 24);
  ASSERT_EQ(pm_gpiCreateLogFont(c.ps, 2, "Courier", 12, 0), FONT_MATCH);
  ASSERT_EQ(pm_gpiSetCharSet(c.ps, 2), 1);
  EXPECT_EQ(metrics_of(c.ps).maxBaselineExt, 12);
}

TEST(GpiText, CompoundFaceNamesFromFontconfig) {
  Canvas c(120, 40);
  auto face = [&](const char *f, uint16_t weight, bool italic, int32_t len = 80) {
    PM_FACENAMEDESC d{12, weight, 5, 0, italic ? static_cast<uint32_t>(FTYPE_ITALIC) : 0u};
    char buf[80] = "junk";
    const int32_t n = pm_gpiQueryFaceString(c.ps, f, &d, len, buf);
    EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buf)) << f;
    return std::string(buf);
  };
  EXPECT_EQ(face("Courier", 7, false), "Courier Bold");
  EXPECT_EQ(face("Courier", 5, true), "Courier Italic");
  EXPECT_EQ(face("Helvetica", 7, true), "Helvetica Bold Italic");
  EXPECT_EQ(face("Courier", 5, false), "Courier");
  EXPECT_EQ(face("Courier", 7, false, 5), "Cour") << "cut to the buffer";
  EXPECT_EQ(face("No Such Face", 7, false), "");
  EXPECT_EQ(face("Courier Bold", 7, false), "") << "only a face of the table";
  EXPECT_EQ(face("Courier", 0, false), "");
  EXPECT_EQ(face("Courier", 10, false), "");
  PM_FACENAMEDESC d{12, 7, 5, 0, 0};
  char buf[8];
  EXPECT_EQ(pm_gpiQueryFaceString(0, "Courier", &d, 8, buf), 0);
  EXPECT_EQ(pm_gpiQueryFaceString(c.ps, "Courier", &d, 0, buf), 0);

  // The compound name makes a font of its style: bold draws more ink.
  EXPECT_EQ(pm_gpiCreateLogFont(c.ps, 1, "Courier Bold", 24, 0), FONT_MATCH);
  EXPECT_EQ(pm_gpiCreateLogFont(c.ps, 2, "Courier", 24, 0), FONT_MATCH);
  EXPECT_EQ(pm_gpiCreateLogFont(c.ps, 3, "Courier Heavy", 24, 0), FONT_DEFAULT);
  EXPECT_EQ(pm_gpiCreateLogFont(c.ps, 4, "helvetica bold oblique", 24, 0), FONT_MATCH);
  auto ink = [&](int32_t id) {
    Canvas d(120, 40);
    pm_gpiCreateLogFont(d.ps, 1, id == 1 ? "Courier Bold" : "Courier", 24, 0);
    pm_gpiSetCharSet(d.ps, 1);
    PM_POINT at{2, 10};
    pm_gpiCharStringAt(d.ps, &at, "HHHH", 4);
    return inked(d);
  };
  EXPECT_GT(ink(1), ink(2) * 11 / 10);
  ASSERT_EQ(pm_gpiSetCharSet(c.ps, 1), 1);
  EXPECT_STREQ(metrics_of(c.ps).face, "Courier Bold");
}

}  // namespace

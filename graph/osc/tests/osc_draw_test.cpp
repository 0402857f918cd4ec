// The drawing half of the class library on the headless back end, pixels
// read back: rectangles (plain, pressed, raised, filled, clipped, empty),
// lines and what they invalidate, colours and their tests, text placed by
// the top of its cell, fonts, bitmaps of modules and of the pool, and a
// dragged picture that leaves the window as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pm_fixture.h"
#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/com.h"
#include "veq/env.h"
#include "veq/osc.h"

namespace {

class OscDraw : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    win = top(0, 0, kW, kH);
    ASSERT_NE(win, 0u);
    drain();
  }
  // The pixel at column x of library row y (counted from 1 at the top).
  uint32_t at(int x, int y) { return pm_headlessPixel(win, x, kH - y) & 0xFFFFFF; }
  // Paints the whole window one colour (RGB).
  void clear(int32_t rgb) {
    oscStandardPS ps(win);
    pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_RGB, 0, 0, nullptr);
    PM_RECT all{0, 0, kW, kH};
    pm_gpiFillRect(ps.Handle(), &all, rgb);
  }
  static constexpr int kW = 60, kH = 50;
  PM_HWND win = 0;
};

TEST_F(OscDraw, AnEmptyRectangleDoesNothing) {
  clear(0x00FF00);
  oscRect r(20, 20, 20, 20, 1, LINETYPE_SOLID, CLR_RED);
  {
    oscStandardPS ps(win);
    r.Draw(win, ps, FM_OVERPAINT);
    r.DrawInset(win, ps, FM_OVERPAINT);
    r.Fill(win, ps, BrushStyle(0));
    r.Fill(win, ps, ps);
    r.Erase(win, ps);
    r.Invert(win, ps);
    r.Scroll(win, 5, 5);
    r.Invalidate(win, 0);
    r.MakeRegion(win, ps);
    EXPECT_EQ(r.Region(), 0u);
  }
  for (int y = 1; y <= kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(at(x, y), 0x00FF00u) << x << "," << y;
  PM_RECT update;
  EXPECT_EQ(pm_queryUpdateRect(win, &update), 0);
}

TEST_F(OscDraw, PlainPressedAndRaisedFrames) {
  // On the window's own background (white) a pressed frame is a plain one in
  // the pen's colour, its inside the window colour.
  clear(0x00FF00);
  {
    oscStandardPS ps(win);
    oscRect(10, 10, 20, 20, 1, LINETYPE_SOLID, CLR_RED).DrawInset(win, ps, FM_OVERPAINT);
  }
  const struct {
    int x, y;
    uint32_t rgb;
  } plain[] = {{10, 11, 0xFF0000}, {10, 20, 0xFF0000}, {19, 11, 0xFF0000}, {19, 20, 0xFF0000},
               {15, 11, 0xFF0000}, {15, 20, 0xFF0000}, {15, 15, 0xFFFFFF}, {9, 15, 0x00FF00},
               {20, 15, 0x00FF00}, {15, 10, 0x00FF00}, {15, 21, 0x00FF00}};
  for (const auto &p : plain) EXPECT_EQ(at(p.x, p.y), p.rgb) << "plain " << p.x << "," << p.y;

  // On grey: dark above and left, white below and right when pressed; the
  // other way round when raised.
  for (bool inset : {true, false}) {
    clear(0x00FF00);
    {
      oscStandardPS ps(win);
      pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_RGB, 0, 0, nullptr);
      pm_gpiSetBackColor(ps.Handle(), 0xC0C0C0);
      oscRect r(10, 10, 20, 20);
      if (inset)
        r.DrawInset(win, ps, FM_OVERPAINT);
      else
        r.DrawOutset(win, ps, FM_OVERPAINT);
    }
    uint32_t dark = 0x808080, light = 0xFFFFFF;
    uint32_t topLeft = inset ? dark : light, bottomRight = inset ? light : dark;
    EXPECT_EQ(at(10, 15), topLeft) << inset;      // left edge
    EXPECT_EQ(at(15, 11), topLeft) << inset;      // top edge
    EXPECT_EQ(at(19, 15), bottomRight) << inset;  // right edge
    EXPECT_EQ(at(15, 20), bottomRight) << inset;  // bottom edge
    EXPECT_EQ(at(15, 15), 0xFFFFFFu) << inset;    // filled with the window colour
  }
}

TEST_F(OscDraw, FillAndClip) {
  clear(0x00FF00);
  {
    oscStandardPS ps(win);
    int32_t entry[2] = {CLR_BACKGROUND, 0x123456};
    pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_INDRGB, 0, 2, entry);
    int x = 0;
    for (BrushStyle style : {0, 6, 255}) {
      oscRect(x, 0, x + 5, 5).Fill(win, ps, style);
      x += 10;
    }
  }
  for (int x : {0, 12, 24}) EXPECT_EQ(at(x, 3), 0x123456u) << "any style fills CLR_BACKGROUND";

  clear(0x00FF00);
  oscStandardPS ps(win);
  pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_RGB, 0, 0, nullptr);
  // The PS's own clip: the left half.
  PM_RECT left{0, 0, kW / 2, kH};
  PM_HRGN former = pm_gpiCreateRegion(ps.Handle(), 1, &left);
  ASSERT_NE(pm_gpiSetClipRegion(ps.Handle(), former, nullptr), RGN_ERROR);
  PM_RECT all{0, 0, kW, kH};
  oscRect r(0, 0, 10, 10);
  ASSERT_EQ(r.Clip(win, ps), 1);
  EXPECT_NE(r.Region(), 0u);
  pm_gpiFillRect(ps.Handle(), &all, 0x0000FF);
  EXPECT_EQ(at(5, 5), 0x0000FFu);
  EXPECT_EQ(at(20, 20), 0x00FF00u) << "outside the rectangle";
  ASSERT_EQ(r.RestoreClip(ps), 1);
  EXPECT_EQ(r.Region(), 0u);
  pm_gpiFillRect(ps.Handle(), &all, 0xFF0000);
  EXPECT_EQ(at(20, 20), 0xFF0000u) << "inside the former clip";
  EXPECT_EQ(at(40, 20), 0x00FF00u) << "outside the former clip";
  PM_HRGN current = 0;
  pm_gpiSetClipRegion(ps.Handle(), 0, &current);
  EXPECT_EQ(current, former);
  pm_gpiDestroyRegion(ps.Handle(), current);
}

TEST_F(OscDraw, ColoursAndTheirTests) {
  oscStandardPS ps(win);
  pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_RGB, 0, 0, nullptr);
  const struct {
    uint8_t r, g, b;
    BCLBOOL light, dark, black, white, grey, paleGrey;
  } cases[] = {
      {200, 200, 230, 1, 0, 0, 0, 0, 0}, {255, 255, 127, 0, 1, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 1, 0, 1, 0},       {255, 255, 255, 1, 0, 0, 1, 1, 1},
      {128, 128, 128, 0, 1, 0, 0, 1, 0}, {192, 192, 192, 0, 0, 0, 0, 1, 1},
      {255, 128, 255, 1, 1, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    oscColor colour(ps, c.r, c.g, c.b);
    SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
    EXPECT_EQ(colour.Red(ps), c.r);
    EXPECT_EQ(colour.Green(ps), c.g);
    EXPECT_EQ(colour.Blue(ps), c.b);
    EXPECT_EQ(colour.LightColor(ps), c.light);
    EXPECT_EQ(colour.DarkColor(ps), c.dark);
    EXPECT_EQ(colour.Black(ps), c.black);
    EXPECT_EQ(colour.White(ps), c.white);
    EXPECT_EQ(colour.GrayTone(ps), c.grey);
    EXPECT_EQ(colour.PaleGray(ps), c.paleGrey);
  }
  oscColor c(ps, 10, 20, 30);
  c.Green(ps, 99);
  EXPECT_EQ(c.Index(), 30 * 65536 + 99 * 256 + 10);
  // Background twice: first the PS's former colour, then the first one's.
  pm_gpiSetBackColor(ps.Handle(), 0x111111);
  EXPECT_EQ(oscColor(0x222222).Background(ps), 0x111111L);
  EXPECT_EQ(oscColor(0x333333).Background(ps), 0x222222L);
  EXPECT_EQ(oscColor(ps), 0x333333L);
  const long text = pm_gpiQueryColor(ps.Handle());
  EXPECT_EQ(oscColor(0x444444).Text(ps), text);
  EXPECT_EQ(pm_gpiQueryColor(ps.Handle()), 0x444444);
  // The window colour in the default table.
  oscStandardPS plain(win);
  EXPECT_EQ(oscColor(plain, SystemColor(SYSCLR_WINDOW)), oscColor(CLR_BACKGROUND));
  EXPECT_EQ(oscColor(plain), oscColor(CLR_BACKGROUND)) << "the standard PS's background";
}

TEST_F(OscDraw, LinesAndWhatTheyInvalidate) {
  clear(0xFFFFFF);
  {
    oscStandardPS ps(win);
    oscLine(5, 10, 30, 10, 1, LINETYPE_SOLID, CLR_BLUE).Draw(win, ps, FM_OVERPAINT);
    // Thicker than 2: stroked with that width.
    oscLine(10, 30, 40, 30, 5, LINETYPE_SOLID, CLR_RED).Draw(win, ps, FM_OVERPAINT);
  }
  EXPECT_EQ(at(5, 10), 0x0000FFu);
  EXPECT_EQ(at(30, 10), 0x0000FFu);
  EXPECT_EQ(at(31, 10), 0xFFFFFFu);
  EXPECT_EQ(at(20, 9), 0xFFFFFFu);
  EXPECT_EQ(at(25, 28), 0xFF0000u);
  EXPECT_EQ(at(25, 32), 0xFF0000u);
  EXPECT_EQ(at(25, 34), 0xFFFFFFu);
  oscLine(5, 10, 30, 10).Erase(win);
  EXPECT_EQ(at(20, 10), 0xFFFFFFu);

  const struct {
    oscLine line;
    PM_RECT want;
  } cases[] = {
      {oscLine(20, 5, 20, 40, 3), {20, kH - 40, 23, kH - 5}},  // a strip of 3 to its right
      {oscLine(5, 30, 35, 30, 2), {5, kH - 30, 35, kH - 28}},
  };
  for (const auto &c : cases) {
    pm_validateRect(win, nullptr);
    const_cast<oscLine &>(c.line).Invalidate(win, 0);
    PM_RECT u{};
    ASSERT_EQ(pm_queryUpdateRect(win, &u), 1);
    EXPECT_EQ(u.xLeft, c.want.xLeft);
    EXPECT_EQ(u.xRight, c.want.xRight);
    EXPECT_EQ(u.yBottom, c.want.yBottom);
    EXPECT_EQ(u.yTop, c.want.yTop);
  }
}

TEST_F(OscDraw, TextByTheTopOfItsCellAndFonts) {
  clear(0xFFFFFF);
  oscStandardPS ps(win);
  oscFont font("System", 8, 16, 0, 0);
  ASSERT_NE(font.Select(ps), 0);
  EXPECT_EQ(pm_gpiQueryCharSet(ps.Handle()), 1);
  EXPECT_EQ(font.Metrics().maxBaselineExt, 16);
  long w = 0, h = 0;
  font.CurSize(ps, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 16);
  oscString text("Mi");
  EXPECT_EQ(text.TextHeight(ps), 16);
  EXPECT_EQ(text.TextWidth(ps), 16);
  int32_t colour = pm_gpiQueryColor(ps.Handle());
  text.Draw(win, ps, 4, 10, CLR_YELLOW, CLR_BLUE);
  EXPECT_EQ(pm_gpiQueryColor(ps.Handle()), colour) << "colours restored";
  EXPECT_EQ(pm_gpiQueryBackMix(ps.Handle()), BM_LEAVEALONE);
  // The cell is filled with the background from the row under y down 16
  // rows; nothing above it or below.
  EXPECT_EQ(at(5, 11), 0xFFFF00u);
  EXPECT_EQ(at(5, 26), 0xFFFF00u);
  EXPECT_EQ(at(5, 10), 0xFFFFFFu);
  EXPECT_EQ(at(5, 27), 0xFFFFFFu);
  bool ink = false;
  for (int y = 11; y <= 26; ++y)
    for (int x = 4; x < 20; ++x) ink |= at(x, y) != 0xFFFF00u;
  EXPECT_TRUE(ink);
  EXPECT_EQ(font.Unselect(ps), 1);
  EXPECT_EQ(pm_gpiQueryCharSet(ps.Handle()), LCID_DEFAULT);
  EXPECT_EQ(font.Unselect(ps), 1) << "nothing left to delete";
}

TEST_F(OscDraw, DraggedPictureLeavesTheWindowAsItWas) {
  clear(0xFFFFFF);
  std::vector<uint32_t> before;
  {
    oscStandardPS ps(win);
    oscRect(5, 5, 15, 15, 1, LINETYPE_SOLID, CLR_RED).Draw(win, ps, FM_OVERPAINT);
    oscLine(0, 40, 59, 10, 2, LINETYPE_SOLID, CLR_BLUE).Draw(win, ps, FM_OVERPAINT);
  }
  for (int y = 1; y <= kH; ++y)
    for (int x = 0; x < kW; ++x) before.push_back(at(x, y));
  // The 10 x 10 picture at (5, 5), held 3 and 4 inside.
  oscBitmapMove drag(win, 5, 5, 10, 10, 3, 4);
  EXPECT_EQ(drag.Shown(), 0);
  drag.Move(win, 33, 24);  // top-left corner at (30, 20)
  EXPECT_EQ(drag.Shown(), 1);
  EXPECT_EQ(at(30, 21), 0xFF0000u) << "the picture's top-left pixel";
  drag.Move(win, 43, 34);
  EXPECT_EQ(at(40, 31), 0xFF0000u);
  long x = 43, y = 34;
  drag.ConvertPos(&x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  drag.Restore(win);
  EXPECT_EQ(drag.Shown(), 0);
  std::vector<uint32_t> after;
  for (int yy = 1; yy <= kH; ++yy)
    for (int xx = 0; xx < kW; ++xx) after.push_back(at(xx, yy));
  EXPECT_EQ(after, before);
}

// A BMP file of w x 1 pixels of one colour (Windows layout, 8 bits).
std::string bmpFile(int w, uint32_t rgb) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  int row = (w + 3) / 4 * 4;
  std::string b = "BM" + le(54 + 8 + row, 4) + le(0, 4) + le(54 + 8, 4);
  b += le(40, 4) + le(w, 4) + le(1, 4) + le(1, 2) + le(8, 2) + std::string(16, '\0') + le(2, 4) + le(0, 4);
  b += le(0, 4) + le(rgb, 4) + std::string(row, '\1');
  return b;
}

TEST_F(OscDraw, BitmapsOfModulesAndOfThePool) {
  const char *run = std::getenv("VEQ_RUNDIR");
  std::string dir = std::string(run && *run ? run : "/tmp") + "/oscbmpXXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // A module's resource file: bitmaps 3 and 5, names in table 999.
  auto le16 = [](uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  auto le32 = [&](uint32_t v) { return le16(v) + le16(v >> 16); };
  std::string names = le16(3) + "LOGO" + '\0' + le16(5) + "BACK" + '\0' + le16(0) + "GONE" + '\0';
  std::string b3 = bmpFile(3, 0xFF0000), b5 = bmpFile(5, 0x0000FF);
  std::string res = "VRES" + le16(1) + le16(3) + le16(2) + le16(3) + le32(b3.size()) + b3 + le16(2) + le16(5) +
                    le32(b5.size()) + b5 + le16(9) + le16(999) + le32(names.size()) + names;
  FILE *f = std::fopen((dir + "/libmods.res").c_str(), "wb");
  std::fwrite(res.data(), 1, res.size(), f);
  std::fclose(f);
  f = std::fopen((dir + "/pic.bmp").c_str(), "wb");
  std::string pic = bmpFile(4, 0x00FF00);
  std::fwrite(pic.data(), 1, pic.size(), f);
  std::fclose(f);
  ASSERT_NE(comOpenDll(), nullptr);
  com_penv("VEQ_EXTPATH", dir.c_str());

  oscDll mods("mods.dll");
  const struct {
    const char *name;
    uint16_t number;
  } numbers[] = {{"LOGO", 3}, {"BACK", 5}, {"GONE", 0}, {"logo", 0}, {"", 0}};
  for (const auto &n : numbers) EXPECT_EQ(mods.GetBinData(n.name), n.number) << n.name;
  EXPECT_EQ(mods.GetBitmap(uint16_t{4}), 0u);
  oscBitmap logo(&mods, "LOGO"), back("mods", "BACK"), missing(&mods, "NONE");
  EXPECT_EQ(logo.Width(), 3);
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(missing.Error(), 1);
  // A name table cut inside a name ends there.
  std::string cut = le16(4) + "OK" + '\0' + le16(6) + "CUT";
  std::string broken = "VRES" + le16(1) + le16(1) + le16(9) + le16(999) + le32(cut.size()) + cut;
  f = std::fopen((dir + "/libbroken.res").c_str(), "wb");
  std::fwrite(broken.data(), 1, broken.size(), f);
  std::fclose(f);
  oscDll brokenDll("broken");
  EXPECT_EQ(brokenDll.GetBinData("OK"), 4);
  EXPECT_EQ(brokenDll.GetBinData("CUT"), 0);
  EXPECT_EQ(brokenDll.GetBitmap(uint16_t{4}), 0u);
  oscDll none("nosuchmodule");
  EXPECT_EQ(none.GetBinData("LOGO"), 0);
  oscBitmap fromNone(&none, "LOGO");
  EXPECT_EQ(fromNone.Error(), 1);
  oscBitmap empty(BMPTYPE_NONE, "x");
  EXPECT_EQ(empty.Handle(), 0u);

  clear(0xFFFFFF);
  {
    oscStandardPS ps(win);
    EXPECT_EQ(logo.Draw(win, ps, 10, 5, ROP_SRCCOPY), 0);
    EXPECT_EQ(empty.Draw(win, ps, 0, 0, ROP_SRCCOPY), 1);
    oscBitmap pooled("pic.bmp", comGetDllHandle());
    ASSERT_NE(pooled.Handle(), 0u);
    EXPECT_EQ(pooled.Width(), 4);
    EXPECT_EQ(pooled.Height(), 1);
    EXPECT_EQ(pooled.Draw(win, ps, 20, 5, ROP_SRCCOPY), 0);
  }
  EXPECT_EQ(at(10, 6), 0xFF0000u);
  EXPECT_EQ(at(12, 6), 0xFF0000u);
  EXPECT_EQ(at(13, 6), 0xFFFFFFu);
  EXPECT_EQ(at(10, 5), 0xFFFFFFu);
  EXPECT_EQ(at(23, 6), 0x00FF00u);
  // The pooled picture was given back: its entry has no users.
  PM_HBM again = bam_getBitmapHandle("pic.bmp", 0, comGetDllHandle());
  EXPECT_NE(again, 0u);
  bam_freeBitmapHandle("pic.bmp", again, 0, comGetDllHandle());
  bam_cleanUp();
  std::filesystem::remove_all(dir);
}

TEST(OscDll, ModuleNames) {
  oscDll named("VEQGEDP2.DLL");
  const struct {
    const char *a, *b;
    BCLBOOL equal;
  } cases[] = {
      {"veqgedp2.dll", "veqgedp2", 1}, {"veqgedp2", "veqgedp2.res", 1}, {"veqgedp2.a", "veqgedp2.b", 1},
      {"veqged", "veqgedp2", 0},       {"veqgedp2", "veqged", 0},       {"VEQGEDP2", "veqgedp2", 0},
      {"", "", 1},                     {".x", "", 1},
  };
  for (const auto &c : cases) EXPECT_EQ(named.StringCompare(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(named.Equal("VEQGEDP2"), 1);
  EXPECT_EQ(named.Equal("veqgedp2"), 0);
  EXPECT_EQ(named.Equal(nullptr), 0);
  EXPECT_EQ(oscDll(uint32_t{7}).Equal("x"), 0) << "a module by handle has no name";
  EXPECT_EQ(LibHook(), 1);
}

}  // namespace

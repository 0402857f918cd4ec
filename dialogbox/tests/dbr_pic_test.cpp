// Bitmaps and icons: box start writes the packed name, a refresh shows the
// picture the value names (from the bitmap pool), natural size cut to the
// control or stretched; empty and missing names show nothing.
#include <unistd.h>

#include <fstream>

#include "dbox_samples.h"

namespace {

using namespace dbxtest;

// An 8-bit BMP file of w x h pixels, all of palette colour 0 (r, g, b).
std::string write_bmp(const std::string &path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  int row = (w + 3) & ~3;
  std::vector<uint8_t> f;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  f.push_back('B');
  f.push_back('M');
  le(static_cast<uint32_t>(54 + 1024 + row * h), 4);
  le(0, 4);
  le(54 + 1024, 4);
  le(40, 4);
  le(static_cast<uint32_t>(w), 4);
  le(static_cast<uint32_t>(h), 4);
  le(1, 2);
  le(8, 2);
  le(0, 4);
  le(static_cast<uint32_t>(row * h), 4);
  le(2835, 4);
  le(2835, 4);
  le(256, 4);
  le(0, 4);
  for (int i = 0; i < 256; ++i) {
    f.push_back(i ? 0 : b);
    f.push_back(i ? 0 : g);
    f.push_back(i ? 0 : r);
    f.push_back(0);
  }
  f.insert(f.end(), static_cast<size_t>(row * h), 0);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
  return path;
}

class DbrPic : public DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    const char *rd = std::getenv("VEQ_RUNDIR");
    bmp = write_bmp(std::string(rd ? rd : "/tmp") + "/pic40." + std::to_string(::getpid()) + ".bmp", 40, 40, 255, 0, 0);
  }
  void TearDown() override {
    std::remove(bmp.c_str());
    DbxTest::TearDown();
  }
  // A box with one bitmap control of 100 x 20 pixels (50 x 10 dialog units).
  DbrBox *box_with(bool stretch, const std::string &name) {
    fx_box b(fx_frame("Pictures", 200, 100));
    std::vector<fx_attr> a{fx_text(107, "logo"), fx_text(DBR_I_REF, name)};
    if (stretch) a.push_back(fx_text(DBR_I_STRETCH, "yes"));
    b.controls.push_back(fx_control(DBR_BITMAP, {WCN_STATIC, "", SS_BITMAP | WS_VISIBLE, 8, 60, 50, 10, 0}, a));
    b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
    return make(b);
  }
  // What the control shows once the pending paints are done: the run's
  // sentinel timer can end the message loop before the paints, which come
  // after timers. The box is painted first and the control after it, as the
  // box's paint covers its controls.
  uint32_t pixel(DbrBox *box, int x, int y) {
    const PM_HWND bitmap = control(box, kBitmap);
    pm_updateWindow(pm_queryWindow(bitmap, QW_PARENT));
    pm_invalidateRect(bitmap, nullptr, 0);
    pm_updateWindow(bitmap);
    return pm_headlessPixel(bitmap, x, y) & 0xFFFFFF;
  }
  static constexpr int kBitmap = DBR_BITMAP << 8 | 0;
  std::string bmp;
};

TEST_F(DbrPic, BitmapsNaturalSizeOrStretched) {
  tlv_witem(data, TLV_TEXT, "logo", 0, "old");
  DbrBox *box = box_with(false, bmp);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text(data, "logo"), bmp);  // box start writes the packed name
  start(box);
  PM_SWP swp{};
  pm_queryWindowPos(control(box, kBitmap), &swp);
  ASSERT_EQ(swp.cx, 100);
  ASSERT_EQ(swp.cy, 20);
  // 40 x 40 in 100 x 20: the top 20 rows at the left edge; the rest is the
  // dialog background.
  EXPECT_EQ(pixel(box, 5, 5), 0xFF0000u);
  EXPECT_EQ(pixel(box, 39, 19), 0xFF0000u);
  EXPECT_NE(pixel(box, 60, 10), 0xFF0000u);
  // An empty value and a refresh leave it blank.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "logo", 0, ""), nullptr);
  EXPECT_EQ(dbr_ctrl_refresh(box, dbr_item_of(control(box, kBitmap)), kBitmap), 0);
  pm_updateWindow(control(box, kBitmap));
  EXPECT_EQ(dbr_item_of(control(box, kBitmap))->picture, 0u);
}

TEST_F(DbrPic, StretchedFillsTheControlAndMissingFilesShowNothing) {
  DbrBox *box = box_with(true, bmp);
  ASSERT_NE(box, nullptr);
  start(box);
  // The first paint of a stretched bitmap is covered on the headless back
  // end (see the closing note); the control paints itself again.
  osd_win_invalidateRect(control(box, kBitmap), nullptr);
  pm_updateWindow(control(box, kBitmap));
  EXPECT_EQ(pixel(box, 5, 5), 0xFF0000u);
  EXPECT_EQ(pixel(box, 95, 15), 0xFF0000u);
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "logo", 0, "/nonexistent/none.bmp"), nullptr);
  dbr_item *it = dbr_item_of(control(box, kBitmap));
  EXPECT_EQ(dbr_pic_refresh(it), 0);
  EXPECT_EQ(it->picture, 0u);
  EXPECT_EQ(it->loadedName, "");
}

TEST_F(DbrPic, AMissingIconFileShowsNothing) {
  fx_box b(fx_frame("Icon", 200, 100));
  b.controls.push_back(fx_control(DBR_ICON, {WCN_STATIC, "", SS_ICON | WS_VISIBLE, 8, 60, 20, 20, 0},
                                  {fx_text(107, "sign"), fx_text(DBR_I_REF, "/nonexistent/none.ico")}));
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text(data, "sign"), "/nonexistent/none.ico");
  start(box);
  dbr_item *it = dbr_item_of(control(box, DBR_ICON << 8 | 0));
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->icon, 0u);
  EXPECT_EQ(it->loadedName, "");
}

}  // namespace

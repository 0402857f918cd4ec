// UIBITMAP's resource file as built: the 89 ids with their forms, sizes,
// hot spots and bit offsets, 81 of them with the standard palette; and
// every picture loaded by library name and id through veqbamp2.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "veq/bam.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"

namespace ub_res_test {

uint32_t le16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t *p) { return le16(p) | le16(p + 2) << 16; }

struct expected {
  int hx, hy;
  char form;
};

std::map<int, expected> all_ids() {
  std::map<int, expected> m;
  for (int id : {5, 15, 20, 25, 98, 99, 110, 115, 120, 150, 157, 170, 175, 180, 185, 190, 200, 210, 215, 220,
                 222, 223, 224, 225, 230, 245, 250, 300, 305, 310, 311, 312, 325, 330, 350, 355, 360, 365, 370,
                 375, 400, 405, 410, 415, 420, 430, 435, 440, 460, 475, 478, 481, 500, 505, 510, 515, 527, 550,
                 555, 560, 650, 655, 700, 710, 1551, 1552, 1553, 1554, 1555, 1556, 1571, 1572, 1573, 1574, 1575})
    m[id] = {16, 16, 'A'};
  m[10] = {32, 32, 'A'};
  for (int id : {100, 105, 160, 525, 526, 600, 605}) m[id] = {0, 0, 'A'};
  for (int id : {155, 235, 315, 450, 455}) m[id] = {0, 0, 'B'};
  m[520] = {0, 0, 'C'};
  return m;
}

// The standard 16 colours as (blue, green, red) triples.
std::vector<uint8_t> standard_palette() {
  const int rgb[16][3] = {{0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
                          {128, 0, 0},   {128, 0, 128},   {128, 128, 0},   {128, 128, 128},
                          {204, 204, 204}, {0, 0, 255},   {0, 255, 0},     {0, 255, 255},
                          {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};
  std::vector<uint8_t> p;
  for (auto &c : rgb) p.insert(p.end(), {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])});
  return p;
}

// The staged libraries' folder, where the resource file lies beside the
// library.
void use_stage() { setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1); }

TEST(Uibitmap, ResourceFileHoldsThe89BitmapsInTheirForms) {
  use_stage();
  OSD_RESFILE *res = osd_res_open(nullptr, "UIBITMAP");
  ASSERT_NE(res, nullptr);
  const auto ids = all_ids();
  ASSERT_EQ(ids.size(), 89u);
  const std::vector<uint8_t> std_pal = standard_palette();
  int standard = 0;
  for (const auto &[id, e] : ids) {
    SCOPED_TRACE(id);
    uint32_t len = 0;
    const auto *b = static_cast<const uint8_t *>(osd_res_data(res, 2, static_cast<uint16_t>(id), &len));
    ASSERT_NE(b, nullptr);
    ASSERT_GE(len, 26u);
    EXPECT_EQ(std::memcmp(b, "BM", 2), 0);
    EXPECT_EQ(static_cast<int16_t>(le16(b + 6)), e.hx);
    EXPECT_EQ(static_cast<int16_t>(le16(b + 8)), e.hy);
    std::vector<uint8_t> pal;
    if (e.form == 'C') {
      EXPECT_EQ(len, 654u);
      EXPECT_EQ(le32(b + 2), 78u);
      EXPECT_EQ(le32(b + 10), 142u);
      EXPECT_EQ(le32(b + 14), 64u);
      EXPECT_EQ(le32(b + 18), 32u);
      EXPECT_EQ(le32(b + 22), 32u);
      EXPECT_EQ(le16(b + 26), 1u);
      EXPECT_EQ(le16(b + 28), 4u);
      for (int i = 0; i < 16; ++i) pal.insert(pal.end(), b + 78 + 4 * i, b + 78 + 4 * i + 3);
    } else {
      EXPECT_EQ(len, e.form == 'A' ? 586u : 570u);
      EXPECT_EQ(le32(b + 2), 26u);
      EXPECT_EQ(le32(b + 10), 74u);
      EXPECT_EQ(le32(b + 14), 12u);
      EXPECT_EQ(le16(b + 18), 32u);
      EXPECT_EQ(le16(b + 20), e.form == 'A' ? 32u : 31u);
      EXPECT_EQ(le16(b + 22), 1u);
      EXPECT_EQ(le16(b + 24), 4u);
      pal.assign(b + 26, b + 74);
    }
    standard += pal == std_pal;
  }
  EXPECT_EQ(standard, 81);
  osd_res_close(res);
}

TEST(Uibitmap, EveryPictureLoadsThroughTheBitmapLibrary) {
  use_stage();
  setenv("VEQ_DISPLAY", "headless", 1);
  ASSERT_NE(pm_initialize(), 0u);
  for (const auto &[id, e] : all_ids()) {
    SCOPED_TRACE(id);
    const std::string name = "uibitmap." + std::to_string(id);
    PM_HBM bmp = bam_getBitmapHandle(name.c_str(), 0, nullptr);
    ASSERT_NE(bmp, 0u);
    PM_SIZE sz{};
    int32_t bits = 0;
    ASSERT_TRUE(pm_gpiQueryBitmapSize(bmp, &sz, &bits));
    EXPECT_EQ(sz.cx, 32);
    EXPECT_EQ(sz.cy, e.form == 'B' ? 31 : 32);
    bam_freeBitmapHandle(name.c_str(), bmp, 0, nullptr);
  }
}

}  // namespace ub_res_test

// Sliders, spin buttons and value sets: the comma and value-set parsers,
// the arm position to and from values, detents, spin ranges and lists,
// value-set cells by content type.
#include "dbox_samples.h"

namespace {

using namespace dbxtest;

TEST(DbrStcvParse, CommaAndValueSetLists) {
  auto l = dbr_stcvInitTxar(0, "a,,b");
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->entries.size(), 3u);
  EXPECT_STREQ(l->text(0), "a");
  EXPECT_STREQ(l->text(1), "");
  EXPECT_STREQ(l->text(2), "b");
  EXPECT_EQ(dbr_stcvInitTxar(0, ""), nullptr);
  EXPECT_EQ(dbr_stcvInitTxar(0, nullptr), nullptr);

  auto v = dbr_stcvInitVsar(0, "<1,1,sun.bmp>,SUN<1,2,moon.bmp>,MOON");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->entries.size(), 2u);
  EXPECT_EQ(v->entries[0].row, 1);
  EXPECT_EQ(v->entries[0].column, 1);
  EXPECT_STREQ(v->text(v->entries[0].display), "sun.bmp");
  EXPECT_STREQ(v->text(v->entries[0].value), "SUN");
  EXPECT_EQ(v->entries[1].column, 2);
  EXPECT_STREQ(v->text(v->entries[1].display), "moon.bmp");
  EXPECT_STREQ(v->text(v->entries[1].value), "MOON");
  // Unpaired '<' and '>', empty and truncated texts.
  EXPECT_EQ(dbr_stcvInitVsar(0, "<1,1,a,A"), nullptr);
  EXPECT_EQ(dbr_stcvInitVsar(0, "1,1>"), nullptr);
  EXPECT_EQ(dbr_stcvInitVsar(0, ""), nullptr);
  auto t = dbr_stcvInitVsar(0, "<>");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->text(t->entries[0].value), "");
}

class DbrStcv : public DbxTest {
 protected:
  static constexpr int kSlider = DBR_SLIDER << 8 | 0, kSpin = DBR_SPIN << 8 | 1, kRange = DBR_SPIN << 8 | 2,
                       kColours = DBR_VALUESET << 8 | 3, kRgb = DBR_VALUESET << 8 | 4;
  static fx_box box_of_kinds(int16_t sliderWidth) {
    fx_box b(fx_frame("Kinds", 240, 140));
    PM_SLDCDATA sd{sizeof(PM_SLDCDATA), 5, 0, 0, 0};
    fx_control sl(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE | WS_TABSTOP, 8, 110, sliderWidth, 16, 0},
                  {fx_text(107, "level"), fx_text(DBR_I_TICK, "TICKS"), fx_text(DBR_I_DETENT, "DETENTS"),
                   fx_number(DBR_I_INCREMENTS, 5)});
    sl.item.ctl.assign(reinterpret_cast<uint8_t *>(&sd), reinterpret_cast<uint8_t *>(&sd) + sizeof sd);
    b.controls.push_back(sl);
    b.controls.push_back(fx_control(DBR_SPIN, {WCN_SPINBUTTON, "", SPBS_MASTER | WS_VISIBLE | WS_TABSTOP, 8, 90, 60, 12, 0},
                                    {fx_text(107, "day"), fx_text(DBR_I_LIST, "DAYS")}));
    b.controls.push_back(fx_control(DBR_SPIN, {WCN_SPINBUTTON, "", SPBS_MASTER | WS_VISIBLE | WS_TABSTOP, 80, 90, 60, 12, 0},
                                    {fx_text(107, "count"), fx_text(DBR_I_SPINSET, "range"), fx_number(DBR_I_MIN, 1),
                                     fx_number(DBR_I_MAX, 10)}));
    PM_VSCDATA vd{sizeof(PM_VSCDATA), 1, 2};
    fx_control vs(DBR_VALUESET, {WCN_VALUESET, "", VS_COLORINDEX | WS_VISIBLE | WS_TABSTOP, 8, 40, 80, 30, 0},
                  {fx_text(107, "colour"), fx_text(DBR_I_LIST, "COLOURS"), fx_number(DBR_I_ROWS, 1),
                   fx_number(DBR_I_COLUMNS, 2)});
    vs.item.ctl.assign(reinterpret_cast<uint8_t *>(&vd), reinterpret_cast<uint8_t *>(&vd) + sizeof vd);
    b.controls.push_back(vs);
    fx_control rgb(DBR_VALUESET, {WCN_VALUESET, "", VS_RGB | WS_VISIBLE | WS_TABSTOP, 100, 40, 80, 30, 0},
                   {fx_text(107, "rgb"), fx_text(DBR_I_LIST, "RGB"), fx_number(DBR_I_ROWS, 1), fx_number(DBR_I_COLUMNS, 2)});
    rgb.item.ctl = vs.item.ctl;
    b.controls.push_back(rgb);
    b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
    return b;
  }
  int32_t arm(DbrBox *box) {
    return static_cast<int32_t>(
        pm_sendMsg(control(box, kSlider), SLM_QUERYSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_RANGEVALUE << 16, 0) & 0xFFFF);
  }
  int32_t track(DbrBox *box) {
    return static_cast<int32_t>(
        (pm_sendMsg(control(box, kSlider), SLM_QUERYSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_RANGEVALUE << 16, 0) >> 16) & 0xFFFF);
  }
  dbr_item *item(DbrBox *box, int id) { return dbr_item_of(control(box, id)); }
};

TEST_F(DbrStcv, SliderValuesAndArmPositions) {
  calls().data["TICKS"] = "0,,50,,100";
  calls().data["DETENTS"] = "-1,70000,50";
  tlv_witem(data, TLV_TEXT, "level", 0, "50");
  DbrBox *box = make(box_of_kinds(120));
  ASSERT_NE(box, nullptr);
  start(box);
  int32_t n = track(box) - 1;
  ASSERT_GT(n, 10);
  dbr_item *slider = item(box, kSlider);
  ASSERT_NE(slider, nullptr);
  // The detents -1 and 70000 fall outside 0 to 100: one detent only.
  dbr_ctldata *e = dbr_gcdata(box, 0);
  ASSERT_NE(e->detents, nullptr);
  EXPECT_EQ(e->detents->entries[0].detent, 0);
  EXPECT_EQ(e->detents->entries[1].detent, 0);
  EXPECT_NE(e->detents->entries[2].detent, 0);
  EXPECT_EQ(arm(box), (50 * n + 50) / 100);
  struct set_case {
    const char *value;
    int32_t stored;
  } cases[] = {{"-5", 0}, {"500", 100}, {"25", 25}, {"abc", 0}};
  for (const set_case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dbr_stcv_autoRefresh(slider, c.value), 0);
    EXPECT_EQ(dbr_stcv_updateBuffer(slider), 0);
    EXPECT_EQ(text(data, "level"), std::to_string(c.stored));
  }
}

// The track of 201 pixels: 50 at pixel 100, pixel 101 reads 51.
TEST_F(DbrStcv, SliderOverATrackOf201Pixels) {
  DbrBox *box = make(box_of_kinds(100));
  ASSERT_NE(box, nullptr);
  // The track is the window less a fixed margin: size the window to it.
  PM_HWND s = control(box, kSlider);
  PM_SWP swp{};
  pm_queryWindowPos(s, &swp);
  pm_setWindowPos(s, 0, 0, 0, swp.cx + 201 - track(box), swp.cy, SWP_SIZE);
  ASSERT_EQ(track(box), 201);
  dbr_item *slider = item(box, kSlider);
  ASSERT_EQ(dbr_stcv_autoRefresh(slider, "50"), 0);
  EXPECT_EQ(arm(box), 100);
  pm_sendMsg(control(box, kSlider), SLM_SETSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_RANGEVALUE << 16, 101);
  EXPECT_EQ(dbr_stcv_updateBuffer(slider), 0);
  EXPECT_EQ(text(data, "level"), "51");
  // Minimum equal to maximum: the arm stands at 0.
  dbr_ctldata *e = dbr_gcdata(box, 0);
  e->info.max = e->info.min = 7;
  EXPECT_EQ(dbr_stcv_autoRefresh(slider, "7"), 0);
  EXPECT_EQ(arm(box), 0);
}

TEST_F(DbrStcv, SpinButtonsAndValueSets) {
  calls().data["DAYS"] = "Mon,,Wed";
  calls().data["COLOURS"] = "<1,1,red>,R<1,2,Red>,X";
  calls().data["RGB"] = "<1,1,255 128 0>,orange<1,2,0 0 0>,black";
  tlv_witem(data, TLV_TEXT, "count", 0, "4");
  tlv_witem(data, TLV_TEXT, "colour", 0, "R");
  DbrBox *box = make(box_of_kinds(120));
  ASSERT_NE(box, nullptr);
  start(box);
  // A list spin button without a value item writes its shown value.
  EXPECT_EQ(text(data, "day"), "Mon");
  dbr_item *day = item(box, kSpin), *count = item(box, kRange);
  EXPECT_EQ(dbr_stcv_autoRefresh(day, "Wed"), 0);
  EXPECT_EQ(dbr_stcv_updateBuffer(day), 0);
  EXPECT_EQ(text(data, "day"), "Wed");
  // Range 1 to 10 set to 11: nothing changes.
  EXPECT_EQ(dbr_stcv_autoRefresh(count, "11"), 0);
  EXPECT_EQ(text(data, "count"), "4");
  EXPECT_EQ(dbr_stcv_updateBuffer(count), 0);
  EXPECT_EQ(text(data, "count"), "4");
  // An empty list text: one blank entry.
  calls().data["DAYS"] = "";
  EXPECT_EQ(dbr_stcv_autoRefresh(day, "Mon"), 3);
  // Colour indexes: red gives 2, Red nothing; RGB 255 128 0.
  PM_HWND colours = control(box, kColours), rgb = control(box, kRgb);
  EXPECT_EQ(pm_sendMsg(colours, VM_QUERYITEM, 1 | 1 << 16, 0), 2u);
  EXPECT_NE(pm_sendMsg(colours, VM_QUERYITEM, 1 | 2 << 16, 0), 2u);
  EXPECT_EQ(pm_sendMsg(rgb, VM_QUERYITEM, 1 | 1 << 16, 0), static_cast<PM_MR>(255 * 65536 + 128 * 256));
  EXPECT_EQ(pm_sendMsg(colours, VM_QUERYSELECTEDITEM, 0, 0), static_cast<PM_MR>(1 | 1 << 16));
  EXPECT_EQ(text(data, "rgb"), "");  // nothing selected
  pm_sendMsg(rgb, VM_SELECTITEM, 1 | 2 << 16, 0);
  EXPECT_EQ(dbr_stcv_updateBuffer(item(box, kRgb)), 0);
  EXPECT_EQ(text(data, "rgb"), "black");
}

TEST_F(DbrStcv, SpinRangeUpsideDownFailsTheBox) {
  fx_box b(fx_frame("Bad"));
  b.controls.push_back(fx_control(DBR_SPIN, {WCN_SPINBUTTON, "", SPBS_MASTER | WS_VISIBLE, 8, 40, 60, 12, 0},
                                  {fx_text(107, "n"), fx_text(DBR_I_SPINSET, "range"), fx_number(DBR_I_MIN, 10),
                                   fx_number(DBR_I_MAX, 1)}));
  int rc = 0;
  EXPECT_EQ(make(b, &rc), nullptr);
  EXPECT_EQ(rc, 90);
}

}  // namespace

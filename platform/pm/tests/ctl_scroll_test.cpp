// Scroll bar and slider: ranges and positions, what the mouse and the keys
// tell the owner, thumb dragging, ticks, scale texts and detents.
#include "ctl_fixture.h"

namespace {

class CtlScroll : public CtlTest {
 protected:
  // (position, SB_*) of the WM_VSCROLL / WM_HSCROLL messages the owner got.
  std::vector<std::pair<int, int>> scrolls(uint32_t msg) {
    std::vector<std::pair<int, int>> out;
    for (auto &s : pm_seen_of(msg))
      if (s.hwnd == owner) out.emplace_back(static_cast<int16_t>(s.mp2 & 0xFFFF), int(s.mp2 >> 16));
    return out;
  }
  int32_t slider_pos(PM_HWND s) {
    return static_cast<int32_t>(
        pm_sendMsg(s, SLM_QUERYSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_RANGEVALUE << 16, 0) & 0xFFFF);
  }
};

TEST_F(CtlScroll, RangeAndPositionAreClamped) {
  PM_HWND sb = make(WC_SCROLLBAR, "", SBS_VERT, 10, 10, 16, 200, 40);
  ASSERT_NE(sb, 0u);
  pm_sendMsg(sb, SBM_SETSCROLLBAR, 50, 10 | 90 << 16);
  EXPECT_EQ(pm_sendMsg(sb, SBM_QUERYPOS, 0, 0), 50u);
  EXPECT_EQ(pm_sendMsg(sb, SBM_QUERYRANGE, 0, 0), 10u | 90u << 16);
  pm_sendMsg(sb, SBM_SETPOS, 200, 0);
  EXPECT_EQ(pm_sendMsg(sb, SBM_QUERYPOS, 0, 0), 90u);
  pm_sendMsg(sb, SBM_SETPOS, static_cast<PM_MP>(static_cast<uint16_t>(-5)), 0);
  EXPECT_EQ(pm_sendMsg(sb, SBM_QUERYPOS, 0, 0), 10u);
  EXPECT_EQ(pm_sendMsg(sb, WM_QUERYDLGCODE, 0, 0), DLGC_SCROLLBAR);
}

TEST_F(CtlScroll, VerticalBarClicksAndKeys) {
  PM_HWND sb = make(WC_SCROLLBAR, "", SBS_VERT, 10, 10, 16, 200, 40);
  pm_sendMsg(sb, SBM_SETSCROLLBAR, 50, 0 | 100 << 16);
  pm_sendMsg(sb, SBM_SETTHUMBSIZE, 10 | 100 << 16, 0);
  forget();
  click(sb, 8, 195);  // the up arrow at the top
  click(sb, 8, 4);    // the down arrow at the bottom
  click(sb, 8, 170);  // shaft above the thumb
  click(sb, 8, 30);   // shaft below the thumb
  using P = std::pair<int, int>;
  EXPECT_EQ(scrolls(WM_VSCROLL),
            (std::vector<P>{{50, SB_LINEUP}, {0, SB_ENDSCROLL}, {50, SB_LINEDOWN}, {0, SB_ENDSCROLL},
                            {50, SB_PAGEUP}, {0, SB_ENDSCROLL}, {50, SB_PAGEDOWN}, {0, SB_ENDSCROLL}}));
  EXPECT_EQ(pm_sendMsg(sb, SBM_QUERYPOS, 0, 0), 50u);  // the owner moves it
  EXPECT_TRUE(scrolls(WM_HSCROLL).empty());
  forget();
  pm_setFocus(sb);
  vkey(VK_DOWN);
  vkey(VK_PAGEUP);
  vkey(VK_END);
  vkey(VK_LEFT);  // not a vertical key: goes up to the owner as WM_CHAR
  EXPECT_EQ(scrolls(WM_VSCROLL),
            (std::vector<P>{{50, SB_LINEDOWN}, {50, SB_PAGEUP}, {100, SB_SLIDERPOSITION}}));
}

TEST_F(CtlScroll, DraggingTheThumbTracksThenPositions) {
  PM_HWND sb = make(WC_SCROLLBAR, "", SBS_HORZ, 10, 10, 216, 16, 41);
  pm_sendMsg(sb, SBM_SETSCROLLBAR, 0, 0 | 100 << 16);
  pm_sendMsg(sb, SBM_SETTHUMBSIZE, 18 | 100 << 16, 0);  // thumb 32 of a 184 shaft
  forget();
  PM_POINT p{16 + 5, 8}, q{16 + 5 + 76, 8};  // grab the thumb, move it half its travel
  pm_mapWindowPoints(sb, PM_HWND_DESKTOP, &p, 1);
  pm_mapWindowPoints(sb, PM_HWND_DESKTOP, &q, 1);
  pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
  drain();
  pm_headlessMouse(WM_MOUSEMOVE, q.x, q.y, 0);
  drain();
  pm_headlessMouse(WM_BUTTON1UP, q.x, q.y, 0);
  drain();
  auto got = scrolls(WM_HSCROLL);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].second, SB_SLIDERTRACK);
  EXPECT_EQ(got[0].first, 50);
  EXPECT_EQ(got[1], std::make_pair(50, int(SB_SLIDERPOSITION)));
  EXPECT_EQ(got[2].second, SB_ENDSCROLL);
  EXPECT_EQ(pm_sendMsg(sb, SBM_QUERYPOS, 0, 0), 0u);  // without SBS_AUTOTRACK the owner decides
}

TEST_F(CtlScroll, SliderTicksKeysAndMouse) {
  PM_SLDCDATA cd{sizeof(PM_SLDCDATA), 11, 0, 0, 0};
  PM_HWND s = make(WC_SLIDER, "", SLS_HORIZONTAL | SLS_SNAPTOINCREMENT, 10, 100, 212, 60, 50, &cd);
  ASSERT_NE(s, 0u);
  PM_MR info = pm_sendMsg(s, SLM_QUERYSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_RANGEVALUE << 16, 0);
  int32_t len = static_cast<int32_t>(info >> 16);
  EXPECT_EQ(len, 212 - 12);
  EXPECT_EQ(slider_pos(s), 0);
  // The ticks spread over the track: tick i at i * (len - 1) / 10, rounded.
  pm_sendMsg(s, SLM_SETSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_INCREMENTVALUE << 16, 5);
  EXPECT_EQ(slider_pos(s), (5 * (len - 1) + 5) / 10);
  EXPECT_EQ(pm_sendMsg(s, SLM_QUERYSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_INCREMENTVALUE << 16, 0),
            5u);
  EXPECT_EQ(heard(50, SLN_CHANGE), 0u);  // set by the program: no notification
  pm_setFocus(s);
  vkey(VK_RIGHT);
  vkey(VK_RIGHT);
  vkey(VK_LEFT);
  EXPECT_EQ(pm_sendMsg(s, SLM_QUERYSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_INCREMENTVALUE << 16, 0),
            6u);
  EXPECT_EQ(heard(50, SLN_CHANGE), 3u);
  vkey(VK_END);
  EXPECT_EQ(slider_pos(s), len - 1);
  // A click snaps to the nearest tick and reports it.
  forget();
  PM_MR tick2 = pm_sendMsg(s, SLM_QUERYTICKPOS, 2, 0);
  click(s, static_cast<int32_t>(tick2 & 0xFFFF) + 3, 30);
  EXPECT_EQ(pm_sendMsg(s, SLM_QUERYSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_INCREMENTVALUE << 16, 0),
            2u);
  EXPECT_EQ(heard(50, SLN_CHANGE), 1u);
  EXPECT_GE(heard(50, SLN_SLIDERTRACK), 1u);
}

TEST_F(CtlScroll, SliderScaleTextsAndDetents) {
  PM_SLDCDATA cd{sizeof(PM_SLDCDATA), 3, 0, 0, 0};
  PM_HWND s = make(WC_SLIDER, "", 0, 10, 100, 200, 60, 51, &cd);
  EXPECT_EQ(pm_sendMsg(s, SLM_SETTICKSIZE, SMA_SETALLTICKS | 5 << 16, 0), 1u);
  EXPECT_EQ(pm_sendMsg(s, SLM_QUERYTICKSIZE, 2, 0), 5u);
  EXPECT_EQ(pm_sendMsg(s, SLM_SETSCALETEXT, 1, reinterpret_cast<PM_MP>("mid")), 1u);
  EXPECT_EQ(pm_sendMsg(s, SLM_SETSCALETEXT, 3, reinterpret_cast<PM_MP>("out")), 0u);
  char buf[8];
  EXPECT_EQ(pm_sendMsg(s, SLM_QUERYSCALETEXT, 1 | 8 << 16, reinterpret_cast<PM_MP>(buf)), 3u);
  EXPECT_STREQ(buf, "mid");
  PM_MR id = pm_sendMsg(s, SLM_ADDDETENT, 40, 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(pm_sendMsg(s, SLM_QUERYDETENTPOS, id, 0) & 0xFFFF, 40u);
  EXPECT_EQ(pm_sendMsg(s, SLM_REMOVEDETENT, id, 0), 1u);
  EXPECT_EQ(pm_sendMsg(s, SLM_REMOVEDETENT, id, 0), 0u);
  // Read-only sliders ignore the user.
  PM_HWND r = make(WC_SLIDER, "", SLS_READONLY, 10, 10, 200, 60, 52, &cd);
  pm_setFocus(r);
  vkey(VK_RIGHT);
  EXPECT_EQ(slider_pos(r), 0);
  EXPECT_EQ(heard(52, SLN_CHANGE), 0u);
}

}  // namespace

// The list box on its own: items (insert positions, sorting, texts,
// handles, search, delete), single and multiple selection with LN_SELECT,
// keys and clicks, owner-drawn items.
#include <string>

#include "pm_fixture.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {

constexpr uint32_t kId = 7;

PM_MP idx(int32_t i) { return static_cast<PM_MP>(static_cast<uint16_t>(i)); }

int g_measured = 0;
std::vector<int32_t> g_drawn;
PM_MR owner_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_MEASUREITEM) {
    ++g_measured;
    return 30;
  }
  if (msg == WM_DRAWITEM) {
    auto *oi = reinterpret_cast<PM_OWNERITEM *>(mp2);
    g_drawn.push_back(oi->idItem);
    pm_gpiFillRect(oi->hps, &oi->rclItem, CLR_RED);
    oi->fsStateOld = oi->fsState;  // drawn as it is, hilite included
    return 1;
  }
  return pm_rec_proc(h, msg, mp1, mp2);
}

class LstTest : public PmTest {
 protected:
  PM_HWND make(uint32_t style, const char *owner_class = "Rec") {
    win = pm_createWindow(PM_HWND_DESKTOP, owner_class, "", WS_VISIBLE, 0, 0, 300, 300, 0, PM_HWND_TOP, 1,
                          nullptr, nullptr);
    PM_HWND lb = pm_createWindow(win, WC_LISTBOX, "", WS_VISIBLE | style, 10, 10, 200, 130, win, PM_HWND_TOP,
                                 kId, nullptr, nullptr);
    pm_setFocus(lb);
    drain();
    return lb;
  }
  int32_t insert(PM_HWND lb, int32_t where, const char *t) {
    return static_cast<int16_t>(pm_sendMsg(lb, LM_INSERTITEM, idx(where), reinterpret_cast<PM_MP>(t)));
  }
  std::string text(PM_HWND lb, int32_t i) {
    char buf[64];
    pm_sendMsg(lb, LM_QUERYITEMTEXT, static_cast<uint16_t>(i) | sizeof buf << 16, reinterpret_cast<PM_MP>(buf));
    return buf;
  }
  std::vector<int32_t> selection(PM_HWND lb) {
    std::vector<int32_t> out;
    for (int32_t i = LIT_FIRST;;) {
      i = static_cast<int16_t>(pm_sendMsg(lb, LM_QUERYSELECTION, idx(i), 0));
      if (i == LIT_NONE) return out;
      out.push_back(i);
    }
  }
  int notifications(uint32_t code) {
    int n = 0;
    for (auto &s : pm_seen_of(WM_CONTROL)) n += (s.mp1 & 0xFFFF) == kId && (s.mp1 >> 16) == code;
    return n;
  }
  void vkey(uint16_t vk) {
    pm_headlessKey(KC_VIRTUALKEY, 0, 0, vk);
    drain();
  }
  PM_HWND win = 0;
};

TEST_F(LstTest, InsertSortSearchDelete) {
  PM_HWND lb = make(0);
  EXPECT_EQ(insert(lb, LIT_END, "pear"), 0);
  EXPECT_EQ(insert(lb, LIT_SORTASCENDING, "apple"), 0);
  EXPECT_EQ(insert(lb, LIT_SORTASCENDING, "quince"), 2);
  EXPECT_EQ(insert(lb, 1, "fig"), 1);
  EXPECT_EQ(insert(lb, 99, "zz"), 4);  // past the end: appended
  EXPECT_EQ(insert(lb, -7, "bad"), LIT_ERROR);
  EXPECT_EQ(pm_sendMsg(lb, LM_QUERYITEMCOUNT, 0, 0), 5u);
  EXPECT_EQ(text(lb, 0), "apple");
  EXPECT_EQ(text(lb, 1), "fig");
  EXPECT_EQ(text(lb, 3), "quince");
  EXPECT_EQ(static_cast<int16_t>(pm_sendMsg(lb, LM_QUERYITEMTEXTLENGTH, 3, 0)), 6);
  EXPECT_EQ(static_cast<int16_t>(pm_sendMsg(lb, LM_QUERYITEMTEXTLENGTH, 9, 0)), LIT_ERROR);
  // A short buffer gets a cut, terminated copy.
  char small[4];
  EXPECT_EQ(pm_sendMsg(lb, LM_QUERYITEMTEXT, 3 | sizeof small << 16, reinterpret_cast<PM_MP>(small)), 3u);
  EXPECT_STREQ(small, "qui");
  EXPECT_TRUE(pm_sendMsg(lb, LM_SETITEMHANDLE, 2, 0xABCD));
  EXPECT_EQ(pm_sendMsg(lb, LM_QUERYITEMHANDLE, 2, 0), 0xABCDu);
  struct {
    uint32_t how;
    int32_t from;
    const char *what;
    int32_t want;
  } cases[] = {
      {0, LIT_FIRST, "FIG", 1},          {LSS_CASESENSITIVE, LIT_FIRST, "FIG", LIT_NONE},
      {LSS_PREFIX, LIT_FIRST, "qu", 3},  {LSS_SUBSTRING, LIT_FIRST, "ea", 2},
      {LSS_PREFIX, 3, "", 4},            {LSS_SUBSTRING, 3, "p", 0},  // wraps round
  };
  for (auto &c : cases)
    EXPECT_EQ(static_cast<int16_t>(pm_sendMsg(lb, LM_SEARCHSTRING, c.how | static_cast<uint32_t>(static_cast<uint16_t>(c.from)) << 16,
                                              reinterpret_cast<PM_MP>(c.what))),
              c.want)
        << c.what;
  EXPECT_EQ(pm_sendMsg(lb, LM_DELETEITEM, 1, 0), 4u);
  EXPECT_EQ(text(lb, 1), "pear");
  EXPECT_EQ(static_cast<int16_t>(pm_sendMsg(lb, LM_DELETEITEM, 9, 0)), LIT_ERROR);
  pm_sendMsg(lb, LM_DELETEALL, 0, 0);
  EXPECT_EQ(pm_sendMsg(lb, LM_QUERYITEMCOUNT, 0, 0), 0u);
}

TEST_F(LstTest, SingleSelectionKeysAndClicks) {
  PM_HWND lb = make(0);
  for (const char *t : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"})
    insert(lb, LIT_END, t);
  EXPECT_TRUE(pm_sendMsg(lb, LM_SELECTITEM, 2, 1));
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{2}));
  EXPECT_EQ(notifications(LN_SELECT), 1);
  EXPECT_TRUE(pm_sendMsg(lb, LM_SELECTITEM, 5, 1));  // replaces the old one
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{5}));
  EXPECT_FALSE(pm_sendMsg(lb, LM_SELECTITEM, 50, 1));
  vkey(VK_DOWN);
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{6}));
  vkey(VK_HOME);
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{0}));
  vkey(VK_END);
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{9}));
  // The end item became visible: the list scrolled.
  EXPECT_GT(static_cast<int16_t>(pm_sendMsg(lb, LM_QUERYTOPINDEX, 0, 0)), 0);
  pm_headlessChars("t");  // next item starting with 't' after "ten" wraps to "two"
  drain();
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{1}));
  vkey(VK_ENTER);
  EXPECT_EQ(notifications(LN_ENTER), 1);
  // A click on the top item selects it.
  pm_sendMsg(lb, LM_SETTOPINDEX, 0, 0);
  PM_POINT p{20, 135};
  pm_mapWindowPoints(win, PM_HWND_DESKTOP, &p, 1);
  pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
  drain();
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{0}));
  EXPECT_TRUE(pm_sendMsg(lb, LM_SELECTITEM, idx(LIT_NONE), 0));
  EXPECT_TRUE(selection(lb).empty());
}

TEST_F(LstTest, MultipleSelectionTogglesWithSpace) {
  PM_HWND lb = make(LS_MULTIPLESEL);
  for (const char *t : {"a", "b", "c", "d"}) insert(lb, LIT_END, t);
  pm_sendMsg(lb, LM_SELECTITEM, 0, 1);
  pm_sendMsg(lb, LM_SELECTITEM, 2, 1);
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{0, 2}));
  vkey(VK_DOWN);  // the cursor (on 2 after selecting it) moves, the selection stays
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{0, 2}));
  vkey(VK_SPACE);  // toggles the cursor item on
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{0, 2, 3}));
  vkey(VK_UP);
  vkey(VK_SPACE);  // and off
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(notifications(LN_SELECT), 4);
  pm_sendMsg(lb, LM_SELECTITEM, 0, 0);
  EXPECT_EQ(selection(lb), (std::vector<int32_t>{3}));
}

TEST_F(LstTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  ASSERT_TRUE(pm_registerClass(hab, "LbOwner", owner_proc, 0, 16));
  g_measured = 0;
  g_drawn.clear();
  PM_HWND lb = make(LS_OWNERDRAW, "LbOwner");
  for (const char *t : {"x", "y", "z", "w", "v"}) insert(lb, LIT_END, t);
  pm_updateWindow(win);
  EXPECT_EQ(g_measured, 1);  // one height for all items
  // 130 pixels less the border hold four items of 30 and part of a fifth.
  EXPECT_EQ(g_drawn, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // The owner's drawing shows: red in the first item's area.
  uint32_t px = pm_headlessPixel(lb, 50, 130 - 2 - 15);
  EXPECT_EQ(px & 0xFFFFFF, pm_headlessPixel(lb, 60, 130 - 2 - 45) & 0xFFFFFF);
  EXPECT_EQ((px >> 16) & 0xFF, 0xFFu);
  EXPECT_EQ(px & 0xFF00, 0u);
}

}  // namespace

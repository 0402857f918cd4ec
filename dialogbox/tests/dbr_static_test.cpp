// Static texts and the data buffer: initial values, writes of the
// application shown at once, the box's own writes not heard back, refresh;
// and item objects: which controls get one, and where making them stops.
#include "dbox_samples.h"

namespace {

using namespace dbxtest;

// Counts the text changes a window sees (a subclass behind the item's).
int g_texts = 0;
PM_WNDPROC g_item_proc = nullptr;
PM_MR counting_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_SETWINDOWPARAMS) ++g_texts;
  return g_item_proc(h, msg, mp1, mp2);
}

class DbrStatic : public DbxTest {
 protected:
  static fx_box labels() {
    fx_box b(fx_frame("Labels"));
    b.controls.push_back(fx_static("account", "0000", 8, 60));
    b.controls.push_back(fx_static("empty", "", 8, 45));
    b.controls.push_back(fx_static("#x", "hash", 8, 30));
    b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
    return b;
  }
  std::string window_text(DbrBox *box, int id) {
    char t[64] = {};
    pm_queryWindowText(control(box, id), t, sizeof t);
    return t;
  }
  static constexpr int kAccount = DBR_STATIC << 8 | 0, kEmpty = DBR_STATIC << 8 | 1, kHash = DBR_STATIC << 8 | 2;
};

TEST_F(DbrStatic, InitialValuesAndWritesOfTheApplication) {
  tlv_witem(data, TLV_TEXT, "account", 0, "1234");  // known before the box
  DbrBox *box = make(labels());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(window_text(box, kAccount), "1234");
  EXPECT_EQ(text(data, "account"), "1234");
  EXPECT_EQ(text(data, "empty"), "");  // an empty window text is stored as ""
  EXPECT_EQ(text(data, "#x"), "hash");
  run(box);
  PM_HWND account = control(box, kAccount);
  g_item_proc = pm_subclassWindow(account, counting_proc);
  g_texts = 0;
  // The box's own write does not come back to the control.
  ASSERT_NE(dbr_tlv_writeItem(box, data, TLV_TEXT, "account", 0, "own"), nullptr);
  EXPECT_EQ(g_texts, 0);
  EXPECT_EQ(window_text(box, kAccount), "1234");
  // The application's write shows at once.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "account", 0, "abc"), nullptr);
  EXPECT_EQ(g_texts, 1);
  EXPECT_EQ(window_text(box, kAccount), "abc");
  ASSERT_NE(tlv_witem(data, TLV_NUMBER, "account", 0, "+42"), nullptr);
  EXPECT_EQ(window_text(box, kAccount), "+42");
  // A name beginning with '#' reaches no control; bytes are no value.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "#x", 0, "new"), nullptr);
  EXPECT_EQ(window_text(box, kHash), "hash");
  ASSERT_NE(tlv_witem(data, TLV_BYTES, "account", 3, "xyz"), nullptr);
  EXPECT_EQ(window_text(box, kAccount), "+42");
  // The ANSI value shows in the PC code page.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "account", 0, "Mart\xEDn"), nullptr);
  EXPECT_EQ(window_text(box, kAccount), "Mart\xA1n");
  pm_subclassWindow(account, g_item_proc);
}

TEST_F(DbrStatic, RefreshReadsTheBuffer) {
  DbrBox *box = make(labels());
  ASSERT_NE(box, nullptr);
  dbr_item *account = dbr_item_of(control(box, kAccount));
  ASSERT_NE(account, nullptr);
  // Without an item of its name the template's text stays.
  tlv_ditem(data, TLV_BYTES, "account");
  pm_setWindowText(control(box, kAccount), "kept");
  EXPECT_EQ(dbr_stat_refresh(account), 0);
  EXPECT_EQ(window_text(box, kAccount), "kept");
  EXPECT_EQ(text(data, "account"), "<none>");
  // With one, its text shows and is written back as a text item.
  dbr_tlv_writeItem(box, data, TLV_NUMBER, "account", 0, "+7");
  EXPECT_EQ(dbr_stat_refresh(account), 0);
  EXPECT_EQ(window_text(box, kAccount), "+7");
  TLV_ITEMREF *r = tlv_sitem(data, TLV_BYTES, "account");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(tlv_typeGet(r->item), TLV_TEXT);
  // updateBuffer: the buffer's text first, then the window's text back.
  dbr_tlv_writeItem(box, data, TLV_TEXT, "account", 0, "Mart\xEDn");
  EXPECT_EQ(dbr_stat_updateBuffer(account), 0);
  EXPECT_EQ(window_text(box, kAccount), "Mart\xA1n");
  EXPECT_EQ(text(data, "account"), "Mart\xEDn");
  // The first run refreshes every static text from the buffer.
  dbr_tlv_writeItem(box, data, TLV_TEXT, "empty", 0, "filled");
  run(box);
  EXPECT_EQ(window_text(box, kEmpty), "filled");
}

TEST_F(DbrStatic, ItemObjectsStopAtAnUnknownControl) {
  fx_box b(fx_frame("Stops", 200, 120));
  b.controls.push_back(fx_static("s1", "first", 8, 90));
  b.controls.push_back(fx_push("p1", "OK", 0, 8, 8, {fx_text(DBR_I_SELECT, "k3/24")}));
  fx_control scroll(0, {WCN_SCROLLBAR, "", SBS_HORZ | WS_VISIBLE, 8, 60, 100, 8, 0x0002});
  scroll.node_written = false;
  b.controls.push_back(scroll);
  b.controls.push_back(fx_static("s2", "after", 8, 40));
  b.controls.push_back(fx_push("p2", "Two", 0, 70, 8));
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(dbr_item_of(control(box, DBR_STATIC << 8 | 0)), nullptr);
  EXPECT_NE(dbr_item_of(control(box, DBR_PUSH << 8 | 1)), nullptr);
  EXPECT_EQ(dbr_item_of(control(box, 0x0002)), nullptr);
  EXPECT_EQ(dbr_item_of(control(box, DBR_STATIC << 8 | 3)), nullptr);
  EXPECT_EQ(dbr_item_of(control(box, DBR_PUSH << 8 | 4)), nullptr);
  EXPECT_EQ(text(data, "s1"), "first");
  EXPECT_EQ(text(data, "s2"), "<none>");
  // The controls before it work.
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 8"}));
  vkey(VK_SPACE, KC_CHAR);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 1 action k3/24"}));
  // A button of a kind that is no button stops it too.
  fx_box check(fx_frame("Odd button"));
  check.controls.push_back(fx_static("before", "b", 8, 60));
  check.controls.push_back(fx_control(DBR_EDIT, {WCN_BUTTON, "c", BS_PUSHBUTTON | WS_VISIBLE, 8, 40, 60, 10, 0},
                                      {fx_text(107, "odd")}));
  check.controls.push_back(fx_static("behind", "a", 8, 20));
  DbrBox *cb = make(check);
  ASSERT_NE(cb, nullptr);
  EXPECT_NE(dbr_item_of(control(cb, DBR_STATIC << 8 | 0)), nullptr);
  EXPECT_EQ(dbr_item_of(control(cb, DBR_EDIT << 8 | 1)), nullptr);
  EXPECT_EQ(dbr_item_of(control(cb, DBR_STATIC << 8 | 2)), nullptr);
  // A control whose kind does not fit its class.
  fx_box odd(fx_frame("Odd"));
  odd.controls.push_back(fx_control(DBR_PUSH, {WCN_STATIC, "s", SS_TEXT | WS_VISIBLE, 8, 8, 60, 10, 0},
                                    {fx_text(107, "p")}));
  DbrBox *ob = make(odd);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(dbr_item_of(control(ob, DBR_PUSH << 8 | 0)), nullptr);
}

}  // namespace

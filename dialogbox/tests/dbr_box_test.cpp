// The box as the interpreter sees it: creation from the creation block,
// the run's result kinds, events, keys handed in, the system menu and its
// accelerators, help, the getters, and the end of boxes and client records.
#include <cstring>

#include "dbox_samples.h"

namespace {

using namespace dbxtest;

class DbrBoxTest : public DbxTest {
 protected:
  static fx_box simple(bool pre = false) {
    fx_box b(fx_frame("Payment"));
    if (pre) b.attrs.push_back(fx_proc(DBR_I_PRE, "a = 1"));
    b.attrs.push_back(fx_proc(DBR_I_POST, "a = 2"));
    b.attrs.push_back(fx_text(DBR_I_HELP, "box help"));
    b.controls.push_back(fx_static("label", "Amount", 10, 90));
    b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 10, 10, {fx_text(DBR_I_HELP, "ok help")}));
    b.controls.push_back(fx_push("cancel", "Cancel", 0, 70, 10));
    return b;
  }
  // Children of the runtime's window other than its frame controls.
  int boxes_on_screen() {
    int n = 0;
    for (PM_HWND w = pm_queryWindow(runtime, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT))
      n += pm_queryWindowId(w) < FID_SYSMENU;
    return n;
  }
};

TEST_F(DbrBoxTest, EveryCallbackIsRequired) {
  using adjust = void (*)(DbrInitBlock &);
  const adjust cases[] = {
      [](DbrInitBlock &b) { b.getData = nullptr; },        [](DbrInitBlock &b) { b.getIndirectData = nullptr; },
      [](DbrInitBlock &b) { b.dlgMessage = nullptr; },     [](DbrInitBlock &b) { b.keyConvert = nullptr; },
      [](DbrInitBlock &b) { b.shortcut = nullptr; },       [](DbrInitBlock &b) { b.getCurrentDbrId = nullptr; },
      [](DbrInitBlock &b) { b.toolTipRemove = nullptr; },  [](DbrInitBlock &b) { b.tabExit = nullptr; },
      [](DbrInitBlock &b) { b.tabCreateBox = nullptr; },   [](DbrInitBlock &b) { b.isSoftkey = nullptr; },
      [](DbrInitBlock &b) { b.isProtkey = nullptr; },      [](DbrInitBlock &b) { b.isToplevelEventDB = nullptr; },
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    DbrInitBlock out{};
    EXPECT_EQ(make(fx_pack(simple()), nullptr, &out, cases[i]), nullptr);
    EXPECT_EQ(out.rc, 90);
    EXPECT_EQ(out.box, 0u);
    EXPECT_EQ(boxes_on_screen(), 0);
    EXPECT_EQ(dbr_glst_nGlobElems(), 0);
  }
  // An object that is no packed box, and a template the window manager refuses.
  int rc = 0;
  EXPECT_EQ(make(std::vector<uint8_t>{0x64, 0x00, 0x05, 0x06, 'x', 0}, &rc), nullptr);
  EXPECT_EQ(rc, 90);
  fx_box bad = simple();
  bad.controls[0].item.name = "NoSuchClass";
  EXPECT_EQ(make(bad, &rc), nullptr);
  EXPECT_EQ(rc, 51);
  EXPECT_EQ(boxes_on_screen(), 0);
}

TEST_F(DbrBoxTest, PositionFromTheCreationBlock) {
  DbrInitBlock out{};
  DbrBox *box = make(fx_pack(simple()), nullptr, &out, [](DbrInitBlock &b) {
    b.x = -1;
    b.y = 10;
  });
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(out.rc, 0);
  EXPECT_EQ(out.box, dbr_ext_dboxGetHandle(box));
  PM_SWP swp{};
  pm_queryWindowPos(out.box, &swp);
  PM_RECT parent{};
  pm_queryWindowRect(runtime, &parent);
  // The top edge 10 dialog units below the parent's top; x stays the template's.
  EXPECT_EQ(swp.y + swp.cy, parent.yTop - osd_dbox_yAxisCDBUToPixel(10));
  EXPECT_EQ(swp.x, osd_dbox_xAxisCDBUToPixel(40));
  DbrBox *moved = make(fx_pack(simple()), nullptr, nullptr, [](DbrInitBlock &b) { b.x = 8; });
  pm_queryWindowPos(dbr_ext_dboxGetHandle(moved), &swp);
  EXPECT_EQ(swp.x, osd_dbox_xAxisCDBUToPixel(8));
  EXPECT_EQ(swp.y, osd_dbox_yAxisCDBUToPixel(40));
}

TEST_F(DbrBoxTest, FirstResults) {
  DbrBox *plain = make(simple());
  ASSERT_NE(plain, nullptr);
  // A key type from 23 to 31 goes back at once: the box is not run.
  DbrExecRequest r{};
  r.box = plain;
  r.keyType = 25;
  r.keyValue = 3;
  ASSERT_EQ(dbr_execute(&r), 0);
  EXPECT_EQ(r.kind, DBR_KEY);
  EXPECT_EQ(r.keyType, 25);
  EXPECT_FALSE(pm_isWindowVisible(dbr_ext_dboxGetHandle(plain)));
  // Without a pre procedure the first result is "shown".
  EXPECT_EQ(run(plain), (std::vector<std::string>{"kind 8"}));
  EXPECT_TRUE(pm_isWindowVisible(dbr_ext_dboxGetHandle(plain)));
  DbrBox *pre = make(simple(true));
  EXPECT_EQ(run(pre), (std::vector<std::string>{"kind 2 proc 100 ev 0", "kind 8"}));
  EXPECT_EQ(sdp_nid(dbr_enter(pre)), DBR_I_POST);
}

TEST_F(DbrBoxTest, KeysHandedInArePublishedAndOffered) {
  DbrBox *box = make(simple());
  run(box);
  DbrExecRequest r{};
  r.box = box;
  // A runtime key that the box maps goes to the current control as keys;
  // one without mapping goes back as kind 7. Both are published in "curr".
  r.keyType = 3;
  r.keyValue = 7;
  ASSERT_EQ(dbr_execute(&r), 0);
  EXPECT_EQ(r.kind, DBR_KEY);
  EXPECT_EQ(text(curr, "!keytype"), "+3");
  EXPECT_EQ(text(curr, "!keyval"), "+7");
  r.keyType = 3;
  r.keyValue = 24;  // Esc
  EXPECT_EQ(run(box, &r), (std::vector<std::string>{"kind 5"}));
  EXPECT_EQ(text(curr, "!keyval"), "+24");
  EXPECT_EQ(r.keyType, 0);
  EXPECT_EQ(r.dmiContext, nullptr);
}

TEST_F(DbrBoxTest, HelpTextsAndGetters) {
  DbrBox *box = make(simple());
  TLV_ADM *help = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  // Before a control is current: the box's help and three empty texts.
  ASSERT_EQ(dbr_help(box, help), 0);
  EXPECT_EQ(text(help, "dbox"), "box help");
  for (const char *n : {"ctrl", "ctype", "cname"}) EXPECT_EQ(text(help, n), "") << n;
  int code = 0;
  EXPECT_EQ(dbr_gname(box, &code), nullptr);
  EXPECT_EQ(code, 2);
  run(box);  // the first focus makes the default push button current
  ASSERT_EQ(dbr_help(box, help), 0);
  EXPECT_EQ(text(help, "ctrl"), "ok help");
  EXPECT_EQ(text(help, "ctype"), "pushbutton");
  EXPECT_EQ(text(help, "cname"), "ok");
  EXPECT_STREQ(dbr_gname(box, &code), "ok");
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(dbr_gbufdata(box, 0), "Amount");  // the static text's initial value
  EXPECT_EQ(dbr_gbufdata(box, 1), nullptr);
  EXPECT_EQ(dbr_gbufdata(box, 300), nullptr);
  tlv_close(help);
  EXPECT_EQ(dbr_gname(nullptr, &code), nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(dbr_ext_dboxGetType(nullptr), 3);
  EXPECT_EQ(dbr_ext_dboxGetHandle(nullptr), 0u);
  EXPECT_EQ(dbr_ext_dboxGetDmiDBoxData(nullptr), nullptr);
  EXPECT_EQ(dbr_ext_getDialNo(nullptr), 0);
  EXPECT_EQ(dbr_ext_dBoxDisable(nullptr), 0);
  EXPECT_EQ(dbr_event(nullptr, 1), 3);
  EXPECT_EQ(dbr_exit(nullptr), 0);
  EXPECT_EQ(dbr_validate(nullptr), nullptr);
  EXPECT_EQ(dbr_ext_dboxGetType(box), DBR_STEPBOX);
  EXPECT_EQ(dbr_ext_getDialNo(box), 1);
  EXPECT_EQ(dbr_ext_getMainDialNo(box), 1);
}

TEST_F(DbrBoxTest, SystemMenuAndItsAccelerators) {
  DbrBox *box = make(simple());
  run(box);
  PM_HWND sys = osd_menu_getSystemHandle(dbr_ext_dboxGetHandle(box));
  ASSERT_NE(sys, 0u);
  char t[64] = {};
  pm_sendMsg(sys, MM_QUERYITEMTEXT, SC_CLOSE | sizeof t << 16, reinterpret_cast<PM_MP>(t));
  EXPECT_STREQ(t, "~Close\tCtrl+F4");
  pm_sendMsg(sys, MM_QUERYITEMTEXT, 1 | sizeof t << 16, reinterpret_cast<PM_MP>(t));
  EXPECT_STREQ(t, "N~ext\tCtrl+F6");
  struct accel_case {
    uint16_t flags, vk;
    const char *result;
  };
  const accel_case cases[] = {{KC_CTRL, VK_F6, "kind 9"}, {KC_CTRL | KC_SHIFT, VK_F6, "kind 10"}, {KC_CTRL, VK_F4, "kind 5"}};
  for (const accel_case &c : cases) {
    SCOPED_TRACE(c.result);
    vkey(c.vk, c.flags);
    EXPECT_EQ(run(box), (std::vector<std::string>{c.result}));
  }
}

TEST_F(DbrBoxTest, AltF4IsTheExitEventAndTheBoxStays) {
  DbrBox *box = make(simple());
  run(box);
  PM_HWND w = dbr_ext_dboxGetHandle(box);
  // The key on a control.
  vkey(VK_F4, KC_ALT);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 3 event 1"}));
  // The close command while Alt is down (as the key state says).
  pm_headlessKey(KC_VIRTUALKEY | KC_ALT, 0, 0, VK_ALT);
  drain();
  ASSERT_LT(static_cast<int16_t>(pm_getKeyState(VK_ALT)), 0);
  pm_postMsg(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 3 event 1"}));
  EXPECT_TRUE(pm_isWindow(0, w));
  // Without Alt the close command closes: Cancel.
  pm_headlessKey(KC_VIRTUALKEY | KC_KEYUP, 0, 0, VK_ALT);
  pm_postMsg(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 5"}));
  EXPECT_TRUE(pm_isWindow(0, w));
}

TEST_F(DbrBoxTest, EventsAndTheEnd) {
  DbrBox *box = make(simple());
  run(box);
  ASSERT_EQ(dbr_event(box, -3), 0);
  ASSERT_EQ(dbr_event(box, 17), 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 3 event -3", "kind 3 event 17"}));
  // A second box of the same client and parent: one client record.
  DbrBox *second = make(simple());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dbr_glst_nGlobElems(), 1);
  EXPECT_EQ(dbr_glst_exist(comGetDllHandle())->boxes, 2);
  EXPECT_EQ(dbr_db_nDBoxes(runtime), 2);
  EXPECT_EQ(dbr_proc().boxes.front(), second);  // the newer one first
  PM_HWND w = dbr_ext_dboxGetHandle(box);
  end(box);
  EXPECT_FALSE(pm_isWindow(0, w));
  EXPECT_EQ(calls().dlgMessage, 0);
  EXPECT_EQ(dbr_glst_exist(comGetDllHandle())->boxes, 1);
  // The last box of the client takes its record and the list.
  end(second);
  EXPECT_EQ(calls().dlgMessage, 1);
  EXPECT_EQ(dbr_glst_nGlobElems(), 0);
  EXPECT_EQ(dbr_glst_exist(comGetDllHandle()), nullptr);
  EXPECT_EQ(dbr_proc().boxes.size(), 0u);
}

TEST_F(DbrBoxTest, EnterWithoutDefaultPushButtonEndsTheBox) {
  int rc = 0;
  DbrBox *box = make(notice_box(), &rc);
  ASSERT_NE(box, nullptr) << rc;
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 8"}));
  vkey(VK_NEWLINE, KC_CHAR);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 4"}));
  EXPECT_EQ(dbr_validate(box), nullptr);  // a static text has no lost-focus procedure
  EXPECT_EQ(dbr_enter(box), nullptr);
  EXPECT_EQ(dbr_continue(box), 0);
  // The converted template's controls carry their items.
  EXPECT_STREQ(dbr_gname(box, &rc), "line1");
  EXPECT_EQ(text(data, "line2"), "Press Enter to close.");
}

}  // namespace

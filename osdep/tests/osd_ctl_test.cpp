// Controls, dialogs, menus and edit operations of the operating-system
// layer (headless): the type numbers the dialog-box code switches on, dialog
// units, '&' becoming '~' in the caller's menu text, and the messages sent to
// the controls. The controls here are stand-ins of the window manager's
// classes that answer the messages the layer sends and record them, so the
// tests pin down what the layer asks of any control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../osd_ctl_units.h"
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "pm_fixture.h"
#include "veq/pm_ctl.h"

namespace {

struct Sent {
  uint32_t msg;
  PM_MP mp1, mp2;
  std::string text;  // a text given in mp2 (menus, list boxes)
};
std::vector<Sent> g_sent;
std::map<PM_HWND, int> g_check;  // check states of the stand-in buttons

PM_MR standInProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg < WM_SETWINDOWPARAMS || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_PAINT)
    return pm_defWindowProc(h, msg, mp1, mp2);
  Sent s{msg, mp1, mp2, ""};
  if ((msg == MM_INSERTITEM || msg == MM_SETITEMTEXT || msg == LM_INSERTITEM) && mp2)
    s.text = reinterpret_cast<const char *>(mp2);
  g_sent.push_back(s);
  switch (msg) {
    case BM_QUERYCHECK: return static_cast<PM_MR>(g_check[h]);
    case BM_SETCHECK: {
      int old = g_check[h];
      g_check[h] = static_cast<int>(mp1);
      return static_cast<PM_MR>(old);
    }
    case MM_INSERTITEM: return 4;  // position
    case MM_ITEMPOSITIONFROMID:
      // Item 30 is at position 2; there is no other.
      return (mp1 & 0xFFFF) == 30 ? 2 : static_cast<PM_MR>(static_cast<intptr_t>(MIT_NONE));
    case MM_SETITEMTEXT: return 1;
    case LM_INSERTITEM: return 5;
    case LM_SETITEMHANDLE: return 1;
    case EM_QUERYSEL: return 3 | 7 << 16;
    case MLM_QUERYSEL: return mp1 == MLFQS_MINSEL ? 14 : 16;
    case MLM_CHARFROMLINE: return 10;  // the cursor's line starts at offset 10
    default: return 0;
  }
}

class OsdCtl : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
    // Stand-ins for the entry field, the multi-line edit and a generic one.
    for (const char *cls : {WC_ENTRYFIELD, WC_MLE, "OsdStandIn"})
      ASSERT_EQ(pm_registerClass(hab, cls, standInProc, 0, 0), 1);
    g_sent.clear();
    g_check.clear();
  }
  PM_HWND make(const char *cls, uint32_t style = 0) {
    return pm_createWindow(PM_HWND_OBJECT, cls, "", style, 0, 0, 10, 10, 0, PM_HWND_TOP, 7,
                           nullptr, nullptr);
  }
};

TEST(OsdCtlUnits, DialogUnitsRoundTowardZero) {
  // An average character width of 7: 10 units are 17 pixels, -10 are -17.
  EXPECT_EQ(osd_units::to_pixels(10, 7, 4), 17);
  EXPECT_EQ(osd_units::to_pixels(-10, 7, 4), -17);
  EXPECT_EQ(osd_units::to_pixels(-32768, 7, 4), -57344);  // no 16-bit overflow
  EXPECT_EQ(osd_units::from_pixels(17, 7, 4), 9);
  EXPECT_EQ(osd_units::from_pixels(-17, 7, 4), -9);
  EXPECT_EQ(osd_units::from_pixels(5, 0, 4), 0);  // no font: no division by zero
}

TEST_F(OsdCtl, DialogUnitsUseTheControlsFont) {
  PM_SIZE box{};
  ASSERT_EQ(pm_ctlQueryCharBox(&box), 1);
  ASSERT_GT(box.cx, 0);
  EXPECT_EQ(osd_dbox_xAxisCDBUToPixel(10), 10 * box.cx / 4);
  EXPECT_EQ(osd_dbox_xAxisCDBUToPixel(-10), -(10 * box.cx / 4));
  EXPECT_EQ(osd_dbox_yAxisCDBUToPixel(16), 2 * box.cy);
  EXPECT_EQ(osd_dbox_xAxisPixelToCDBU(box.cx), 4);
  EXPECT_EQ(osd_dbox_yAxisPixelToCDBU(box.cy), 8);
}

TEST_F(OsdCtl, TypeNumbersFromStyles) {
  struct Case {
    int (*fn)(uint32_t);
    uint32_t style;
    int type;
  } cases[] = {
      {osd_ctrl_comboBoxType, 1, 0},         {osd_ctrl_comboBoxType, 2, 1},
      {osd_ctrl_comboBoxType, 4, 2},         {osd_ctrl_comboBoxType, 0x83, 3},
      {osd_ctrl_comboBoxType, 0x0801, 0},    {osd_ctrl_valueSetType, 1, 0},
      {osd_ctrl_valueSetType, 2, 1},         {osd_ctrl_valueSetType, 4, 2},
      {osd_ctrl_valueSetType, 8, 3},         {osd_ctrl_valueSetType, 16, 4},
      {osd_ctrl_valueSetType, 3, 5},         {osd_ctrl_valueSetType, 0x20 | 4, 2},
      {osd_ctrl_staticTypeFromStyle, 1, 0},  {osd_ctrl_staticTypeFromStyle, 5, 1},
      {osd_ctrl_staticTypeFromStyle, 7, 1},  {osd_ctrl_staticTypeFromStyle, 8, 2},
      {osd_ctrl_staticTypeFromStyle, 10, 2}, {osd_ctrl_staticTypeFromStyle, 3, 3},
      {osd_ctrl_staticTypeFromStyle, 2, 4},  {osd_ctrl_staticTypeFromStyle, 4, 4},
      {osd_ctrl_staticTypeFromStyle, 11, 4}, {osd_ctrl_staticTypeFromStyle, 0x41, 0},
  };
  for (auto &c : cases) EXPECT_EQ(c.fn(c.style), c.type) << "style " << c.style;
}

TEST_F(OsdCtl, TypeNumbersFromWindows) {
  PM_HWND entry = make(WC_ENTRYFIELD), mle = make(WC_MLE), other = make("OsdStandIn");
  ASSERT_TRUE(entry && mle && other);
  EXPECT_EQ(osd_ctrl_editType(entry), 0);
  EXPECT_EQ(osd_ctrl_editType(mle), 1);
  EXPECT_EQ(osd_ctrl_editType(other), 2);
  EXPECT_EQ(osd_ctrl_editType(0), 2);
  EXPECT_EQ(osd_ctrl_editIsWantReturn(mle), 1);
  EXPECT_EQ(osd_ctrl_editIsWantReturn(entry), 0);

  EXPECT_EQ(osd_ctrl_pushButtonType(make("OsdStandIn", BS_PUSHBUTTON | BS_DEFAULT)), 1);
  EXPECT_EQ(osd_ctrl_pushButtonType(make("OsdStandIn", BS_PUSHBUTTON)), 0);
  EXPECT_EQ(osd_ctrl_pushButtonType(make("OsdStandIn", BS_AUTOCHECKBOX)), 3);
  EXPECT_EQ(osd_ctrl_pushButtonType(make("OsdStandIn", BS_USERBUTTON)), 2);
  EXPECT_EQ(osd_ctrl_pushButtonType(0), 3);
  EXPECT_EQ(osd_ctrl_staticType(make("OsdStandIn", SS_ICON)), 3);
  EXPECT_EQ(osd_ctrl_listboxIsMultiColumn(other), 0);
}

TEST_F(OsdCtl, MenuTextsGetTheirMnemonicMarkInPlace) {
  PM_HWND menu = make("OsdStandIn");
  char file[] = "&File";
  EXPECT_EQ(osd_menu_appendItem(menu, 10, file), 1);
  EXPECT_STREQ(file, "~File");  // the caller's string changed too
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].msg, MM_INSERTITEM);
  EXPECT_EQ(g_sent[0].text, "~File");

  // Insertion before item 30 (at position 2); an unknown item gives 0.
  g_sent.clear();
  char save[] = "Save &as && more";
  EXPECT_EQ(osd_menu_insertItem(menu, 11, save, 30), 1);
  EXPECT_STREQ(save, "Save ~as ~~ more");
  ASSERT_EQ(g_sent.back().msg, MM_INSERTITEM);
  char other[] = "&X";
  EXPECT_EQ(osd_menu_insertItem(menu, 12, other, 99), 0);
  EXPECT_EQ(osd_menu_insertSeparator(menu, 99), 0);
  EXPECT_EQ(osd_menu_insertSeparator(menu, 30), 1);
  EXPECT_EQ(osd_menu_appendSeparator(menu), 1);
  char renamed[] = "&Edit";
  EXPECT_EQ(osd_menu_modifyItemText(menu, 10, renamed), 1u);
  EXPECT_STREQ(renamed, "~Edit");
  EXPECT_EQ(g_sent.back().msg, MM_SETITEMTEXT);
  EXPECT_EQ(g_sent.back().text, "~Edit");
}

// The system menu of a frame of the window manager: its pull-down, whose
// id (SC_SYSMENU) is above 0x7FFF.
TEST_F(OsdCtl, SystemMenuOfAFrame) {
  uint32_t with = FCF_TITLEBAR | FCF_SYSMENU, without = FCF_TITLEBAR;
  PM_HWND frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &with, nullptr, "F", 0, 1, nullptr);
  PM_HWND plain = pm_createStdWindow(PM_HWND_DESKTOP, 0, &without, nullptr, "G", 0, 2, nullptr);
  PM_HWND sys = osd_menu_getSystemHandle(frame);
  ASSERT_NE(sys, 0u);
  EXPECT_GE(static_cast<int16_t>(pm_sendMsg(sys, MM_ITEMPOSITIONFROMID, SC_CLOSE, 0) & 0xFFFF), 0);
  char close[] = "&Close\tCtrl+F4";
  EXPECT_EQ(osd_menu_modifyItemText(sys, SC_CLOSE, close), 1u);
  EXPECT_EQ(osd_menu_getSystemHandle(plain), 0u);
}

TEST_F(OsdCtl, CheckBoxesSelectionsAndTexts) {
  PM_HWND box = make("OsdStandIn", BS_AUTO3STATE);
  g_check[box] = 2;
  osd_ctrl_checkboxChangeState(box);  // indeterminate becomes unchecked
  EXPECT_EQ(osd_ctrl_checkboxGetState(box), 0);
  osd_ctrl_checkboxChangeState(box);
  EXPECT_EQ(osd_ctrl_checkboxGetState(box), 1);
  osd_ctrl_checkboxChangeState(box);
  EXPECT_EQ(osd_ctrl_checkboxGetState(box), 0);

  // -1, -1 selects at the end of the text: 0xFFFF in both halves.
  PM_HWND combo = make("OsdStandIn");
  g_sent.clear();
  osd_ctrl_comboSetSelTextPos(combo, -1, -1);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].msg, EM_SETSEL);
  EXPECT_EQ(g_sent[0].mp1, 0xFFFFFFFFu);
  int32_t start = -5, end = -5;
  EXPECT_EQ(osd_ctrl_comboGetSelTextPos(combo, &start, &end), 1);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 7);
  // Only edit controls take a selection through the edit call.
  g_sent.clear();
  EXPECT_EQ(osd_ctrl_editSetSelTextPos(combo, 1, 2), 0u);
  EXPECT_TRUE(g_sent.empty());

  // Texts from the dialog boxes arrive in the ANSI set: e acute 0xE9 is
  // 0x82 in the PC code page; long texts are converted too.
  PM_HWND entry = make(WC_ENTRYFIELD);
  ASSERT_EQ(osd_ctrl_setText(entry, "caf\xE9"), 1);
  char buf[300];
  pm_queryWindowText(entry, buf, sizeof buf);
  EXPECT_STREQ(buf, "caf\x82");
  std::string longer(150, 'a');
  longer += "\xE9";
  ASSERT_EQ(osd_ctrl_setText(entry, longer.c_str()), 1);
  pm_queryWindowText(entry, buf, sizeof buf);
  EXPECT_EQ(std::string(buf), std::string(150, 'a') + "\x82");
  ASSERT_EQ(osd_ctrl_setText(entry, nullptr), 1);
  EXPECT_EQ(pm_queryWindowTextLength(entry), 0);

  // A list box item goes to the end and gets its handle.
  PM_HWND list = make("OsdStandIn");
  g_sent.clear();
  int32_t index = -1;
  EXPECT_EQ(osd_ctrl_listboxInsertItem(list, "row", 77, &index), 1u);
  EXPECT_EQ(index, 5);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(static_cast<int16_t>(g_sent[0].mp1 & 0xFFFF), LIT_END);
  EXPECT_EQ(g_sent[0].text, "row");
  EXPECT_EQ(g_sent[1].msg, LM_SETITEMHANDLE);
  EXPECT_EQ(g_sent[1].mp1, 5u);
  EXPECT_EQ(g_sent[1].mp2, 77u);
}

TEST_F(OsdCtl, EditOperationsByControlKind) {
  PM_HWND entry = make(WC_ENTRYFIELD), mle = make(WC_MLE);
  struct Case {
    PM_MR (*fn)(PM_HWND);
    uint32_t entryMsg, mleMsg;
  } cases[] = {
      {osd_copa_CopyToClipboard, EM_COPY, MLM_COPY},
      {osd_copa_CutSelectedText, EM_CUT, MLM_CUT},
      {osd_copa_PasteFromClipboard, EM_PASTE, MLM_PASTE},
      {osd_copa_UndoEditOperation, MLM_UNDO, MLM_UNDO},
  };
  for (auto &c : cases) {
    g_sent.clear();
    c.fn(entry);
    c.fn(mle);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].msg, c.entryMsg);
    EXPECT_EQ(g_sent[1].msg, c.mleMsg);
  }
  // Entry field: selection start 3 is column 4; multi-line edit: selection
  // from 14 in a line starting at 10 is column 5.
  EXPECT_EQ(osd_copa_GetCaretColumnPosition(entry), 4);
  EXPECT_EQ(osd_copa_GetCaretColumnPosition(mle), 5);

  pm_setWindowText(entry, "whole line");
  EXPECT_STREQ(osd_copa_GetTextLine(entry), "whole line");
  pm_setWindowText(entry, "");
  EXPECT_EQ(osd_copa_GetTextLine(entry), nullptr);
  EXPECT_EQ(osd_copa_GetTextLine(make("OsdStandIn")), nullptr);
}

}  // namespace

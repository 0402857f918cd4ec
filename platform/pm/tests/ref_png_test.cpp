// Reference image of the standard controls: a dialog built from a template
// with every control kind (frame with title bar and menu bar, static text,
// group box, icon and bitmap statics, push, check and radio buttons, entry
// field, multi-line entry, list box, simple and drop-down combo boxes,
// scroll bar, slider, spin button, value set) is drawn headless and compared
// with tests/data/ref/dialog_all.png. A difference beyond a small tolerance
// fails and leaves the new image and a difference image (changed pixels in
// red) in VEQ_RUNDIR. VEQ_REF_UPDATE=1 writes the reference anew.
//
// The image must not depend on time: no entry field has the focus (the OK
// button has it), so no text cursor is drawn.
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dlg_tmpl.h"
#include "pm_fixture.h"
#include "pm_refpng.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {


std::vector<uint8_t> le16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A 32 x 32 icon of 32-bit pixels with alpha: a blue disc with a white
// bar, transparent around it.
std::vector<uint8_t> test_icon() {
  const int n = 32;
  std::vector<uint8_t> img = cat({dlg_tmpl_u32(40), dlg_tmpl_u32(n), dlg_tmpl_u32(2 * n), le16(1), le16(32),
                                  dlg_tmpl_u32(0), dlg_tmpl_u32(0), dlg_tmpl_u32(0), dlg_tmpl_u32(0),
                                  dlg_tmpl_u32(0), dlg_tmpl_u32(0)});
  for (int row = 0; row < n; ++row) {  // bottom row first
    for (int x = 0; x < n; ++x) {
      int dx = 2 * x - (n - 1), dy = 2 * row - (n - 1);
      bool in = dx * dx + dy * dy <= (n - 2) * (n - 2);
      bool bar = in && row >= 13 && row <= 18 && x >= 7 && x <= 24;
      uint8_t b = bar ? 255 : 160, g = bar ? 255 : 60, r = bar ? 255 : 20;
      img.insert(img.end(), {b, g, r, uint8_t(in ? 255 : 0)});
    }
  }
  img.insert(img.end(), static_cast<size_t>(4 * n), 0);  // AND mask: all from alpha
  std::vector<uint8_t> f = cat({le16(0), le16(1), le16(1)});
  f.insert(f.end(), {uint8_t(n), uint8_t(n), 0, 0});
  f = cat({f, le16(1), le16(32), dlg_tmpl_u32(static_cast<uint32_t>(img.size())), dlg_tmpl_u32(6 + 16)});
  f.insert(f.end(), img.begin(), img.end());
  return f;
}

// A 40 x 24 bitmap: three coloured stripes under a black frame.
PM_HBM test_bitmap() {
  PM_HBM bmp = pm_gpiCreateBitmapSized(40, 24);
  PM_HPS ps = pm_gpiCreateMemoryPS();
  pm_gpiSetBitmap(ps, bmp);
  PM_RECT all{0, 0, 40, 24};
  pm_gpiFillRect(ps, &all, CLR_BLACK);
  const int32_t colours[] = {CLR_RED, CLR_YELLOW, CLR_DARKGREEN};
  for (int i = 0; i < 3; ++i) {
    PM_RECT r{1, 1 + i * 22 / 3, 39, 1 + (i + 1) * 22 / 3};
    pm_gpiFillRect(ps, &r, colours[i]);
  }
  pm_gpiSetBitmap(ps, 0);
  pm_gpiDestroyPS(ps);
  return bmp;
}

constexpr uint16_t kName = 10, kGroup = 11, kCheck = 12, kCash = 13, kCard = 14, kMle = 15, kScroll = 16,
                   kSlider = 17, kList = 20, kSimple = 21, kDrop = 22, kSpin = 23, kIcon = 24, kBitmap = 25,
                   kValues = 26, kLabel = 27, kHelp = 28;

std::vector<uint8_t> dialog_template() {
  const uint32_t tab = WS_TABSTOP | WS_VISIBLE, grp = WS_GROUP | WS_TABSTOP | WS_VISIBLE;
  std::vector<uint8_t> sld = cat({dlg_tmpl_u32(12), le16(11), le16(0), le16(0), le16(0)});
  std::vector<uint8_t> vs = cat({dlg_tmpl_u32(8), le16(2), le16(6)});
  std::vector<dlg_tmpl_item> items = {
      {WCN_FRAME, "All controls", WS_VISIBLE, 20, 20, 330, 236, 100, 0,
       dlg_tmpl_u32(FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER)},
      {WCN_STATIC, "~Name:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC | WS_GROUP | WS_VISIBLE, 8, 180, 36, 12, kLabel},
      {WCN_ENTRYFIELD, "Kim Larsen", ES_MARGIN | grp, 46, 180, 110, 12, kName},
      {WCN_STATIC, "Payment", SS_GROUPBOX | WS_GROUP | WS_VISIBLE, 8, 124, 148, 52, kGroup},
      {WCN_BUTTON, "~Print receipt", BS_AUTOCHECKBOX | grp, 14, 152, 120, 10, kCheck},
      {WCN_BUTTON, "~Cash", BS_AUTORADIOBUTTON | grp, 14, 134, 60, 10, kCash},
      {WCN_BUTTON, "C~ard", BS_AUTORADIOBUTTON | WS_VISIBLE, 80, 134, 60, 10, kCard},
      {WCN_MLE, "First line of notes\nSecond line", MLS_BORDER | MLS_WORDWRAP | grp, 8, 74, 148, 44, kMle},
      {WCN_SCROLLBAR, "", SBS_HORZ | WS_GROUP | WS_VISIBLE, 8, 60, 148, 8, kScroll},
      {WCN_SLIDER, "", SLS_HORIZONTAL | SLS_CENTER | SLS_BUTTONSLEFT | grp, 8, 30, 148, 24, kSlider, 0, sld},
      {WCN_LISTBOX, "", grp, 166, 130, 74, 62, kList},
      {WCN_COMBOBOX, "", CBS_SIMPLE | grp, 246, 130, 76, 62, kSimple},
      {WCN_COMBOBOX, "", CBS_DROPDOWNLIST | grp, 166, 60, 100, 64, kDrop},
      {WCN_SPINBUTTON, "", SPBS_MASTER | SPBS_NUMERICONLY | SPBS_JUSTRIGHT | grp, 272, 112, 50, 12, kSpin},
      {WCN_STATIC, "", SS_ICON | WS_GROUP | WS_VISIBLE, 272, 84, 20, 20, kIcon},
      {WCN_STATIC, "", SS_BITMAP | WS_VISIBLE, 296, 86, 26, 16, kBitmap},
      {WCN_VALUESET, "", VS_COLORINDEX | VS_BORDER | VS_ITEMBORDER | grp, 166, 30, 156, 40, kValues, 0, vs},
      {WCN_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | grp, 166, 6, 48, 16, DID_OK},
      {WCN_BUTTON, "Cancel", BS_PUSHBUTTON | tab, 220, 6, 48, 16, DID_CANCEL},
      {WCN_BUTTON, "Help", BS_PUSHBUTTON | BS_HELP | tab, 274, 6, 48, 16, kHelp},
      {WCN_STATIC, "Ready", SS_TEXT | DT_LEFT | DT_VCENTER | WS_GROUP | WS_VISIBLE, 8, 8, 80, 12, 29},
      {WCN_STATIC, "", SS_FGNDFRAME | WS_VISIBLE, 96, 8, 60, 12, 30},
      {WCN_STATIC, "", SS_HALFTONERECT | WS_VISIBLE, 100, 10, 52, 8, 31},
      {WCN_STATIC, "Right", SS_TEXT | DT_RIGHT | DT_VCENTER | WS_VISIBLE, 8, 20, 148, 8, 32},
  };
  items[0].children = static_cast<uint16_t>(items.size() - 1);
  return dlg_tmpl_build(items, 0xFFFF);
}

void fill_dialog(PM_HWND dlg, PM_HPTR icon, PM_HBM bmp) {
  // Menu bar with two pull-downs.
  PM_HWND bar = pm_createWindow(dlg, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, dlg, PM_HWND_TOP,
                                FID_MENU, nullptr, nullptr);
  const char *const bar_items[] = {"~File", "~Edit", "~Help"};
  uint16_t id = 300;
  for (const char *t : bar_items) {
    PM_HWND pull = pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, dlg, PM_HWND_TOP, 0, nullptr,
                                   nullptr);
    PM_MENUITEM sub{static_cast<int16_t>(MIT_END), MIS_TEXT, 0, static_cast<uint16_t>(id + 1), 0, 0};
    pm_sendMsg(pull, MM_INSERTITEM, reinterpret_cast<PM_MP>(&sub), reinterpret_cast<PM_MP>("~Open"));
    PM_MENUITEM mi{static_cast<int16_t>(MIT_END), MIS_TEXT | MIS_SUBMENU, 0, id, pull, 0};
    pm_sendMsg(bar, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi), reinterpret_cast<PM_MP>(t));
    id = static_cast<uint16_t>(id + 10);
  }
  pm_sendMsg(dlg, WM_FORMATFRAME, 0, 0);

  pm_sendDlgItemMsg(dlg, kCheck, BM_SETCHECK, 1, 0);
  pm_sendDlgItemMsg(dlg, kCash, BM_SETCHECK, 1, 0);
  pm_sendDlgItemMsg(dlg, kScroll, SBM_SETSCROLLBAR, 30, 0 | 100u << 16);
  pm_sendDlgItemMsg(dlg, kScroll, SBM_SETTHUMBSIZE, 20 | 100u << 16, 0);
  pm_sendDlgItemMsg(dlg, kSlider, SLM_SETSLIDERINFO, SMA_SLIDERARMPOSITION | SMA_INCREMENTVALUE << 16, 4);
  const char *const fruits[] = {"Apples", "Bananas", "Cherries", "Dates", "Figs", "Grapes"};
  for (uint16_t lid : {kList, kSimple, kDrop})
    for (const char *t : fruits)
      pm_sendDlgItemMsg(dlg, lid, LM_INSERTITEM, static_cast<uint16_t>(LIT_END), reinterpret_cast<PM_MP>(t));
  pm_sendDlgItemMsg(dlg, kList, LM_SELECTITEM, 1, 1);
  pm_sendDlgItemMsg(dlg, kSimple, LM_SELECTITEM, 2, 1);
  pm_sendDlgItemMsg(dlg, kDrop, LM_SELECTITEM, 3, 1);
  pm_sendDlgItemMsg(dlg, kSpin, SPBM_SETLIMITS, 99, 0);
  pm_sendDlgItemMsg(dlg, kSpin, SPBM_SETCURRENTVALUE, 42, 0);
  pm_sendDlgItemMsg(dlg, kIcon, SM_SETHANDLE, icon, 0);
  pm_sendDlgItemMsg(dlg, kBitmap, SM_SETHANDLE, bmp, 0);
  const int32_t colours[] = {CLR_RED,  CLR_GREEN,    CLR_BLUE,   CLR_YELLOW,  CLR_CYAN,   CLR_PINK,
                             CLR_DARKRED, CLR_DARKGREEN, CLR_DARKBLUE, CLR_BROWN, CLR_DARKCYAN, CLR_DARKPINK};
  for (uint32_t i = 0; i < 12; ++i)
    pm_sendDlgItemMsg(dlg, kValues, VM_SETITEM, (1 + i / 6) | (1 + i % 6) << 16,
                      static_cast<PM_MP>(colours[i]));
  pm_sendDlgItemMsg(dlg, kValues, VM_SELECTITEM, 1 | 3u << 16, 0);
}

class RefPngTest : public PmTest {};

TEST_F(RefPngTest, DialogWithEveryControlKind) {
  std::vector<uint8_t> ico = test_icon();
  PM_HPTR icon = pm_gpiLoadIcon(ico.data(), ico.size());
  ASSERT_NE(icon, 0u);
  PM_HBM bmp = test_bitmap();
  ASSERT_NE(bmp, 0u);
  std::vector<uint8_t> t = dialog_template();
  PM_HWND dlg = pm_createDlg(PM_HWND_DESKTOP, 0, pm_defDlgProc, t.data(), t.size(), nullptr);
  ASSERT_NE(dlg, 0u);
  fill_dialog(dlg, icon, bmp);
  pm_setFocus(pm_windowFromId(dlg, DID_OK));
  drain();
  pm_updateWindow(dlg);

  const char *rundir = std::getenv("VEQ_RUNDIR");
  std::string dir = rundir ? rundir : ".";
  std::string got_path = dir + "/dialog_all." + std::to_string(getpid()) + ".png";
  ASSERT_EQ(pm_headlessWritePng(dlg, got_path.c_str()), 1);
  std::string ref_path = std::string(VEQ_TEST_DATA) + "/ref/dialog_all.png";
  if (pm_refUpdate()) {
    ASSERT_EQ(pm_headlessWritePng(dlg, ref_path.c_str()), 1);
    GTEST_SKIP() << "reference written: " << ref_path;
  }
  pm_expectLikeReference(got_path, ref_path, dir + "/dialog_all.diff." + std::to_string(getpid()) + ".png");
  pm_destroyWindow(dlg);
  pm_gpiDestroyPointer(icon);
  pm_gpiDeleteBitmap(bmp);
}

}  // namespace

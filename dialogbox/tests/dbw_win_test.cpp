// Window services of the dialog boxes: the property store, enabling and
// activating a box, the child of a predefined class, and the conversion of
// Windows 3.x dialog templates (layout, geometry, classes and styles, and
// templates that are wrong or cut short).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dlg_tmpl.h"
#include "pm_fixture.h"
#include "veq/bind.h"
#include "veq/dbw.h"
#include "veq/pm_ctl.h"

namespace dbw_win_test {

using Bytes = std::vector<uint8_t>;

void le(Bytes &b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void str(Bytes &b, const std::string &s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t *p) { return u16(p) | static_cast<uint32_t>(u16(p + 2)) << 16; }

struct win_item {
  int16_t x, y, cx, cy;
  uint16_t id;
  uint32_t style;
  std::string cls;  // one byte 0x80..0x85, or a class name
  std::string text;
};

// A Windows 3.x dialog template.
Bytes win_template(uint32_t style, int16_t y, int16_t cy, const std::string &caption,
                   const std::vector<win_item> &items, bool font = false) {
  Bytes b;
  le(b, style | (font ? 0x40u : 0u), 4);
  b.push_back(static_cast<uint8_t>(items.size()));
  for (int16_t v : {int16_t(10), y, int16_t(200), cy}) le(b, static_cast<uint16_t>(v), 2);
  b.push_back(0);  // menu
  b.push_back(0);  // class
  str(b, caption);
  if (font) {
    le(b, 8, 2);
    str(b, "Helv");
  }
  for (const win_item &it : items) {
    for (int16_t v : {it.x, it.y, it.cx, it.cy}) le(b, static_cast<uint16_t>(v), 2);
    le(b, it.id, 2);
    le(b, it.style, 4);
    if (it.cls.size() == 1 && static_cast<uint8_t>(it.cls[0]) >= 0x80)
      b.push_back(static_cast<uint8_t>(it.cls[0]));
    else
      str(b, it.cls);
    str(b, it.text);
    b.push_back(2);  // two bytes of creation data, skipped
    b.push_back(0xAA);
    b.push_back(0xBB);
  }
  return b;
}

const std::string kButton = "\x80", kEdit = "\x81", kStatic = "\x82", kList = "\x83", kScroll = "\x84",
                  kCombo = "\x85";

class DbwWinTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    ASSERT_NE(comOpenDll(), nullptr);
  }
  void TearDown() override {
    dbw_win2pm_free(&out);
    comCloseDll();
    PmTest::TearDown();
  }
  // Converts t behind `lead` bytes of something else; the result code.
  int convert(const Bytes &t, int32_t height = 240, size_t lead = 4) {
    dbw_win2pm_free(&out);
    in.assign(lead, 0x77);
    in.insert(in.end(), t.begin(), t.end());
    uint8_t *block = in.data();
    uint32_t size = static_cast<uint32_t>(in.size()), offset = static_cast<uint32_t>(lead);
    int rc = dbw_win2pm(&block, &size, &offset, height);
    if (rc == 0) {
      out = block;
      out_size = size;
      EXPECT_EQ(offset, 12u);
    } else {
      EXPECT_EQ(block, in.data());  // the caller's variables stay
      EXPECT_EQ(offset, lead);
    }
    return rc;
  }
  const uint8_t *tmpl() const { return out + 12; }
  const uint8_t *item(int i) const { return tmpl() + PM_DLGT_HEAD + PM_DLGT_ITEM * i; }
  std::string text_of(int i) const { return std::string(reinterpret_cast<const char *>(tmpl() + u16(item(i) + 10)), u16(item(i) + 8)); }
  Bytes in;
  uint8_t *out = nullptr;
  uint32_t out_size = 0;
};

TEST_F(DbwWinTest, LayoutOfTheConvertedBlock) {
  for (bool font : {false, true}) {
    SCOPED_TRACE(font ? "with DS_SETFONT" : "without a font");
    ASSERT_EQ(convert(win_template(0x00C80000, 0, 240, "", {}, font)), 0);
    uint32_t size = out_size - 12;
    EXPECT_EQ(Bytes(out, out + 12), (Bytes{0xFF, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0x30, 0x10,
                                           static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0}));
    // Head: size, type 0, code page 437, items at 14, status 1, no focus item.
    EXPECT_EQ(u16(tmpl()), size);
    EXPECT_EQ(Bytes(tmpl() + 2, tmpl() + 14), (Bytes{0, 0, 0xB5, 0x01, 14, 0, 1, 0, 0xFF, 0xFF, 0, 0}));
    // No items: the frame with 0 children, the text area of the empty
    // caption (one zero byte) and the frame's creation flags.
    EXPECT_EQ(size, PM_DLGT_HEAD + PM_DLGT_ITEM + 1 + 4);
    EXPECT_EQ(u16(item(0) + 2), 0);
    EXPECT_EQ(u16(item(0) + 4), 0);
    EXPECT_EQ(u16(item(0) + 6), WCN_FRAME);
    EXPECT_EQ(u16(item(0) + 8), 0);
    EXPECT_EQ(tmpl()[u16(item(0) + 10)], 0);
    EXPECT_EQ(u16(item(0) + 24), 0xFFFF);
    EXPECT_EQ(u16(item(0) + 26), 0xFFFF);
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME: a title bar and both borders.
    EXPECT_EQ(u32(tmpl() + u16(item(0) + 28)), FCF_DLGBORDER | FCF_TITLEBAR | FCF_SYSMENU | FCF_BORDER);
    EXPECT_EQ(u32(item(0) + 12), FS_DLGBORDER | FS_BORDER);
    EXPECT_EQ(static_cast<int16_t>(u16(item(0) + 18)), 0);  // y 0, cy 240 in 240: at the bottom
  }
}

TEST_F(DbwWinTest, GeometryIsScaledAndTurnedOver) {
  ASSERT_EQ(convert(win_template(0, 0, 240, "Geometry",
                                 {{0, 0, 320, 12, 0x0801, 0, kStatic, "a"}, {320, 100, 40, 24, 0x0802, 0, kStatic, "b"}}),
                    480),
            0);
  struct geo {
    int item;
    int16_t x, y, cx, cy;
  };
  const geo want[] = {
      {0, 13, (480 - 0 - 240) * 230 / 240, 265, 230},
      {1, 1, 218, 425, 11},
      {2, 426, (240 - 100 - 24) * 230 / 240, 53, 23},
  };
  for (const geo &g : want) {
    SCOPED_TRACE(g.item);
    EXPECT_EQ(static_cast<int16_t>(u16(item(g.item) + 16)), g.x);
    EXPECT_EQ(static_cast<int16_t>(u16(item(g.item) + 18)), g.y);
    EXPECT_EQ(static_cast<int16_t>(u16(item(g.item) + 20)), g.cx);
    EXPECT_EQ(static_cast<int16_t>(u16(item(g.item) + 22)), g.cy);
  }
  EXPECT_EQ(text_of(0), "Geometry");
  EXPECT_EQ(text_of(1), "a");
  EXPECT_EQ(u16(item(0) + 2), 2);
  EXPECT_EQ(u16(item(1) + 26), 0xFFFF);
  EXPECT_EQ(u16(item(1) + 28), 0xFFFF);
}

TEST_F(DbwWinTest, ClassesAndStyles) {
  const uint32_t vis = 0x10000000, tab = 0x00010000, grp = 0x00020000, dis = 0x08000000, border = 0x00800000;
  struct class_case {
    const char *what;
    win_item in;
    uint32_t cls;       // 0: a class name
    std::string name;   // the class name written
    uint32_t style;
    uint16_t id;
    std::string text;
  };
  const class_case cases[] = {
      {"push button", {0, 0, 9, 9, 0x101, vis | tab, kButton, "OK"}, WCN_BUTTON, "", WS_VISIBLE | WS_TABSTOP, 0x101, "OK"},
      {"default push button", {0, 0, 9, 9, 0x102, 1 | grp, kButton, ""}, WCN_BUTTON, "", BS_DEFAULT | WS_GROUP, 0x102, ""},
      {"check box", {0, 0, 9, 9, 0x301, 2, kButton, "c"}, WCN_BUTTON, "", BS_CHECKBOX, 0x301, "c"},
      {"auto check box", {0, 0, 9, 9, 0x302, 3 | dis, kButton, "c"}, WCN_BUTTON, "", BS_AUTOCHECKBOX | WS_DISABLED, 0x302, "c"},
      {"radio button", {0, 0, 9, 9, 0x201, 4, kButton, "r"}, WCN_BUTTON, "", BS_RADIOBUTTON, 0x201, "r"},
      {"group box", {0, 0, 9, 9, 0x701, 7, kButton, "g"}, WCN_STATIC, "", SS_GROUPBOX, 0x701, "g"},
      {"auto radio button", {0, 0, 9, 9, 0x202, 9, kButton, "r"}, WCN_BUTTON, "", BS_AUTORADIOBUTTON, 0x202, "r"},
      {"owner-drawn button", {0, 0, 9, 9, 0x103, 0x0B, kButton, ""}, WCN_BUTTON, "", BS_USERBUTTON, 0x103, ""},
      {"multi-line edit", {0, 0, 9, 9, 0x0105, 0x04 | border | 0x00200000 | 0x0800, kEdit, ""}, WCN_MLE, "",
       MLS_BORDER | MLS_VSCROLL | MLS_READONLY, 0x0C05, ""},
      {"entry field", {0, 0, 9, 9, 0x401, 0x80 | 0x02 | 0x20 | border, kEdit, ""}, WCN_ENTRYFIELD, "",
       ES_AUTOSCROLL | ES_RIGHT | ES_UNREADABLE | ES_MARGIN, 0x401, ""},
      {"left text", {0, 0, 9, 9, 0x801, 0, kStatic, "t"}, WCN_STATIC, "", 0x4001, 0x801, "t"},
      {"centred text", {0, 0, 9, 9, 0x802, 1, kStatic, "t"}, WCN_STATIC, "", 0x4101, 0x802, "t"},
      {"right text", {0, 0, 9, 9, 0x803, 2, kStatic, "t"}, WCN_STATIC, "", 0x4201, 0x803, "t"},
      {"icon", {0, 0, 9, 9, 0x901, 3, kStatic, "ICON1"}, WCN_STATIC, "", SS_ICON, 0x901, std::string("\xFF\x01\x00", 3)},
      {"grey rectangle", {0, 0, 9, 9, 0x804, 5, kStatic, ""}, WCN_STATIC, "", SS_FGNDRECT, 0x804, ""},
      {"white rectangle", {0, 0, 9, 9, 0x805, 6, kStatic, ""}, WCN_STATIC, "", SS_BKGNDRECT, 0x805, ""},
      {"black frame", {0, 0, 9, 9, 0x806, 7, kStatic, ""}, WCN_STATIC, "", SS_BKGNDFRAME, 0x806, ""},
      {"white frame", {0, 0, 9, 9, 0x807, 9, kStatic, ""}, WCN_STATIC, "", SS_FGNDFRAME, 0x807, ""},
      {"simple text", {0, 0, 9, 9, 0x808, 0x0C, kStatic, "s"}, WCN_STATIC, "", SS_TEXT, 0x808, "s"},
      {"list box", {0, 0, 9, 9, 0x501, 0x08 | 0x0800, kList, ""}, WCN_LISTBOX, "", LS_MULTIPLESEL | LS_EXTENDEDSEL, 0x501, ""},
      {"scroll bar: no class", {0, 0, 9, 9, 0x1101, 0, kScroll, ""}, 0, "", 0, 0x1101, ""},
      {"simple combo box", {0, 0, 9, 9, 0x601, 1, kCombo, ""}, WCN_COMBOBOX, "", CBS_SIMPLE, 0x601, ""},
      {"drop-down list", {0, 0, 9, 9, 0x602, 3, kCombo, ""}, WCN_COMBOBOX, "", CBS_DROPDOWNLIST, 0x602, ""},
      {"graph control as written", {0, 0, 9, 9, 0x1201, 0, "veqgraphcontrol", ""}, 0, "veqgraphcontrol", 0, 0x1201, ""},
      {"tab control", {0, 0, 9, 9, 0x1301, vis, "VeqIndexedTab", ""}, 0, "VeqIndexedTab", WS_VISIBLE, 0x1301, ""},
  };
  for (const class_case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(convert(win_template(0, 0, 100, "x", {c.in})), 0);
    const uint8_t *it = item(1);
    if (c.name.empty()) {
      EXPECT_EQ(u16(it + 4), 0);
      EXPECT_EQ(u16(it + 6), c.cls);
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(tmpl() + u16(it + 6)), u16(it + 4)), c.name);
    }
    EXPECT_EQ(u32(it + 12), c.style);
    EXPECT_EQ(u16(it + 24), c.id);
    EXPECT_EQ(text_of(1), c.text);
  }
}

TEST_F(DbwWinTest, WrongTemplatesAreRefused) {
  Bytes ok = win_template(0, 0, 100, "cap", {{0, 0, 9, 9, 0x101, 0, kButton, "OK"}});
  Bytes menu = ok, cls = ok;
  menu[13] = 'M';
  cls[14] = 'C';
  struct bad_case {
    const char *what;
    Bytes t;
    int rc;
  };
  const bad_case cases[] = {
      {"a menu name", menu, 27},
      {"a class name", cls, 27},
      {"BS_3STATE", win_template(0, 0, 100, "x", {{0, 0, 9, 9, 0x101, 5, kButton, ""}}), 51},
      {"a static style without conversion", win_template(0, 0, 100, "x", {{0, 0, 9, 9, 0x801, 0x0A, kStatic, ""}}), 51},
      {"a combo box style without conversion", win_template(0, 0, 100, "x", {{0, 0, 9, 9, 0x601, 0, kCombo, ""}}), 51},
      {"an unknown class", win_template(0, 0, 100, "x", {{0, 0, 9, 9, 0x801, 0, "MyClass", ""}}), 1},
      {"an unknown class byte", win_template(0, 0, 100, "x", {{0, 0, 9, 9, 0x801, 0, "\x86", ""}}), 1},
  };
  for (const bad_case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convert(c.t), c.rc);
    EXPECT_EQ(out, nullptr);
  }
  // Cut anywhere, the template is refused without a read past the block.
  for (size_t n = 0; n < ok.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(convert(Bytes(ok.begin(), ok.begin() + static_cast<long>(n))), 27);
  }
  uint8_t *block = ok.data();
  uint32_t size = static_cast<uint32_t>(ok.size()), offset = size + 1;
  EXPECT_EQ(dbw_win2pm(&block, &size, &offset, 100), 27);
  EXPECT_EQ(dbw_win2pm(nullptr, &size, &offset, 100), 27);
}

TEST_F(DbwWinTest, PropertiesEnablingAndChildren) {
  PM_HWND a = top(0, 0, 100, 100);
  int marker = 0;
  EXPECT_EQ(dbw_win_addProperty(0, &marker), 0);
  EXPECT_EQ(dbw_win_getProperty(0), nullptr);
  EXPECT_EQ(dbw_win_addProperty(a, &marker), 1);
  EXPECT_EQ(dbw_win_getProperty(a), &marker);
  dbw_win_removeProperty(a);
  EXPECT_EQ(dbw_win_getProperty(a), nullptr);

  PM_HWND b = top(200, 0, 100, 100);
  pm_setFocus(a);
  dbw_enable_dbox(b, 0, 1);
  EXPECT_FALSE(pm_isWindowEnabled(b));
  dbw_enable_dbox(b, 1, 1);
  EXPECT_TRUE(pm_isWindowEnabled(b));
  EXPECT_EQ(pm_queryActiveWindow(), b);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), b);

  EXPECT_EQ(dbw_apiGetChildHwnd(a, WCN_ENTRYFIELD), 0u);
  pm_createWindow(a, WC_STATIC, "", WS_VISIBLE, 0, 0, 10, 10, a, PM_HWND_BOTTOM, 1, nullptr, nullptr);
  PM_HWND e = pm_createWindow(a, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 20, 10, 10, a, PM_HWND_BOTTOM, 2, nullptr, nullptr);
  pm_createWindow(a, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 40, 10, 10, a, PM_HWND_BOTTOM, 3, nullptr, nullptr);
  EXPECT_EQ(dbw_apiGetChildHwnd(a, WCN_ENTRYFIELD), e);
  EXPECT_EQ(dbw_apiGetChildHwnd(a, WCN_LISTBOX), 0u);
}

}  // namespace dbw_win_test

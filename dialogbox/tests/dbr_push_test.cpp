// User buttons: bitmaps named "library.bitmap" by the dialogue, taken from
// the library's resource file read as data (the library is never loaded),
// the id table and decimal ids, the names refused, and the drawing of the
// bitmap that fits the button's state.
#include "dbox_samples.h"
#include "osd_resbytes.h"
#include "osd_testutil.h"
#include "veq/osd.h"

namespace {

using namespace dbxtest;

using osdtest::Bytes;
using osdtest::bitmapFile;
using osdtest::resourceFile;

// The id table: the id's low byte, a byte not read, the name and its NUL.
Bytes id_table(const std::vector<std::pair<uint8_t, std::string>> &entries) {
  Bytes b;
  for (auto &[low, name] : entries) {
    b += static_cast<char>(low);
    b += '\x7F';  // not read: a high byte here changes nothing
    b += name;
    b += '\0';
  }
  return b;
}

class DbrUserButton : public DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    // Ids: OK 10, PAGE2 256 (a low byte 0 moves the base on), LATE 256 + 5;
    // bitmaps 10, 256, 261 and 42 of different widths.
    Bytes table = id_table({{10, "OK"}, {0, "PAGE2"}, {5, "LATE"}});
    Bytes file = resourceFile({{9, 1, table},
                               {2, 10, bitmapFile(4, 2, 0x40)},
                               {2, 256, bitmapFile(6, 2, 0x40)},
                               {2, 261, bitmapFile(8, 2, 0x40)},
                               {2, 42, bitmapFile(12, 30, 0x40)}});
    osdtest::writeFile(dir.path("libbtns.res"), file);
    setenv("VEQ_LIBPATH", dir.dir().c_str(), 1);
  }
  // The width of the bitmap that a text loads, 0 for none.
  int32_t width_of(const char *text) {
    PM_HBM b = dbr_odpush_load(static_cast<COM_DLL *>(comGetDllHandle()), lib, &res, text);
    if (!b) return 0;
    PM_SIZE size{};
    int32_t bits = 0;
    pm_gpiQueryBitmapSize(b, &size, &bits);
    osd_bitmap_delete(b);
    return size.cx;
  }
  osdtest::Scratch dir;  // the library's resource file, removed with the test
  std::string lib;
  OSD_RESFILE *res = nullptr;
};

TEST_F(DbrUserButton, NamesIdsAndRefusedTexts) {
  struct load_case {
    std::string text;
    int32_t width;
  };
  const load_case cases[] = {
      {"btns.OK", 4},
      {"btns.PAGE2", 6},      // the base moved on by 256
      {"btns.LATE", 8},       // 256 + 5
      {"btns.42", 12},        // not in the table: a decimal id
      {"btns.42nd", 12},      // the number it begins with
      {"btns.65578", 12},     // modulo 65536
      {"btns.ok", 0},         // the table's names are exact; "ok" is id 0
      {"btns", 0},            // no '.'
      {"", 0},
      {"../btns.OK", 0},      // a path in the library name is refused
      {"sub/btns.OK", 0},
      {"nolib.OK", 0},
      {"btns.OK", 4},         // the library is opened again after another
      {"btns." + std::string(250, '1'), 0},  // over 254 characters
  };
  for (const load_case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_EQ(width_of(c.text.c_str()), c.width);
  }
  // The library itself was never loaded: there is none, only its resources.
  EXPECT_EQ(osd_lib_load("btns"), nullptr);
  osd_res_close(res);
}

TEST_F(DbrUserButton, TheBitmapOfTheButtonsStateIsDrawn) {
  fx_box b(fx_frame("Buttons", 200, 100));
  // Normal: bitmap 42 (12 x 30, taller than the button); focus: OK.
  b.controls.push_back(fx_push("user", "", BS_USERBUTTON, 8, 8,
                               {fx_text(DBR_I_ODNORMAL, "btns.42"), fx_text(DBR_I_ODNORMAL + 1, "FOCUSED")}));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 80, 8));
  calls().data["FOCUSED"] = "btns.OK";  // a name given through a field
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  dbr_item *item = dbr_item_of(control(box, DBR_PUSH << 8 | 0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->pushType, 2);
  EXPECT_NE(item->bitmaps[0], 0u);
  EXPECT_NE(item->bitmaps[1], 0u);
  EXPECT_EQ(item->bitmaps[2], 0u);
  // The drawing message carries the bitmap of the button's state.
  PM_HWND w = control(box, DBR_PUSH << 8 | 0);
  struct state_case {
    uint32_t state;
    bool focus;
    PM_HBM bitmap;
  };
  const state_case cases[] = {
      {0, false, item->bitmaps[0]},
      {0, true, item->bitmaps[1]},
      {BDS_HILITED, true, 0},  // no select bitmap
      {BDS_DISABLED | BDS_HILITED, false, 0},
  };
  for (const state_case &c : cases) {
    SCOPED_TRACE(c.state);
    pm_setFocus(c.focus ? w : control(box, DBR_PUSH << 8 | 1));
    drain();
    PM_USERBUTTON ub{w, 0, c.state, c.state};
    EXPECT_EQ(dbr_odpush_drawItem(nullptr, &ub), 0);
    PM_QMSG m{};
    bool seen = false;
    while (pm_peekMsg(hab, &m, w, DBR_WM_DRAWUSER, DBR_WM_DRAWUSER, PM_REMOVE)) {
      seen = true;
      EXPECT_EQ(m.mp1, static_cast<PM_MP>(DBR_PUSH << 8 | 0));
      EXPECT_EQ(m.mp2, static_cast<PM_MP>(c.bitmap));
    }
    EXPECT_TRUE(seen);
  }
  PM_USERBUTTON none{control(box, DBR_PUSH << 8 | 1) + 100, 0, 0, 0};
  EXPECT_EQ(dbr_odpush_drawItem(nullptr, &none), 3);  // no item on that window
}

}  // namespace

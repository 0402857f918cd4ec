// Resource files of the dialog editor: Import makes the shown box anew from
// a file's dialog template (classified, grouped, renumbered, named) and
// keeps the attributes of the controls it had; Export writes the resource
// back, and a failed write leaves the old file whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "dbe_fixture.h"
#include "dbe_int.h"

namespace dbe_res_test {

using namespace dbetest;

std::vector<uint8_t> entry(int type, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> e{0xFF, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), 0xFF, 1, 0, 0x30, 0x10};
  fx_le(e, static_cast<uint32_t>(data.size()), 4);
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

// A resource file: a string table entry, then the dialog template.
std::vector<uint8_t> res_file(const std::vector<dlg_tmpl_item> &controls, const char *title = "Imported") {
  std::vector<dlg_tmpl_item> items{fx_frame(title, 240, 140)};
  items[0].style |= WS_VISIBLE | WS_CLIPCHILDREN;
  items[0].children = static_cast<uint16_t>(controls.size());
  items.insert(items.end(), controls.begin(), controls.end());
  std::vector<uint8_t> f = entry(5, {'x', 'y', 0, 0});
  std::vector<uint8_t> t = entry(4, dlg_tmpl_build(items));
  f.insert(f.end(), t.begin(), t.end());
  return f;
}

dlg_tmpl_item text(uint16_t id, int16_t x, int16_t y, uint32_t style = SS_TEXT) {
  return {WCN_STATIC, "Label", style | WS_VISIBLE, x, y, 40, 10, id};
}
dlg_tmpl_item radio(uint16_t id, int16_t x, int16_t y) {
  return {WCN_BUTTON, "Radio", BS_RADIOBUTTON | WS_VISIBLE, x, y, 40, 10, id};
}
dlg_tmpl_item group(uint16_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {WCN_STATIC, "Group", SS_GROUPBOX | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, cx, cy, id};
}

class DbeRes : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    const char *rd = std::getenv("VEQ_RUNDIR");
    dir = std::string(rd ? rd : "/tmp") + "/dberes" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
  }
  void TearDown() override {
    for (const std::string &f : written) std::remove(f.c_str());
    ::rmdir(dir.c_str());
    DbeTest::TearDown();
  }
  // Writes NAME.res; the name Import takes.
  std::string write(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string stem = dir + "/" + name;
    std::ofstream(stem + ".res", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    written.push_back(stem + ".res");
    return stem;
  }
  DbeBox *shown() {
    fx_box b(fx_frame("Shown"));
    b.controls.push_back(fx_static("old", "Old", 7, 20));
    return show(b);
  }
  std::vector<std::string> names(DbeBox *box) {
    std::vector<std::string> out;
    First(box);
    for (int i = 0; i < box->count; ++i) {
      Next(box);
      out.push_back(attr(ctlCurrent(box), "name") + ":" + attr(ctlCurrent(box), "type"));
    }
    return out;
  }
  std::string dir;
  std::vector<std::string> written;
};

TEST_F(DbeRes, FilesThatAreRefused) {
  DbeBox *box = shown();
  PM_HWND dlg = box->dlg;
  std::vector<uint8_t> ok = res_file({text(101, 7, 20)});
  auto with = [&](auto change) {
    std::vector<uint8_t> f = ok;
    change(f);
    return f;
  };
  const size_t tmpl = 12 + 4 + 12;  // the template's offset in the file
  struct {
    const char *what;
    std::vector<uint8_t> bytes;
    intptr_t rc;
  } cases[] = {
      {"19 bytes", std::vector<uint8_t>(19, 0xFF), 27},
      {"65001 bytes", with([](std::vector<uint8_t> &f) { f.resize(65001); }), 27},
      {"an entry past the file", with([](std::vector<uint8_t> &f) { f[8] = 0xF0; }), 27},
      {"no dialog entry", with([](std::vector<uint8_t> &f) { f[17] = 6; }), 27},
      {"a template past its entry", with([&](std::vector<uint8_t> &f) { dbe_put16(&f[tmpl], 0x7000); }), 27},
      {"a frame with a class name", with([&](std::vector<uint8_t> &f) { dbe_put16(&f[tmpl + 14 + 4], 3); }), 27},
      {"a frame with a status", with([&](std::vector<uint8_t> &f) { dbe_put16(&f[tmpl + 14], 1); }), 27},
      {"a text outside the template", with([&](std::vector<uint8_t> &f) { dbe_put16(&f[tmpl + 44 + 10], 0x6000); }), 27},
      {"an unknown class", with([&](std::vector<uint8_t> &f) { dbe_put16(&f[tmpl + 44 + 6], 8); }), 27},
      {"a button of style 5", with([&](std::vector<uint8_t> &f) {
         dbe_put16(&f[tmpl + 44 + 6], WCN_BUTTON);
         f[tmpl + 44 + 12] = 5;
       }), 27},
      {"a static of style 6", with([&](std::vector<uint8_t> &f) { f[tmpl + 44 + 12] = 6; }), 27},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Import(box, write("bad", c.bytes).c_str()), c.rc);
    EXPECT_EQ(box->dlg, dlg);
  }
  EXPECT_EQ(Import(box, (dir + "/missing").c_str()), 40);
  EXPECT_EQ(Import(box, std::string(121, 'n').c_str()), 40);
  EXPECT_EQ(Import(box, nullptr), 40);
  EXPECT_EQ(box->dlg, dlg);
  EXPECT_EQ(attr(box->form, "title"), "Shown");
  EXPECT_EQ(Import(box, write("good", ok).c_str()), 0);
  EXPECT_NE(box->dlg, dlg);
  EXPECT_FALSE(pm_isWindow(hab, dlg));
  EXPECT_EQ(attr(box->form, "title"), "Imported");
}

// Radio buttons 4, 5 and 7 inside a group box: 4 and 5 follow each other
// and become its members (moved behind it), 7 stays outside.
TEST_F(DbeRes, RadioButtonsInsideAGroupBox) {
  DbeBox *box = shown();
  std::string f = write("group", res_file({text(100, 7, 120), group(101, 10, 10, 150, 90), text(102, 170, 10),
                                           text(103, 170, 30), radio(104, 20, 20), radio(105, 20, 40),
                                           text(106, 170, 50), radio(107, 20, 60)}));
  ASSERT_EQ(Import(box, f.c_str()), 0);
  std::vector<uint8_t> p = pack(box);
  SDP_ADM *h = sdp_oprdl(nullptr, p.data(), static_cast<uint32_t>(p.size()));
  sdp_nrdlev(h);
  std::vector<int> top = ids_of_level(h);
  EXPECT_EQ(top, (std::vector<int>{0, 8, 7, 8, 8, 8, 2}));
  sdp_first(h);
  sdp_next(h, SDP_ANY);
  sdp_next(h, SDP_ANY);  // the group box
  sdp_nrdlev(h);
  EXPECT_EQ(ids_of_level(h), (std::vector<int>{0, 2, 2}));
  sdp_search(h, SDP_ANY, 0);
  sdp_nrdlev(h);
  const SDP_ITEM *m = sdp_search(h, SDP_ANY, 204);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(sdp_data(m), sdp_data(m) + sdp_dlength(m)), (std::vector<uint8_t>{2, 2, 3}));
  sdp_close(h);
  // The ids follow the list: the members right behind their group box.
  EXPECT_EQ(box->table[2].wid, 104);
  EXPECT_EQ(box->table[3].wid, 105);
  EXPECT_EQ(box->table[7].wid, 107);
  EXPECT_EQ(box->table[2].value, 1);
  EXPECT_EQ(box->table[7].value, -1);
  EXPECT_EQ(dbe_le16(box->item(4) + 24), DBR_STATIC << 8 | 4);
}

// Names, attributes and kinds the import takes over from the shown box.
TEST_F(DbeRes, TheShownBoxsAttributesAreKept) {
  fx_box b(fx_frame("Before"));
  b.attrs = {fx_text(110, "box help")};
  b.controls.push_back(fx_static("c007", "Label", 7, 20, {fx_number(202, 101)}));
  fx_control bmp(DBR_BITMAP, {WCN_STATIC, "", SS_BITMAP | WS_VISIBLE, 7, 40, 40, 40, 0},
                 {fx_text(107, "logo"), fx_number(202, 102), fx_text(115, "LOGO"), fx_text(117, "yes")});
  b.controls.push_back(bmp);
  b.controls.push_back(fx_entry("amount", 60, 20, {fx_number(202, 103), fx_text(114, "ZZ9.99")}));
  DbeBox *box = show(b);
  ASSERT_NE(box->dlg, 0u);
  std::string f = write("keep", res_file({text(101, 7, 20), text(102, 7, 40, SS_FGNDFRAME), text(104, 7, 60),
                                          {WCN_ENTRYFIELD, "", ES_MARGIN | WS_VISIBLE, 60, 20, 60, 10, 103},
                                          {WCN_MLE, "", WS_VISIBLE, 60, 40, 60, 30, 105}}));
  ASSERT_EQ(Import(box, f.c_str()), 0);
  EXPECT_EQ(attr(box->form, "help_info"), "box help");
  EXPECT_EQ(names(box), (std::vector<std::string>{"c007:static", "logo:bitmap", "c008:static", "amount:edit",
                                                   "c009:edit"}));
  // The frame that was a bitmap is one again, with its attributes.
  EXPECT_EQ(dbe_le16(box->item(1) + 24) >> 8, DBR_BITMAP);
  _Name(box, "logo");
  EXPECT_EQ(attr(ctlCurrent(box), "ref"), "LOGO");
  EXPECT_EQ(attr(ctlCurrent(box), "stretch"), "yes");
  _Name(box, "amount");
  EXPECT_EQ(attr(ctlCurrent(box), "picture"), "ZZ9.99");
  // The multi-line entry field: packed as 4, its template id keeps 12.
  _Name(box, "c009");
  EXPECT_EQ(attr(ctlCurrent(box), "input_scope"), "multi");
  std::vector<uint8_t> p = pack(box);
  SDP_ADM *h = sdp_oprdl(nullptr, p.data(), static_cast<uint32_t>(p.size()));
  sdp_nrdlev(h);
  EXPECT_EQ(ids_of_level(h), (std::vector<int>{0, 8, 10, 8, 4, 4}));
  sdp_close(h);
  DbeBox *again = show(p);
  ASSERT_NE(again->dlg, 0u);
  EXPECT_EQ(dbe_le16(again->item(4) + 24) >> 8, DBR_MLE);
  char cls[16] = {};
  pm_queryClassName(pm_windowFromId(again->dlg, DBR_MLE << 8 | 4), cls, sizeof cls);
  EXPECT_STREQ(cls, "#10");
}

// Export writes the resource with the ids of the source; the file imports
// again as it was. A write that fails leaves the old file whole.
TEST_F(DbeRes, ExportWritesTheResourceBack) {
  DbeBox *box = shown();
  std::vector<uint8_t> src = res_file({text(101, 7, 20), group(102, 10, 40, 100, 60), radio(103, 20, 50)});
  std::string f = write("round", src);
  ASSERT_EQ(Import(box, f.c_str()), 0);
  std::string out = dir + "/exported";
  written.push_back(out + ".res");
  ASSERT_EQ(Export(box, out.c_str()), 0);
  std::ifstream in(out + ".res", std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(got.size(), src.size());
  const uint8_t *t = got.data() + 28;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dbe_le16(t + 14 + 30 * (1 + i) + 24), 101 + i);
  ASSERT_EQ(Import(box, out.c_str()), 0);
  EXPECT_EQ(names(box), (std::vector<std::string>{"c000:static", "c001:groupbox", "c002:radiobutton"}));
  // The write beside the file fails: the old file stays.
  std::string blocker = out + ".res.tmp" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
  EXPECT_EQ(Export(box, out.c_str()), 40);
  ::rmdir(blocker.c_str());
  std::ifstream again(out + ".res", std::ios::binary);
  std::vector<uint8_t> kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, got);
  EXPECT_EQ(Export(box, std::string(121, 'n').c_str()), 40);
  EXPECT_EQ(Export(box, (dir + "/no/such/dir/x").c_str()), 40);
}

}  // namespace dbe_res_test

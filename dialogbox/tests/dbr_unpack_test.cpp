// Unpacking of packed dialog boxes: the node ids, the template kinds, the
// control table, colours, the kinds' fields, the byte fixtures, and packed
// objects that are wrong or cut short (always 27 or 51, never a read
// outside the packet).
#include <dlfcn.h>

#include <fstream>
#include <map>

#include "dbox_samples.h"

namespace {

using namespace dbxtest;

class DbrUnpack : public DbxTest {
 protected:
  // Unpacks into a box without window; the result code.
  int unpack(const std::vector<uint8_t> &packed) {
    reset();
    bytes = packed;
    SDP_ADM *h = sdp_oprdl(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!h) return -1;
    box = std::make_unique<DbrBox>();
    box->libs.reset(dbr_custom_new());
    box->parent = runtime;
    int rc = dbr_unpack(box.get(), h);
    sdp_close(h);
    return rc;
  }
  int unpack(const fx_box &b) { return unpack(fx_pack(b)); }
  void reset() {
    if (box) dbr_dbox_destroy(box.get());
    box.reset();
  }
  void TearDown() override {
    reset();
    DbxTest::TearDown();
  }
  const dbr_ctlinfo &entry(int i) { return box->table[static_cast<size_t>(i)].info; }
  uint16_t tmpl_id(int i) { return static_cast<uint16_t>(entry(i).tmpl[24] | entry(i).tmpl[25] << 8); }

  std::vector<uint8_t> bytes;
  std::unique_ptr<DbrBox> box;
};

fx_box one_push(std::vector<fx_attr> attrs = {}) {
  fx_box b(fx_frame("One"));
  b.controls.push_back(fx_push("ok", "OK", 0, 10, 10, std::move(attrs)));
  return b;
}

TEST_F(DbrUnpack, NodeIds) {
  struct node_case {
    int nid;
    int rc;
  };
  const node_case cases[] = {{0, 0}, {16, 27}, {17, 27}, {20, 27}, {1024, 27}, {1026, 27}, {1025, 27}};
  for (const node_case &c : cases) {
    SCOPED_TRACE(c.nid);
    fx_box b = one_push();
    std::vector<uint8_t> packed = fx_pack(b);
    // The same box with one more constructor node of that id behind its controls.
    SDP_ADM *in = sdp_oprdl(nullptr, packed.data(), static_cast<uint32_t>(packed.size()));
    SDP_ADM *out = sdp_open(nullptr, 256);
    sdp_naplev(out, 1, 1, 4, 1025);
    sdp_nrdlev(in);
    sdp_apbid(in, out);
    sdp_naplev(out, 1, 2, 4, c.nid);
    sdp_naplev(out, 0, 2, 4, 0);
    sdp_append(out, 1, 0, 2, 6, 201, 3, "44");
    sdp_eaplev(out);
    sdp_eaplev(out);
    sdp_eaplev(out);
    std::vector<uint8_t> extra(sdp_buffer(out), sdp_buffer(out) + sdp_bufused(out));
    sdp_close(out);
    sdp_close(in);
    EXPECT_EQ(unpack(extra), c.rc);
  }
  // Controls of every kind that needs no library.
  fx_box all(fx_frame("Kinds", 200, 200));
  const int kinds[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
  const uint32_t classes[] = {WCN_BUTTON, WCN_BUTTON, WCN_BUTTON, WCN_ENTRYFIELD, WCN_LISTBOX, WCN_COMBOBOX, WCN_STATIC,
                              WCN_STATIC, WCN_STATIC, WCN_MLE, WCN_SPINBUTTON, WCN_SLIDER, WCN_VALUESET};
  for (size_t i = 0; i < std::size(kinds); ++i)
    all.controls.push_back(fx_control(kinds[i], {classes[i], "", SS_TEXT | WS_VISIBLE, 0, 0, 10, 10, 0},
                                      {fx_text(107, "c" + std::to_string(i))}));
  fx_control group(7, {WCN_STATIC, "G", SS_GROUPBOX | WS_VISIBLE, 0, 0, 90, 90, 0}, {fx_text(107, "grp")});
  group.members.push_back(fx_control(2, {WCN_BUTTON, "r", BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 0, 9, 9, 0},
                                     {fx_text(107, "r1")}));
  all.controls.push_back(group);
  ASSERT_EQ(unpack(all), 0);
  EXPECT_EQ(box->count, static_cast<int>(std::size(kinds)) + 2);
  EXPECT_STREQ(entry(static_cast<int>(std::size(kinds)) + 1).name, "r1");
}

TEST_F(DbrUnpack, ColourTexts) {
  struct colour_case {
    const char *text;  // null: no item
    int rc;
    uint32_t rgb;
    int system;
  };
  const colour_case cases[] = {
      {"RGB(255,0,128)", 0, 0xFF0080, 0}, {"Light Gray", 0, 0xC0C0C0, 0}, {"Brown", 0, 0x646400, 0},
      {"RGB(300,1,002)", 0, 0x2C0102, 0}, {nullptr, 0, 0, 1},            {"RGB(255,0,128) ", 51, 0, 0},
      {"RGB(255,128)", 51, 0, 0},         {"rgb(255,0,128)", 51, 0, 0},  {"", 51, 0, 0},
      {"light gray", 51, 0, 0},           {"RGB(1,2,3,4)", 51, 0, 0},    {"RGB(1234,2,3)", 51, 0, 0},
  };
  for (const colour_case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    for (int id : {DBR_I_BACKCOLOR, DBR_I_FONTCOLOR}) {
      std::vector<fx_attr> attrs;
      if (c.text) attrs.push_back(fx_text(id, c.text));
      ASSERT_EQ(unpack(one_push(attrs)), c.rc);
      if (c.rc) continue;
      const dbr_ctldata &d = box->table[0];
      const dbr_color *col = id == DBR_I_BACKCOLOR ? d.color.get() : d.font->color.get();
      EXPECT_EQ(dbr_color_getRGB(col), c.rgb);
      EXPECT_EQ(dbr_color_isSystemColor(col), c.system);
      EXPECT_EQ(dbr_font_getInherit(d.font.get()), 1);  // fonts stay inherited
    }
  }
  // The box's own colours and font.
  fx_box b = one_push();
  b.attrs = {fx_text(DBR_I_BACKCOLOR, "Light Cyan"), fx_text(DBR_I_FONTNAME, "Courier"), fx_number(DBR_I_FONTSIZE, 12)};
  ASSERT_EQ(unpack(b), 0);
  EXPECT_EQ(box->background->rgb, 0x00FFFFu);
  EXPECT_EQ(box->font->face, "Courier");
  EXPECT_EQ(box->font->size, 12);
  EXPECT_EQ(box->font->inherit, 1);
  b.attrs = {fx_text(DBR_I_BACKCOLOR, "Pink")};
  EXPECT_EQ(unpack(b), 51);
}

TEST_F(DbrUnpack, TemplateKinds) {
  // Without item 205 the image's first bytes decide.
  fx_box pm = one_push();
  pm.kind205 = -1;
  ASSERT_EQ(unpack(pm), 0);
  EXPECT_EQ(box->tmplKind, 0);
  EXPECT_EQ(box->converted, nullptr);
  EXPECT_EQ(box->image[0], 0xFF);
  EXPECT_EQ(box->image[1], 0x04);
  EXPECT_EQ(box->image[2], 0x00);
  fx_box win = notice_box();
  win.kind205 = -1;
  ASSERT_EQ(unpack(win), 0);
  EXPECT_EQ(box->tmplKind, 2);
  ASSERT_NE(box->converted, nullptr);
  EXPECT_EQ(box->count, 2);
  // Converted: the n-th control node has the n-th item.
  EXPECT_STREQ(entry(0).name, "line1");
  EXPECT_STREQ(entry(1).name, "line2");
  EXPECT_EQ(tmpl_id(1), 0x0801);
  for (int kind : {1, 3, 5}) {
    SCOPED_TRACE(kind);
    fx_box b = one_push();
    b.kind205 = kind;
    EXPECT_EQ(unpack(b), kind == 1 ? 0 : 27);
  }
  fx_box bad_win = notice_box();
  bad_win.image.resize(bad_win.image.size() - 5);  // the Windows template runs past its block
  EXPECT_EQ(unpack(bad_win), 27);
}

TEST_F(DbrUnpack, ControlTableEntries) {
  fx_box b(fx_frame("Entries", 200, 200));
  b.attrs = {fx_proc(DBR_I_PRE, "a = 1"), fx_proc(DBR_I_POST, "a = 2"), fx_text(DBR_I_HELP, "box help")};
  b.controls.push_back(fx_push("pay", "Pay", BS_DEFAULT, 0, 0,
                               {fx_proc(DBR_I_SEL, "a = 3"), fx_text(DBR_I_SELECT, "k3/24"),
                                fx_text(DBR_I_PREACTION, "reject"), fx_text(DBR_I_ODNORMAL, "lib.normal"),
                                fx_text(DBR_I_ODNORMAL + 2, ""), fx_text(DBR_I_HELP, "push help"),
                                fx_proc(DBR_I_GF, "a = 4")}));
  fx_control nameless(DBR_PUSH, {WCN_BUTTON, "x", WS_DISABLED, 5, 6, 7, 8, 0}, {fx_proc(DBR_I_SEL, "a = 5")});
  b.controls.push_back(nameless);
  b.controls.push_back(fx_control(DBR_STATIC, {WCN_STATIC, "", SS_FGNDRECT | WS_VISIBLE, 0, 0, 9, 9, 0},
                                  {fx_text(107, "rect")}));
  b.controls.push_back(fx_control(DBR_STATIC, {WCN_STATIC, "", SS_BKGNDFRAME | WS_VISIBLE, 0, 0, 9, 9, 0},
                                  {fx_text(107, "frame"), fx_text(DBR_I_BACKCOLOR, "Red")}));
  b.controls.push_back(fx_control(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE, 0, 0, 9, 9, 0}, {fx_text(107, "s1")}));
  b.controls.push_back(fx_control(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE, 0, 0, 9, 9, 0},
                                  {fx_text(107, "s2"), fx_number(DBR_I_MIN, -5), fx_number(DBR_I_MAX, 5)}));
  b.controls.push_back(fx_control(DBR_EDIT, {WCN_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 9, 9, 0},
                                  {fx_text(107, "e"), fx_text(DBR_I_PICTURE, "ZZ9.99"), fx_text(DBR_I_ORIGIN, "no"),
                                   fx_text(DBR_I_AUTOEOI, "yes")}));
  b.controls.push_back(fx_control(DBR_MLE, {WCN_MLE, "", WS_VISIBLE, 0, 0, 9, 9, 0}, {fx_text(107, "m")}));
  b.controls.back().node = DBR_EDIT;  // the editor writes multi-line entries as node 4
  b.controls.back().kind = DBR_MLE;
  b.controls.push_back(fx_control(DBR_SPIN, {WCN_SPINBUTTON, "", WS_VISIBLE, 0, 0, 9, 9, 0},
                                  {fx_text(107, "sp"), fx_text(DBR_I_SPINSET, "range"), fx_number(DBR_I_MAX, 9)}));
  ASSERT_EQ(unpack(b), 0);
  EXPECT_NE(box->pre, nullptr);
  EXPECT_EQ(sdp_nid(box->post), DBR_I_POST);
  EXPECT_STREQ(box->help, "box help");
  // A push button reads its own items, not those of other kinds.
  const dbr_ctlinfo &pay = entry(0);
  EXPECT_STREQ(pay.name, "pay");
  EXPECT_EQ(sdp_nid(pay.at(DBR_I_SEL)), DBR_I_SEL);
  EXPECT_STREQ(dbr_item_text(pay.at(DBR_I_SELECT)), "k3/24");
  EXPECT_EQ(pay.at(DBR_I_GF), nullptr);
  EXPECT_EQ(pay.reject, 1);
  EXPECT_EQ(pay.od[0], "lib.normal");
  EXPECT_EQ(pay.od[2], "");
  EXPECT_STREQ(pay.help, "push help");
  EXPECT_EQ(pay.flags, 0u);
  EXPECT_EQ(tmpl_id(0), DBR_PUSH << 8 | 0);
  // Without item 107 only the template item and the flags.
  const dbr_ctlinfo &n = entry(1);
  EXPECT_FALSE(n.named);
  EXPECT_STREQ(n.name, "");
  EXPECT_EQ(n.at(DBR_I_SEL), nullptr);
  EXPECT_EQ(n.flags, 3u);  // disabled and not visible
  ASSERT_NE(n.tmpl, nullptr);
  // Rectangles and frames get their own kind in the template.
  EXPECT_EQ(tmpl_id(2) >> 8, DBR_RECT);
  EXPECT_EQ(tmpl_id(3) >> 8, DBR_FRAME);
  EXPECT_EQ(box->table[3].color->rgb, 0x800000u);
  EXPECT_EQ(entry(4).min, 0);
  EXPECT_EQ(entry(4).max, 100);
  EXPECT_STREQ(entry(4).tickRef, "TICK");
  EXPECT_EQ(entry(5).min, -5);
  EXPECT_EQ(entry(5).max, 5);
  EXPECT_STREQ(entry(6).picture, "ZZ9.99");
  EXPECT_EQ(entry(6).origin, 0);
  EXPECT_EQ(entry(6).autoEnd, 1);
  EXPECT_EQ(entry(6).decimalEnter, 1);
  EXPECT_STREQ(entry(7).name, "m");
  EXPECT_EQ(tmpl_id(7) >> 8, DBR_MLE);
  EXPECT_EQ(entry(8).range, 1);
  EXPECT_EQ(entry(8).max, 9);
  EXPECT_STREQ(entry(8).listRef, "LIST");
  // A static control of another style.
  fx_box icon(fx_frame("Icon"));
  icon.controls.push_back(fx_control(DBR_STATIC, {WCN_STATIC, "", SS_ICON | WS_VISIBLE, 0, 0, 9, 9, 0}, {fx_text(107, "i")}));
  EXPECT_EQ(unpack(icon), 27);
}

// A control id whose low byte is not below the control count, or repeats,
// would index past the control table: refused.
TEST_F(DbrUnpack, ControlIdsMustIndexTheTable) {
  struct id_case {
    const char *what;
    uint16_t first, second;
    int rc;
  };
  const id_case cases[] = {{"distinct", 0x101, 0x100, 0}, {"past the count", 0x100, 0x102, 27},
                           {"repeated", 0x101, 0x101, 27}, {"far past", 0x1FF, 0x100, 27}};
  for (const id_case &c : cases) {
    SCOPED_TRACE(c.what);
    fx_box b(fx_frame("Ids"));
    b.controls.push_back(fx_push("a", "A", 0, 0, 0));
    b.controls.push_back(fx_push("b", "B", 0, 60, 0));
    b.controls[0].item.id = c.first;
    b.controls[1].item.id = c.second;
    EXPECT_EQ(unpack(b), c.rc);
  }
}

TEST_F(DbrUnpack, ByteFixturesAreWhatTheWriterMakes) {
  // tests/data: a small box, and the notice box around the hand-made
  // Windows template notice.res; both checked by hand against the packed
  // format. VEQ_REF_UPDATE=1 writes them anew.
  for (auto &[name, bytes] : fixtures()) {
    std::string path = std::string(VEQ_TEST_DATA) + "/" + name;
    if (const char *u = std::getenv("VEQ_REF_UPDATE"); u && std::string(u) == "1")
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(read_bytes(path), bytes) << path;
    ASSERT_EQ(unpack(read_bytes(path)), 0) << path;
  }
  ASSERT_EQ(unpack(read_bytes(std::string(VEQ_TEST_DATA) + "/small.dbx")), 0);
  ASSERT_EQ(box->count, 2);
  EXPECT_STREQ(entry(0).name, "msg");
  EXPECT_STREQ(entry(1).name, "ok");
  EXPECT_STREQ(dbr_item_text(entry(1).at(DBR_I_SELECT)), "k3/24");
  EXPECT_EQ(tmpl_id(1), DBR_PUSH << 8 | 1);
  ASSERT_EQ(unpack(read_bytes(std::string(VEQ_TEST_DATA) + "/notice.dbx")), 0);
  EXPECT_EQ(box->tmplKind, 2);
}

// Packed objects from a file are not trusted.
TEST_F(DbrUnpack, DamagedObjectsAreRefused) {
  fx_box b = one_push({fx_proc(DBR_I_SEL, "a = 1")});
  fx_control group(7, {WCN_STATIC, "G", SS_GROUPBOX | WS_VISIBLE, 0, 0, 90, 90, 0},
                   {fx_text(107, "grp"), fx_bytes(204, {1, 1})});
  group.members.push_back(fx_control(2, {WCN_BUTTON, "r", BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 0, 9, 9, 0},
                                     {fx_text(107, "r1")}));
  b.controls.push_back(group);
  std::vector<uint8_t> good = fx_pack(b);
  ASSERT_EQ(unpack(good), 0);
  // Cut anywhere.
  for (size_t n = 0; n < good.size(); ++n) {
    int rc = unpack(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
    EXPECT_TRUE(rc == 27 || rc == 51 || rc == -1) << n << ": " << rc;
  }
  struct damage_case {
    const char *what;
    fx_box box;
    int rc;
  };
  auto with = [&](auto change) {
    fx_box d = b;
    change(d);
    return d;
  };
  const damage_case cases[] = {
      {"item 204 counts more than it holds", with([](fx_box &d) { d.controls[1].attrs[1] = fx_bytes(204, {3, 1}); }), 27},
      {"item 204 empty", with([](fx_box &d) { d.controls[1].attrs[1] = fx_bytes(204, {}); }), 27},
      {"control item 201 past the template", with([](fx_box &d) { d.controls[0].attrs.push_back(fx_number(201, 9000)); }), 27},
      {"control item 201 inside an item", with([](fx_box &d) { d.controls[0].attrs.push_back(fx_number(201, 50)); }), 27},
      {"control item 201 on the frame", with([](fx_box &d) { d.controls[0].attrs.push_back(fx_number(201, 14)); }), 27},
      {"template offset past the image", with([](fx_box &d) { d.offset = 4000; }), 27},
      {"template offset 0", with([](fx_box &d) { d.offset = 0; }), 27},
      {"a name without its NUL", with([](fx_box &d) { d.controls[0].attrs[0] = fx_bytes(107, {'a', 'b'}); d.controls[0].attrs[0].type = 7; }), 0},
  };
  for (const damage_case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unpack(c.box), c.rc);
  }
  // A frame whose children count passes its items.
  std::vector<uint8_t> more = good;
  size_t frame = 0;
  for (size_t i = 0; i + 3 < more.size(); ++i)
    if (more[i] == 0xFF && more[i + 1] == 0x04 && more[i + 2] == 0x00 && more[i + 3] == 0xFF) frame = i + 12 + 14;
  ASSERT_NE(frame, 0u);
  more[frame + 2] = 9;
  EXPECT_EQ(unpack(more), 27);
  // A template size larger than the image.
  std::vector<uint8_t> big = good;
  big[frame - 14] = 0xFF;
  big[frame - 13] = 0x7F;
  EXPECT_EQ(unpack(big), 27);
  // A length byte past its constructor.
  std::vector<uint8_t> over = good;
  over[3 + 4 + 4] = 0xFA;
  EXPECT_NE(unpack(over), 0);
}

TEST_F(DbrUnpack, DeeperThanThePacketAllows) {
  // Group boxes nested 40 deep: the packet reader refuses the levels.
  fx_box b(fx_frame("Deep"));
  fx_control inner(7, {WCN_STATIC, "G", SS_GROUPBOX | WS_VISIBLE, 0, 0, 9, 9, 0}, {fx_text(107, "g")});
  for (int i = 0; i < 40; ++i) {
    fx_control outer(7, {WCN_STATIC, "G", SS_GROUPBOX | WS_VISIBLE, 0, 0, 9, 9, 0}, {fx_text(107, "g")});
    outer.members.push_back(inner);
    inner = outer;
  }
  b.controls.push_back(inner);
  EXPECT_EQ(unpack(b), 27);
}

TEST_F(DbrUnpack, LibrariesOfTheControls) {
  fx_box b(fx_frame("Graphs"));
  for (const char *n : {"g1", "g2"}) {
    b.controls.push_back(fx_control(DBR_GRAPH, {0, "", WS_VISIBLE, 0, 0, 50, 50, 0}, {fx_text(107, n)}));
    b.controls.back().item.name = "VeqGraphControl";
  }
  std::vector<uint8_t> packed = fx_pack(b);
  setenv("VEQ_LIBPATH", "/nonexistent", 1);
  int rc = 0;
  // Off the library path, "veqged$$" is the graph editor's own library on
  // the program's run path: its load registers the graph window class, so
  // the box is made with its graph controls; its end frees the library.
  DbrBox *own = make(packed, &rc);
  ASSERT_NE(own, nullptr) << rc;
  EXPECT_NE(control(own, DBR_GRAPH << 8 | 0), 0u);
  end(own);
  setenv("VEQ_LIBPATH", DBR_TEST_LIBDIR, 1);
  DbrBox *box = make(packed, &rc);
  ASSERT_NE(box, nullptr) << rc;
  std::string lib = std::string(DBR_TEST_LIBDIR) + "/libveqgedp2.so";
  void *h = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  auto loads = reinterpret_cast<int (*)()>(dlsym(h, "dbr_testlib_loads"));
  EXPECT_EQ(loads(), 1);  // two graph controls, one load
  dlclose(h);
  // The controls of the library's class are there.
  EXPECT_NE(control(box, DBR_GRAPH << 8 | 0), 0u);
  EXPECT_NE(control(box, DBR_GRAPH << 8 | 1), 0u);
  end(box);  // the box's end frees the library
  EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  setenv("VEQ_LIBPATH", "/nonexistent", 1);
  fx_box lbx(fx_frame("Lbx"));
  lbx.controls.push_back(fx_control(DBR_LBXLIB, {0, "", WS_VISIBLE, 0, 0, 50, 50, 0}, {fx_text(107, "l")}));
  EXPECT_EQ(unpack(lbx), 51);  // no list-box library
}

}  // namespace

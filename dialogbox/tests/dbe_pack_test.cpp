// The packed object as the control plug-in reads and writes it: template
// kinds, the shape of what ctlPack writes, styles prepared for editing and
// brought back by packing, and packed objects that must be refused.
#include <cstdlib>
#include <functional>

#include "dbe_fixture.h"
#include "dbe_int.h"
#include "dbox_samples.h"

namespace dbe_pack_test {

using namespace dbetest;

// The constructor tree of a packet: "1025[0 8[0]]".
std::string tree(SDP_ADM *h) {
  std::string out;
  for (SDP_ITEM *it = sdp_first(h); it; it = sdp_next(h, SDP_ANY)) {
    if (!sdp_constr(it)) continue;
    if (!out.empty()) out += " ";
    out += std::to_string(sdp_nid(it));
    if (sdp_nrdlev(h)) {
      std::string in = tree(h);
      sdp_erdlev(h);
      if (!in.empty()) out += "[" + in + "]";
    }
  }
  return out;
}
std::string tree(const std::vector<uint8_t> &b) {
  SDP_ADM *h = sdp_oprdl(nullptr, b.data(), static_cast<uint32_t>(b.size()));
  std::string t = h ? tree(h) : "";
  sdp_close(h);
  return t;
}

// The items of a box's header (node 0 of 1025): id -> data.
std::map<int, std::vector<uint8_t>> header_items(const std::vector<uint8_t> &b, int control = -1) {
  std::map<int, std::vector<uint8_t>> items;
  SDP_ADM *h = sdp_oprdl(nullptr, b.data(), static_cast<uint32_t>(b.size()));
  sdp_nrdlev(h);
  if (control >= 0) {
    int n = -1;
    for (SDP_ITEM *it = sdp_first(h); it; it = sdp_next(h, SDP_ANY))
      if (sdp_nid(it) != 0 && ++n == control) break;
    sdp_nrdlev(h);
  }
  sdp_search(h, SDP_ANY, 0);
  sdp_nrdlev(h);
  for (SDP_ITEM *it = sdp_first(h); it; it = sdp_next(h, SDP_ANY))
    items[sdp_nid(it)].assign(sdp_data(it), sdp_data(it) + sdp_dlength(it));
  sdp_close(h);
  return items;
}

// The template of a packed box's image and its n-th control item's style
// and id.
struct packed_template {
  std::vector<uint8_t> image;
  uint32_t off = 0;
  explicit packed_template(const std::vector<uint8_t> &b) {
    auto items = header_items(b);
    image = items[200];
    off = static_cast<uint32_t>(std::atoi(reinterpret_cast<const char *>(items[201].data())));
  }
  const uint8_t *item(int n) const {
    const uint8_t *t = image.data() + off;
    return t + dbe_le16(t + 6) + DBE_TITEM * (1 + n);
  }
  uint32_t style(int n) const { return dbe_le32(item(n) + 12); }
  int id(int n) const { return dbe_le16(item(n) + 24); }
  int codepage() const { return dbe_le16(image.data() + off + 4); }
  int ctl_word(int n, int at) const { return dbe_le16(image.data() + off + dbe_le16(item(n) + 28) + at); }
};

class DbePack : public DbeTest {};

// Without item 205 the image decides: a dialog entry of the platform's
// resource files is a template of the window system, any other entry
// (type 5) a Windows template that is converted.
TEST_F(DbePack, TheTemplateKindWithoutItem205) {
  fx_box pm(fx_frame("PM"));
  pm.kind205 = -1;
  pm.controls.push_back(fx_static("s", "Text", 7, 20));
  DbeBox *a = show(pm);
  ASSERT_NE(a->dlg, 0u);
  EXPECT_FALSE(a->converted);
  fx_box win = notice_box();
  win.kind205 = -1;
  DbeBox *b = show(win);
  ASSERT_NE(b->dlg, 0u);
  EXPECT_TRUE(b->converted);
  EXPECT_EQ(b->count, 2);
  EXPECT_EQ(Last(b), 0);
  EXPECT_EQ(attr(ctlCurrent(b), "name"), "line2");
  // Packed again, it is a template of this platform (kind 1).
  std::vector<uint8_t> p = pack(b);
  EXPECT_STREQ(reinterpret_cast<const char *>(header_items(p)[205].data()), "1");
  DbeBox *c = show(p);
  EXPECT_FALSE(c->converted);
  EXPECT_EQ(c->count, 2);
}

// A box without controls packs to its node with the header alone; its
// template takes the code page of the parent window's presentation space.
TEST_F(DbePack, ABoxWithoutControlsPacksItsHeaderAlone) {
  std::vector<uint8_t> bytes = fx_pack(fx_box(fx_frame("Empty")));
  DbeBox *box = show(bytes);
  dbe_put16(box->image2.data() + box->tmplOff + 4, 437);
  intptr_t rc = -1;
  std::vector<uint8_t> p = pack(box, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(tree(p), "1025[0]");
  PM_HPS ps = pm_getPS(runtime);
  const int cp = pm_gpiQueryCodePage(ps);
  pm_releasePS(runtime, ps);
  EXPECT_EQ(packed_template(p).codepage(), cp);
  auto items = header_items(p);
  EXPECT_EQ(items.count(200) + items.count(201) + items.count(205), 3u);
}

// The shape of a packed box: controls in order, group boxes with their
// members inside, radio buttons with their group, the window ids.
TEST_F(DbePack, TheTransferFormPacksInItsShape) {
  DbeBox *box = show(transfer_box());
  ASSERT_NE(box->dlg, 0u);
  intptr_t rc = -1;
  std::vector<uint8_t> p = pack(box, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(tree(p), "1025[0 8[0] 4[0] 8[0] 4[0] 8[0] 4[0] 3[0] 7[0 2[0] 2[0]] 4[0] 1[0] 8[0] 6[0] 5[0] 8[0] 13[0] 14[0]]");
  auto group = header_items(p, 7);
  EXPECT_EQ(group[204], (std::vector<uint8_t>{2, 8, 9}));
  EXPECT_STREQ(reinterpret_cast<const char *>(group[107].data()), "speed");
  // The multi-line entry field: node 4, its template id keeps kind 12.
  packed_template t(p);
  EXPECT_EQ(t.id(10) >> 8, DBR_MLE);
  auto memo = header_items(p, 8);
  EXPECT_STREQ(reinterpret_cast<const char *>(memo[107].data()), "memo");
  EXPECT_EQ(memo.count(201), 1u);
}

// Styles prepared for editing in the shown dialog, and what packing makes
// of them from the attributes.
TEST_F(DbePack, StylesPreparedForEditingAndRestoredByPacking) {
  fx_box b(fx_frame("Styles"));
  b.controls.push_back(fx_push("user", "U", BS_USERBUTTON, 7, 10, {fx_text(121, "NORMAL")}));
  b.controls.push_back(fx_push("plain", "P", BS_USERBUTTON, 7, 30));
  b.controls.push_back(fx_check("chk", "C", 7, 50));
  fx_control radio(DBR_RADIO, {WCN_BUTTON, "R", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, 7, 70, 40, 10, 0});
  radio.attrs = {fx_text(107, "r")};
  b.controls.push_back(radio);
  b.controls.push_back(fx_entry("dim", 60, 10));
  b.controls.back().item.style = (b.controls.back().item.style | WS_DISABLED) & ~WS_VISIBLE;
  fx_control slider(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE, 60, 30, 50, 10, 0, 0, {12, 0, 0, 0, 3, 0}});
  slider.attrs = {fx_text(107, "sl")};
  b.controls.push_back(slider);
  fx_control vs(DBR_VALUESET, {WCN_VALUESET, "", 4 | WS_VISIBLE, 60, 50, 50, 20, 0, 0, {12, 0, 0, 0, 2, 0, 2, 0}});
  vs.attrs = {fx_text(107, "vs")};
  b.controls.push_back(vs);
  fx_control rect(DBR_STATIC, {WCN_STATIC, "", SS_HALFTONEFRAME | WS_VISIBLE, 60, 80, 20, 10, 0});
  rect.attrs = {fx_text(107, "fr")};
  b.controls.push_back(rect);
  DbeBox *box = show(b);
  ASSERT_NE(box->dlg, 0u);
  auto working = [&](int n) { return dbe_le32(box->item(n) + 12); };
  EXPECT_EQ(working(0) & 0xF, BS_PUSHBUTTON);
  EXPECT_EQ(working(2) & 0xF, BS_CHECKBOX);
  EXPECT_EQ(working(3) & 0xF, BS_RADIOBUTTON);
  EXPECT_EQ(working(3) & (WS_GROUP | WS_TABSTOP), WS_GROUP);
  EXPECT_EQ(working(4) & (WS_DISABLED | WS_VISIBLE), WS_VISIBLE);
  EXPECT_EQ(working(7) & 0xF, SS_FGNDFRAME);
  EXPECT_EQ(box->frame()[12 + 3] & 0x40, 0);  // the frame is not disabled
  EXPECT_TRUE(pm_isWindowEnabled(pm_windowFromId(box->dlg, DBR_EDIT << 8 | 4)));
  // The attributes decide the packed styles.
  TLV_ADM *buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  tlv_witem(buf, TLV_TEXT, "rows", 0, "5");
  tlv_witem(buf, TLV_TEXT, "columns", 0, "6");
  _Name(box, "vs");
  EXPECT_EQ(SetAll(ctlCurrent(box), 0, buf), 0);
  _Name(box, "sl");
  EXPECT_EQ(Set(ctlCurrent(box), 0, "increments", "7"), 0);
  tlv_close(buf);
  buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  tlv_witem(buf, TLV_TEXT, "dimmed", 0, "no");
  tlv_witem(buf, TLV_TEXT, "appearance", 0, "visible");
  _Name(box, "dim");
  EXPECT_EQ(SetAll(ctlCurrent(box), 0, buf), 0);
  tlv_close(buf);
  intptr_t rc = -1;
  packed_template t(pack(box, &rc));
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(t.style(0) & 0xF, BS_USERBUTTON);  // drawn by its owner: a bitmap is named
  EXPECT_EQ(t.style(1) & 0xF, BS_PUSHBUTTON);
  EXPECT_EQ(t.style(2) & 0xF, BS_AUTOCHECKBOX);  // the packed copy keeps its own
  EXPECT_EQ(t.style(3) & (0xF | WS_TABSTOP), BS_AUTORADIOBUTTON | WS_TABSTOP);
  EXPECT_EQ(t.style(4) & (WS_DISABLED | WS_VISIBLE), WS_VISIBLE);
  EXPECT_EQ(t.ctl_word(5, 4), 7);
  EXPECT_EQ(t.ctl_word(6, 4), 5);
  EXPECT_EQ(t.ctl_word(6, 6), 6);
  EXPECT_EQ(t.style(7) & 0xF, SS_HALFTONEFRAME);
}

// Packed objects from files: each is refused with 27, never read past.
TEST_F(DbePack, BrokenObjectsAreRefused) {
  auto base = [] {
    fx_box b(fx_frame("Box"));
    b.controls.push_back(fx_static("a", "A", 7, 20));
    b.controls.push_back(fx_group("g", "G", 1, 7, 40, {{"r1", "One"}, {"r2", "Two"}}));
    return b;
  };
  std::vector<std::pair<const char *, std::vector<uint8_t>>> cases;
  {  // two controls whose ids share a low byte
    fx_box b = base();
    b.controls[0].item.id = DBR_STATIC << 8 | 2;
    cases.push_back({"shared slot", fx_pack(b)});
  }
  {  // member bytes whose count passes the item
    fx_box b = base();
    b.controls[1].attrs[1] = fx_bytes(204, {5, 2, 3});
    cases.push_back({"member count", fx_pack(b)});
  }
  {  // an offset outside the template
    fx_box b = base();
    b.controls[0].attrs.push_back(fx_number(201, 4000));
    cases.push_back({"offset", fx_pack(b)});
  }
  {  // an offset that names the frame
    fx_box b = base();
    b.controls[0].attrs.push_back(fx_number(201, 14));
    cases.push_back({"frame offset", fx_pack(b)});
  }
  {  // a template offset past the image
    fx_box b = base();
    b.offset = 9000;
    cases.push_back({"template offset", fx_pack(b)});
  }
  {  // no name
    fx_box b = base();
    b.controls[0].attrs.clear();
    cases.push_back({"no name", fx_pack(b)});
  }
  {  // an unknown node
    fx_box b = base();
    b.controls[0].node = 16;
    cases.push_back({"node 16", fx_pack(b)});
  }
  {  // a template whose length passes the image
    std::vector<uint8_t> p = fx_pack(base());
    SDP_ADM *h = sdp_oprdl(nullptr, p.data(), static_cast<uint32_t>(p.size()));
    sdp_nrdlev(h);
    sdp_search(h, SDP_ANY, 0);
    sdp_nrdlev(h);
    uint8_t *img = sdp_data(sdp_search(h, SDP_ANY, 200));
    dbe_put16(img + 12, 0xF000);
    sdp_close(h);
    cases.push_back({"template length", p});
  }
  {  // group boxes nested deeper than 39 levels (written item by item: a
     // writer's levels stop at 39)
    const int depth = 45;
    fx_box flat(fx_frame("Deep"));
    for (int i = 0; i < depth; ++i) flat.controls.push_back(fx_group("g", "G", i, 0, 0, {}));
    std::vector<uint8_t> tmpl = fx_template(flat), image = fx_resheader(static_cast<uint32_t>(tmpl.size()));
    image.insert(image.end(), tmpl.begin(), tmpl.end());
    std::vector<uint8_t> cur;
    for (int i = depth - 1; i >= 0; --i) {
      SDP_ADM *h = sdp_open(nullptr, 256);
      sdp_naplev(h, 1, 2, 4, DBR_GROUP);
      sdp_naplev(h, 0, 2, 4, 0);
      std::string off = std::to_string(PM_DLGT_HEAD + PM_DLGT_ITEM * (1 + i));
      sdp_append(h, 1, 0, 2, 6, 201, static_cast<uint32_t>(off.size() + 1), off.c_str());
      sdp_append(h, 1, 0, 2, 7, 107, 2, "g");
      sdp_eaplev(h);
      if (!cur.empty()) sdp_apitem(cur.data(), h);
      sdp_eaplev(h);
      cur.assign(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
      sdp_close(h);
    }
    SDP_ADM *h = sdp_open(nullptr, 1024);
    sdp_naplev(h, 1, 1, 4, 1025);
    sdp_naplev(h, 0, 2, 4, 0);
    sdp_append(h, 1, 0, 2, 4, 200, static_cast<uint32_t>(image.size()), image.data());
    sdp_append(h, 1, 0, 2, 6, 201, 3, "12");
    sdp_eaplev(h);
    sdp_apitem(cur.data(), h);
    sdp_eaplev(h);
    cases.push_back({"deep", std::vector<uint8_t>(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h))});
    sdp_close(h);
  }
  {  // a truncated packet
    std::vector<uint8_t> p = fx_pack(base());
    p.resize(p.size() - 9);
    cases.push_back({"truncated", p});
  }
  for (auto &[what, bytes] : cases) {
    SCOPED_TRACE(what);
    intptr_t r = 0;
    DbeBox *box = show(bytes, &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ctlError(box), 27);
    EXPECT_EQ(box->dlg, 0u);
  }
  EXPECT_EQ(host().windows, 0);
}

// Every prefix of a packed box: refused or shown, never a crash.
TEST_F(DbePack, EveryPrefixOfAPackedBox) {
  std::vector<uint8_t> p = fx_pack(transfer_box());
  for (size_t n = 4; n < p.size(); n += 7) {
    std::vector<uint8_t> cut(p.begin(), p.begin() + static_cast<long>(n));
    // The first node's length is kept: the reader sees its end past the bytes.
    DbeBox *box = ctlInit(0, runtime, runtime, kTestHost, &callbacks(), "t", 0, 0, 640, 480, "");
    SDP_ADM *h = sdp_oprdl(nullptr, cut.data(), static_cast<uint32_t>(cut.size()));
    if (h) {
      EXPECT_EQ(ctlExecute(box, kTestHost, &callbacks(), h, 1), -1) << n;
      sdp_close(h);
    }
    ctlExit(box);
  }
}

}  // namespace dbe_pack_test

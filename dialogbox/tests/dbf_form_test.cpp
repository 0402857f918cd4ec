// The form plug-in (veqdbfp2) without windows: form data made from packed
// boxes and their templates, the derived attributes, packing back, the
// exchange requests of the control plug-in and the calls from VEQ-Basic.
#include <algorithm>
#include <cstdlib>

#include "dbe_fixture.h"

namespace dbf_form_test {

using namespace dbetest;

// The form data of a packed box, made as the control plug-in makes it.
struct forms {
  std::vector<uint8_t> bytes;
  SDP_ADM *h = nullptr;
  DbfForm *root = nullptr;
  std::vector<DbfForm *> controls;  // in node order (top level)
  explicit forms(std::vector<uint8_t> b) : bytes(std::move(b)) {
    h = sdp_oprdl(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
    SDP_ITEM *boxNode = sdp_current(h);
    sdp_nrdlev(h);
    sdp_search(h, SDP_ANY, 0);
    sdp_nrdlev(h);
    const uint8_t *tmpl = sdp_data(sdp_search(h, SDP_ANY, 200)) + 12;
    sdp_erdlev(h);
    sdp_erdlev(h);
    DBF_UNPACKBLOCK block{nullptr, tmpl};
    root = frmUnpack(nullptr, h, boxNode, &block);
    sdp_nrdlev(h);
    for (SDP_ITEM *n = sdp_first(h); n; n = sdp_next(h, SDP_ANY)) {
      if (sdp_nid(n) == 0) continue;
      sdp_nrdlev(h);
      sdp_search(h, SDP_ANY, 0);
      sdp_nrdlev(h);
      long off = std::strtol(reinterpret_cast<const char *>(sdp_data(sdp_search(h, SDP_ANY, 201))), nullptr, 10);
      sdp_erdlev(h);
      sdp_erdlev(h);
      block.item = tmpl + off;
      controls.push_back(frmUnpack(nullptr, h, n, &block));
    }
    sdp_erdlev(h);
  }
  ~forms() {
    if (root) frmRemove(root);
    sdp_close(h);
  }
};

// Packs form data; the node id and the ids of its header's items.
struct packed {
  intptr_t rc = -1;
  int node = -1;
  std::vector<int> ids;
  std::vector<std::vector<uint8_t>> data;
};
packed pack(DbfForm *f) {
  packed p;
  SDP_ADM *out = sdp_open(nullptr, 256);
  p.rc = frmPack(f, nullptr, out);
  if (p.rc == 0) {
    SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(out), sdp_bufused(out));
    p.node = sdp_nid(sdp_current(r));
    sdp_nrdlev(r);
    sdp_search(r, SDP_ANY, 0);
    sdp_nrdlev(r);
    for (SDP_ITEM *it = sdp_first(r); it; it = sdp_next(r, SDP_ANY)) {
      p.ids.push_back(sdp_nid(it));
      p.data.emplace_back(sdp_data(it), sdp_data(it) + sdp_dlength(it));
    }
    sdp_close(r);
  }
  sdp_close(out);
  return p;
}

class DbfForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

TEST_F(DbfForms, AControlNodeBeforeItsDialogGivesNull) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_static("s", "Text", 7, 20));
  std::vector<uint8_t> bytes = fx_pack(b);
  SDP_ADM *h = sdp_oprdl(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
  sdp_nrdlev(h);
  SDP_ITEM *control = sdp_search(h, SDP_ANY, DBR_STATIC);
  ASSERT_NE(control, nullptr);
  uint8_t item[30] = {};
  DBF_UNPACKBLOCK block{nullptr, item};
  EXPECT_EQ(frmUnpack(nullptr, h, control, &block), nullptr);
  sdp_close(h);
}

// The attributes taken from the template: position and size as signed
// numbers, the kind name, appearance, texts and the kinds' own ones.
TEST_F(DbfForms, DerivedAttributesComeFromTheTemplate) {
  fx_box b(fx_frame("Transfer"));
  b.controls.push_back(fx_static("s", "Text", 7, 20));
  b.controls.push_back(fx_static("t", "", -2, 30));
  b.controls.back().item.style = SS_FGNDFRAME | WS_DISABLED;
  b.controls.push_back(fx_mle("memo", 5, 5, 60, 30));
  b.controls.back().node = DBR_EDIT;  // as the editor writes it; the template id keeps 12
  b.controls.back().kind = DBR_MLE;
  b.controls.back().item.style |= MLS_WORDWRAP;
  b.controls.push_back(fx_list("l", "L", 0, 0, LS_EXTENDEDSEL));
  b.controls.push_back(fx_combo("c", "C", 0, 0, CBS_DROPDOWNLIST));
  fx_control slider(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE, 1, 2, 50, 10, 0, 0, {0, 0, 0, 0, 9, 0}});
  slider.attrs = {fx_text(107, "sl")};
  b.controls.push_back(slider);
  fx_control vs(DBR_VALUESET, {WCN_VALUESET, "", 4 /* VS_TEXT */ | WS_VISIBLE, 1, 2, 50, 10, 0, 0,
                               {0, 0, 0, 0, 2, 0, 3, 0}});
  vs.attrs = {fx_text(107, "vs")};
  b.controls.push_back(vs);
  forms f(fx_pack(b));
  ASSERT_NE(f.root, nullptr);
  ASSERT_EQ(f.controls.size(), 7u);
  struct row {
    DbfForm *form;
    const char *name, *value;
  } rows[] = {
      {f.root, "type", "dbox"},           {f.root, "title", "Transfer"},     {f.root, "xpos", "+40"},
      {f.controls[0], "xpos", "+7"},      {f.controls[0], "type", "static"}, {f.controls[0], "text", "Text"},
      {f.controls[0], "appearance", "visible"}, {f.controls[0], "dimmed", "no"}, {f.controls[0], "cont_type", "text"},
      {f.controls[1], "xpos", "-2"},      {f.controls[1], "appearance", "invisible"},
      {f.controls[1], "dimmed", "yes"},   {f.controls[1], "cont_type", "frame"}, {f.controls[1], "text", ""},
      {f.controls[2], "type", "edit"},    {f.controls[2], "input_scope", "multi"},
      {f.controls[2], "word_wrap", "yes"}, {f.controls[3], "sel_scope", "extended"},
      {f.controls[3], "item_sort", "no"}, {f.controls[4], "cb_type", "drop-down-list"},
      {f.controls[5], "increments", "9"}, {f.controls[6], "rows", "2"},   {f.controls[6], "columns", "3"},
      {f.controls[6], "cont_type", "text"}, {f.controls[6], "type", "valueset"},
  };
  for (const row &r : rows) EXPECT_EQ(attr(r.form, r.name), r.value) << r.name;
}

// An attribute packed with zero length is not written back; an absent one
// unpacks as an empty attribute (and is not packed either), except the
// window id, which the template item's id stands in for.
TEST_F(DbfForms, EmptyAndAbsentAttributesAreNotPacked) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_push("ok", "OK", 0, 8, 8, {fx_text(110, ""), fx_bytes(104, {}), fx_text(106, "k3/24")}));
  forms f(fx_pack(b));
  ASSERT_EQ(f.controls.size(), 1u);
  EXPECT_EQ(attr(f.controls[0], "help_info"), "");
  EXPECT_EQ(attr(f.controls[0], "pre_action"), "");  // absent
  packed p = pack(f.controls[0]);
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.node, DBR_PUSH);
  EXPECT_EQ(p.ids, (std::vector<int>{107, 106, 202}));
  // Without item 202 the window id is the template item's id.
  EXPECT_EQ(attr(f.controls[0], "wid"), std::to_string(DBR_PUSH << 8 | 0));
}

// Every attribute of the packet present: each kind packs exactly its row's
// attributes, in the row's order.
TEST_F(DbfForms, EachKindPacksItsRowInOrder) {
  auto type_of = [](int n) {
    if ((n >= 100 && n <= 105) || n == 143 || n == 146 || n == 148 || n == 149 || (n >= 151 && n <= 154) ||
        n == 157 || n == 158)
      return 4;
    return n == 126 || n == 127 || n == 130 || n == 131 || n == 132 || n == 133 || n == 139 || n == 202 ? 6 : 7;
  };
  std::vector<fx_attr> all;
  for (int n = 159; n >= 100; --n) {
    int t = type_of(n);
    all.push_back(t == 4 ? fx_bytes(n, {1, 2, 3}) : t == 6 ? fx_number(n, 1) : fx_text(n, "x"));
  }
  all.push_back(fx_number(202, 5));
  const std::map<int, size_t> counts = {{1, 25}, {2, 20}, {3, 21}, {4, 26}, {5, 25},  {6, 26},  {7, 13},  {8, 12},
                                        {9, 5},  {10, 7}, {11, 25}, {13, 24}, {14, 27}, {15, 24}, {18, 17}, {19, 11}};
  for (auto [kind, count] : counts) {
    SCOPED_TRACE(kind);
    fx_box b(fx_frame("Box"));
    b.attrs = all;
    fx_control c(kind, {WCN_STATIC, "", SS_TEXT, 0, 0, 10, 10, 0});
    c.attrs = all;
    b.controls.push_back(c);
    forms f(fx_pack(b));
    ASSERT_EQ(f.controls.size(), 1u);
    ASSERT_NE(f.controls[0], nullptr);
    packed p = pack(f.controls[0]);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.node, kind);
    EXPECT_EQ(p.ids.size(), count);
    if (kind == 14) {
      EXPECT_EQ(p.ids, (std::vector<int>{107, 102, 103, 104, 146, 147, 148, 149, 150, 128, 129, 135, 136, 110, 202,
                                         130, 131, 126, 127, 138, 139, 140, 141, 142, 143, 144, 145}));
    }
    if (kind == 9) {
      EXPECT_EQ(p.ids, (std::vector<int>{135, 136, 107, 115, 202}));
    }
    if (kind == 1) {
      packed d = pack(f.root);
      ASSERT_EQ(d.rc, 0);
      EXPECT_EQ(d.node, 1025);
      EXPECT_EQ(d.ids, (std::vector<int>{100, 101, 149, 150, 135, 136, 110, 138, 139, 140, 141, 142, 143, 144, 145}));
    }
  }
}

// The "type" of a static set from VEQ-Basic decides the packed kind.
TEST_F(DbfForms, AStaticSetToBitmapPacksAsABitmap) {
  struct {
    const char *type;
    intptr_t rc;
    int node;
  } cases[] = {{"bitmap", 0, DBR_BITMAP}, {"static", 0, DBR_STATIC}, {"listbox", 6, -1}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.type);
    fx_box b(fx_frame("Box"));
    b.controls.push_back(fx_static("s", "Text", 7, 20));
    forms f(fx_pack(b));
    EXPECT_EQ(Set(f.controls[0], 0, "type", c.type), 0);
    packed p = pack(f.controls[0]);
    EXPECT_EQ(p.rc, c.rc);
    EXPECT_EQ(p.node, c.node);
  }
  // On any other kind "type" is not an attribute: ignored.
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_entry("e", 7, 20));
  forms f(fx_pack(b));
  EXPECT_EQ(Set(f.controls[0], 0, "type", "bitmap"), 0);
  EXPECT_EQ(attr(f.controls[0], "type"), "edit");
}

TEST_F(DbfForms, ALogicalFontWithoutAFontNameIsNotPacked) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_static("s", "Text", 7, 20, {fx_bytes(143, {1, 2, 3, 4})}));
  b.controls.push_back(fx_static("t", "Text", 7, 30, {fx_text(138, "Helv"), fx_bytes(143, {1, 2, 3, 4})}));
  forms f(fx_pack(b));
  EXPECT_EQ(pack(f.controls[0]).ids, (std::vector<int>{107, 202}));
  EXPECT_EQ(pack(f.controls[1]).ids, (std::vector<int>{107, 202, 138, 143}));
}

// Procedures keep their packet item: packed again, the bytes are the same.
TEST_F(DbfForms, ProceduresPackAsTheyCame) {
  std::vector<uint8_t> code = fx_compile("a = 1\n");
  ASSERT_FALSE(code.empty());
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_push("ok", "OK", 0, 8, 8, {fx_bytes(104, code)}));
  forms f(fx_pack(b));
  packed p = pack(f.controls[0]);
  ASSERT_EQ(p.ids, (std::vector<int>{107, 104, 202}));
  EXPECT_EQ(p.data[1], code);
}

TEST_F(DbfForms, BasicCallsAndTheirCodes) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_entry("amount", 7, 20));
  forms f(fx_pack(b));
  DbfForm *e = f.controls[0];
  TLV_ADM *buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  const std::string longName(2000, 'n'), longValue(70000, 'v'), value1000(1000, 'w');
  struct {
    intptr_t got, want;
  } cases[] = {
      {GetHeader(e, 0, buf), 5},
      {SetHeader(e, 0, buf), 5},
      {GetHeader(f.root, 0, buf), 0},
      {Get(e, 0, nullptr, buf), 5},
      {Get(e, 0, "name", nullptr), 5},
      {Get(nullptr, 0, "name", buf), 5},
      {Get(e, 0, "no_such", buf), 6},
      {Get(e, 0, longName.c_str(), buf), 6},
      {Set(e, 0, longName.c_str(), "x"), 0},   // not an attribute of the kind: ignored
      {Set(e, 0, "name", longValue.c_str()), 6},  // does not fit an item
      {Set(e, 0, "name", value1000.c_str()), 0},
      {Set(e, 0, "name", nullptr), 5},
      {GetAll(nullptr, 0, buf), 5},
      {SetAll(e, 0, nullptr), 5},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
  EXPECT_EQ(attr(e, "name"), value1000);
  EXPECT_EQ(Set(e, 0, "name", "total"), 0);
  EXPECT_EQ(Get(e, 0, "xpos", buf), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(tlv_sitem(buf, TLV_BYTES, "xpos")->value), "+7");
  EXPECT_EQ(GetAll(e, 0, buf), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(tlv_sitem(buf, TLV_BYTES, "name")->value), "total");
  tlv_witem(buf, TLV_TEXT, "picture", 0, "ZZ9");
  EXPECT_EQ(SetAll(e, 0, buf), 0);
  EXPECT_EQ(attr(e, "picture"), "ZZ9");
  tlv_close(buf);
  EXPECT_EQ(frmConsist(1), 0);
  EXPECT_EQ(frmConsist(0), 5);
  EXPECT_EQ(frmRemove(nullptr), 5);
}

TEST_F(DbfForms, ExchangeFindsAndCopies) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_entry("e", 7, 20, {fx_number(202, 5), fx_text(118, "*")}));
  b.controls.push_back(fx_entry("f", 7, 40, {fx_number(202, 9)}));
  fx_control s1(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE, 1, 2, 50, 10, 0, 0, {0, 0, 0, 0, 4, 0}});
  s1.attrs = {fx_text(107, "s1"), fx_number(202, 11)};
  fx_control s2(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE, 1, 2, 50, 10, 0, 0, {0, 0, 0, 0, 8, 0}});
  s2.attrs = {fx_text(107, "s2"), fx_number(202, 12)};
  b.controls.push_back(s1);
  b.controls.push_back(s2);
  forms f(fx_pack(b));
  // Operation 1: kind 4 answers a request for 12 (a multi-line entry field).
  DBF_EXCHANGE find{DBF_X_FIND, nullptr, f.root, nullptr, 12, 5, nullptr, nullptr};
  EXPECT_EQ(reinterpret_cast<DbfForm *>(frmExchange(&find)), f.controls[0]);
  find.kind = 4;
  EXPECT_EQ(reinterpret_cast<DbfForm *>(frmExchange(&find)), f.controls[0]);
  find.kind = 5;
  EXPECT_EQ(frmExchange(&find), 0);
  find.form = f.controls[1];  // not a root
  find.kind = 4;
  EXPECT_EQ(frmExchange(&find), 0);
  // Operation 2: name and type go, the window id and echoed_as stay.
  DBF_EXCHANGE copy{DBF_X_COPY, nullptr, nullptr, nullptr, 0, 0, f.controls[0], f.controls[1]};
  EXPECT_EQ(frmExchange(&copy), 0);
  EXPECT_EQ(attr(f.controls[1], "name"), "e");
  EXPECT_EQ(attr(f.controls[1], "wid"), "9");
  EXPECT_EQ(attr(f.controls[1], "echoed_as"), "");
  EXPECT_EQ(attr(f.controls[1], "xpos"), "+7");
  copy = {DBF_X_COPY, nullptr, nullptr, nullptr, 0, 0, f.controls[2], f.controls[3]};
  frmExchange(&copy);
  EXPECT_EQ(attr(f.controls[3], "increments"), "4");
  EXPECT_EQ(attr(f.controls[3], "wid"), "12");
  // Rows, columns and the type go too; position and appearance stay.
  fx_box v(fx_frame("Box"));
  fx_control vs1(DBR_VALUESET, {WCN_VALUESET, "", 4 | WS_VISIBLE, 1, 2, 50, 10, 0, 0, {0, 0, 0, 0, 2, 0, 3, 0}});
  vs1.attrs = {fx_text(107, "v1")};
  fx_control vs2(DBR_VALUESET, {WCN_VALUESET, "", 4, 9, 2, 50, 10, 0, 0, {0, 0, 0, 0, 5, 0, 6, 0}});
  vs2.attrs = {fx_text(107, "v2")};
  v.controls = {vs1, vs2};
  forms g(fx_pack(v));
  TLV_ADM *typed = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  tlv_witem(typed, TLV_TEXT, "type", 0, "other");
  EXPECT_EQ(SetAll(g.controls[0], 0, typed), 0);
  tlv_close(typed);
  copy = {DBF_X_COPY, nullptr, nullptr, nullptr, 0, 0, g.controls[0], g.controls[1]};
  frmExchange(&copy);
  EXPECT_EQ(attr(g.controls[1], "rows"), "2");
  EXPECT_EQ(attr(g.controls[1], "columns"), "3");
  EXPECT_EQ(attr(g.controls[1], "type"), "other");
  EXPECT_EQ(attr(g.controls[1], "xpos"), "+9");
  EXPECT_EQ(attr(g.controls[1], "appearance"), "invisible");
  // Operations 3, 4 and the rest.
  DBF_EXCHANGE set{DBF_X_SET, "origin", f.controls[0], "no", 0, 0, nullptr, nullptr};
  EXPECT_EQ(frmExchange(&set), 0);
  EXPECT_EQ(attr(f.controls[0], "origin"), "no");
  set.value = nullptr;
  EXPECT_EQ(frmExchange(&set), 90);
  DBF_EXCHANGE buffer{DBF_X_BUFFER, nullptr, f.controls[0], nullptr, 0, 0, nullptr, nullptr};
  EXPECT_NE(frmExchange(&buffer), 0);
  DBF_EXCHANGE other{17, nullptr, f.controls[0], nullptr, 0, 0, nullptr, nullptr};
  EXPECT_EQ(frmExchange(&other), 0);
  EXPECT_EQ(frmExchange(nullptr), reinterpret_cast<intptr_t>(comGetDllHandle()));
}

// RmAll on form data the box still holds: its attributes go, the record
// stays in the dialog's list until frmRemove, and packing it reports the
// missing name instead of reading freed memory.
TEST_F(DbfForms, RmAllEmptiesTheFormDataAndKeepsTheRecord) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_entry("e", 7, 20, {fx_number(202, 5)}));
  forms f(fx_pack(b));
  EXPECT_EQ(RmAll(f.controls[0]), 0);
  EXPECT_EQ(RmAll(nullptr), 5);
  EXPECT_EQ(attr(f.controls[0], "name"), "<none>");
  EXPECT_EQ(pack(f.controls[0]).rc, 6);
  DBF_EXCHANGE find{DBF_X_FIND, nullptr, f.root, nullptr, 4, 5, nullptr, nullptr};
  EXPECT_EQ(reinterpret_cast<DbfForm *>(frmExchange(&find)), f.controls[0]);
}

}  // namespace dbf_form_test

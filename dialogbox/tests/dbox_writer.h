// A writer of packed dialog boxes for the tests and the benchmark: the
// dialog template with its controls, the box and control nodes with their
// attribute items, procedures compiled from VEQ-Basic source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbr_int.h"
#include "dlg_tmpl.h"
#include "veq/bpa.h"
#include "veq/pm_gpi.h"
#include "veq/sdp.h"

namespace dbxtest {


// One attribute item: type 4 bytes, 6 a number (decimal text), 7 a text.
struct fx_attr {
  int id;
  int type;
  std::vector<uint8_t> data;
};

inline fx_attr fx_text(int id, const std::string &t) {
  std::vector<uint8_t> d(t.begin(), t.end());
  d.push_back(0);
  return {id, 7, d};
}
inline fx_attr fx_number(int id, long v) {
  fx_attr a = fx_text(id, std::to_string(v));
  a.type = 6;
  return a;
}
inline fx_attr fx_bytes(int id, std::vector<uint8_t> d) { return {id, 4, std::move(d)}; }

// VEQ-Basic source compiled as the byte code of a procedure item. The one
// place that calls the compiler.
inline std::vector<uint8_t> fx_compile(const std::string &source) {
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, &format, nullptr, -1);
  std::vector<uint8_t> out(8192);
  uint16_t size = static_cast<uint16_t>(out.size());
  uint16_t rc = ctx ? bpa_routine(source.c_str(), out.data(), &size, ctx) : 51;
  if (ctx) bpa_close(ctx);
  out.resize(rc == 0 ? size : 0);  // a source that does not compile gives no code
  return out;
}
inline fx_attr fx_proc(int id, const std::string &source) { return fx_bytes(id, fx_compile(source)); }

struct fx_control {
  fx_control(int n, dlg_tmpl_item i, std::vector<fx_attr> a = {}) : node(n), item(std::move(i)), attrs(std::move(a)) {}
  int node;               // the node id: the control kind (8 for rectangles and frames too)
  dlg_tmpl_item item;     // class, text, style, position; id 0: kind << 8 | index
  std::vector<fx_attr> attrs;
  std::vector<fx_control> members;  // a group box's controls (its node holds theirs)
  int kind = 0;           // kind in the template id when it differs from the node id
  bool node_written = true;  // false: only a template item (a control the box does not know)
};

struct fx_box {
  explicit fx_box(dlg_tmpl_item f) : frame(std::move(f)) {}
  dlg_tmpl_item frame;
  std::vector<fx_attr> attrs;
  std::vector<fx_control> controls;
  int kind205 = 1;        // template kind item; -1: none
  bool rawImage = false;  // image is given whole (a Windows template)
  std::vector<uint8_t> image;
  uint32_t offset = 12;
};

inline void fx_le(std::vector<uint8_t> &b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 12-byte resource header of a dialog template of `size` bytes.
inline std::vector<uint8_t> fx_resheader(uint32_t size) {
  std::vector<uint8_t> h = {0xFF};
  fx_le(h, 4, 2);
  h.push_back(0xFF);
  fx_le(h, 0xFFFF, 2);
  fx_le(h, 0x1030, 2);
  fx_le(h, size, 4);
  return h;
}

namespace detail {

inline void flatten(const std::vector<fx_control> &in, std::vector<const fx_control *> &out) {
  for (const fx_control &c : in) {
    out.push_back(&c);
    flatten(c.members, out);
  }
}

inline void attrs(SDP_ADM *h, const std::vector<fx_attr> &list) {
  for (const fx_attr &a : list)
    sdp_append(h, 1, 0, 2, a.type, a.id, static_cast<uint32_t>(a.data.size()), a.data.data());
}

inline void number(SDP_ADM *h, int id, long v) {
  std::string t = std::to_string(v);
  sdp_append(h, 1, 0, 2, 6, id, static_cast<uint32_t>(t.size() + 1), t.c_str());
}

inline void controls(SDP_ADM *h, const std::vector<fx_control> &list, const std::vector<const fx_control *> &flat) {
  for (const fx_control &c : list) {
    if (!c.node_written) continue;
    size_t pos = 0;
    while (flat[pos] != &c) ++pos;
    sdp_naplev(h, 1, 2, 4, c.node);
    sdp_naplev(h, 0, 2, 4, 0);
    bool own = false;  // a control that gives its template offset itself
    for (const fx_attr &a : c.attrs) own = own || a.id == 201;
    if (!own) number(h, 201, static_cast<long>(PM_DLGT_HEAD + PM_DLGT_ITEM * (1 + pos)));
    attrs(h, c.attrs);
    sdp_eaplev(h);
    controls(h, c.members, flat);
    sdp_eaplev(h);
  }
}

}  // namespace detail

// The dialog template of the box: the frame and every control in node
// order, each with the id kind << 8 | position unless its item names one.
inline std::vector<uint8_t> fx_template(const fx_box &b) {
  std::vector<const fx_control *> flat;
  detail::flatten(b.controls, flat);
  std::vector<dlg_tmpl_item> items{b.frame};
  items[0].children = static_cast<uint16_t>(flat.size());
  for (size_t i = 0; i < flat.size(); ++i) {
    dlg_tmpl_item it = flat[i]->item;
    int kind = flat[i]->kind ? flat[i]->kind : flat[i]->node;
    if (!it.id) it.id = static_cast<uint16_t>(kind << 8 | i);
    items.push_back(it);
  }
  return dlg_tmpl_build(items);
}

inline std::vector<uint8_t> fx_pack(const fx_box &b) {
  std::vector<const fx_control *> flat;
  detail::flatten(b.controls, flat);
  std::vector<uint8_t> image = b.image;
  if (!b.rawImage) {
    std::vector<uint8_t> t = fx_template(b);
    image = fx_resheader(static_cast<uint32_t>(t.size()));
    image.insert(image.end(), t.begin(), t.end());
  }
  SDP_ADM *h = sdp_open(nullptr, 1024);
  sdp_naplev(h, 1, 1, 4, 1025);
  sdp_naplev(h, 0, 2, 4, 0);
  sdp_append(h, 1, 0, 2, 4, 200, static_cast<uint32_t>(image.size()), image.data());
  detail::number(h, 201, b.offset);
  if (b.kind205 >= 0) detail::number(h, 205, b.kind205);
  detail::attrs(h, b.attrs);
  sdp_eaplev(h);
  detail::controls(h, b.controls, flat);
  sdp_eaplev(h);
  std::vector<uint8_t> out(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  sdp_close(h);
  return out;
}

// Controls as the tests write them.
inline fx_control fx_push(const std::string &name, const char *text, uint32_t style, int16_t x, int16_t y,
                          std::vector<fx_attr> extra = {}) {
  fx_control c(DBR_PUSH, {WCN_BUTTON, text, style | WS_VISIBLE | WS_TABSTOP, x, y, 50, 14, 0});
  c.attrs.push_back(fx_text(107, name));
  c.attrs.insert(c.attrs.end(), extra.begin(), extra.end());
  return c;
}
inline fx_control fx_static(const std::string &name, const char *text, int16_t x, int16_t y,
                            std::vector<fx_attr> extra = {}, int16_t cx = 80) {
  fx_control c(DBR_STATIC, {WCN_STATIC, text, SS_TEXT | DT_LEFT | WS_VISIBLE, x, y, cx, 10, 0});
  c.attrs.push_back(fx_text(107, name));
  c.attrs.insert(c.attrs.end(), extra.begin(), extra.end());
  return c;
}
inline fx_control fx_entry(const std::string &name, int16_t x, int16_t y, std::vector<fx_attr> extra = {},
                           int16_t cx = 80) {
  fx_control c(DBR_EDIT, {WCN_ENTRYFIELD, "", ES_MARGIN | ES_AUTOSCROLL | WS_VISIBLE | WS_TABSTOP, x, y, cx, 10, 0});
  c.attrs.push_back(fx_text(107, name));
  c.attrs.insert(c.attrs.end(), extra.begin(), extra.end());
  return c;
}
inline fx_control fx_list(const std::string &name, const char *listRef, int16_t x, int16_t y, uint32_t style = 0) {
  fx_control c(DBR_LISTBOX, {WCN_LISTBOX, "", style | WS_VISIBLE | WS_TABSTOP, x, y, 90, 40, 0});
  c.attrs = {fx_text(107, name), fx_text(DBR_I_LIST, listRef)};
  return c;
}
inline fx_control fx_combo(const std::string &name, const char *listRef, int16_t x, int16_t y, uint32_t style,
                           std::vector<fx_attr> extra = {}) {
  fx_control c(DBR_COMBO, {WCN_COMBOBOX, "", style | WS_VISIBLE | WS_TABSTOP, x, y, 90, 40, 0});
  c.attrs = {fx_text(107, name), fx_text(DBR_I_LIST, listRef)};
  c.attrs.insert(c.attrs.end(), extra.begin(), extra.end());
  return c;
}
inline fx_control fx_mle(const std::string &name, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  fx_control c(DBR_MLE, {WCN_MLE, "", MLS_BORDER | WS_VISIBLE | WS_TABSTOP, x, y, cx, cy, 0});
  c.attrs.push_back(fx_text(107, name));
  return c;
}
inline fx_control fx_check(const std::string &name, const char *text, int16_t x, int16_t y, uint32_t style = BS_AUTOCHECKBOX) {
  fx_control c(DBR_CHECK, {WCN_BUTTON, text, style | WS_VISIBLE | WS_TABSTOP, x, y, 70, 10, 0});
  c.attrs.push_back(fx_text(107, name));
  return c;
}
// A group box with its radio buttons (texts and names), the radio buttons'
// table indexes in the group's list; first is the table index of the group.
inline fx_control fx_group(const std::string &name, const char *text, int first, int16_t x, int16_t y,
                           const std::vector<std::pair<std::string, std::string>> &radios) {
  auto n = static_cast<int16_t>(radios.size());
  fx_control g(DBR_GROUP, {WCN_STATIC, text, SS_GROUPBOX | WS_VISIBLE, x, y, 90, static_cast<int16_t>(14 + 11 * n), 0});
  std::vector<uint8_t> list{static_cast<uint8_t>(n)};
  for (int i = 0; i < n; ++i) list.push_back(static_cast<uint8_t>(first + 1 + i));
  g.attrs = {fx_text(107, name), fx_bytes(204, list)};
  for (int i = 0; i < n; ++i) {
    uint32_t style = BS_AUTORADIOBUTTON | WS_VISIBLE | (i == 0 ? WS_TABSTOP | WS_GROUP : 0);
    fx_control r(DBR_RADIO, {WCN_BUTTON, radios[static_cast<size_t>(i)].second.c_str(), style,
                             static_cast<int16_t>(x + 6), static_cast<int16_t>(y + 4 + 11 * (n - 1 - i)), 76, 10, 0});
    r.attrs.push_back(fx_text(107, radios[static_cast<size_t>(i)].first));
    g.members.push_back(r);
  }
  return g;
}
inline dlg_tmpl_item fx_frame(const char *title, int16_t cx = 200, int16_t cy = 120, uint32_t fcf = FCF_TITLEBAR | FCF_SYSMENU) {
  return {WCN_FRAME, title, FS_DLGBORDER, 40, 40, cx, cy, 0, 0, dlg_tmpl_u32(fcf | FCF_DLGBORDER)};
}

}  // namespace dbxtest

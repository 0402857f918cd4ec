// Shared by the dialog-box tests: a writer of packed dialog boxes (the
// dialog template with its controls, the box and control nodes with their
// attribute items, procedures compiled from VEQ-Basic source), and a test
// set-up with the interpreter's twelve callbacks, the box's buffers and a
// parent window on the headless back end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbr_int.h"
#include "dlg_tmpl.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/bpa.h"
#include "veq/dbr.h"
#include "veq/pm.h"
#include "veq/osd_win.h"
#include "veq/pm_gpi.h"
#include "veq/sdp.h"

namespace dbxtest {

// ---- Writer --------------------------------------------------------------------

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
  uint16_t rc = ctx ? bpa_routine(ctx, source.c_str(), out.data(), &size) : 51;
  if (ctx) bpa_close(ctx);
  EXPECT_EQ(rc, 0) << "cannot compile: " << source;
  out.resize(rc == 0 ? size : 0);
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
inline dlg_tmpl_item fx_frame(const char *title, int16_t cx = 200, int16_t cy = 120, uint32_t fcf = FCF_TITLEBAR | FCF_SYSMENU) {
  return {WCN_FRAME, title, FS_DLGBORDER, 40, 40, cx, cy, 0, 0, dlg_tmpl_u32(fcf | FCF_DLGBORDER)};
}

// ---- Test set-up -------------------------------------------------------------------

// What the callbacks were asked.
struct fx_calls {
  int dlgMessage = 0;
  int toolTips = 0;
  std::vector<std::pair<int, int>> protkeys;
  int shortcut = 0;      // answer of the shortcut callback
  bool refuse = false;   // the protected-key callback refuses every key
  bool toplevel = true;  // answer of isToplevelEventDB
  DbrBox *current = nullptr;
  // The key table: answers for the next calls, in order; none left: nothing converted.
  std::vector<std::vector<uint8_t>> table;
  int tableCalls = 0;
};
inline fx_calls &calls() {
  static fx_calls c;
  return c;
}

inline const char *cb_getData(DbrBox *, const char *) { return nullptr; }
inline const char *cb_getIndirect(DbrBox *, const char *ref) { return ref; }
inline void cb_dlgMessage(int) { ++calls().dlgMessage; }
inline int cb_keyConvert(const uint8_t *, int length, uint8_t *out) {
  fx_calls &c = calls();
  ++c.tableCalls;
  if (c.table.empty()) return length;
  std::vector<uint8_t> a = c.table.front();
  c.table.erase(c.table.begin());
  if (a.size() == 1 && a[0] == 0xFF) return 0;  // refused
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i];
  return static_cast<int>(a.size());
}
inline int cb_shortcut(int, int, int, int, int) { return calls().shortcut; }
inline DbrBox *cb_current() { return calls().current; }
inline void cb_tooltip() { ++calls().toolTips; }
inline void cb_tabExit(void *) {}
inline int cb_tabCreate(void *, PM_HWND, TLV_ADM *, const char *) { return 0; }
inline int cb_softkey() { return 0; }
inline int cb_protkey(int t, int v) {
  calls().protkeys.push_back({t, v});
  return calls().refuse ? 0 : 1;
}
inline int cb_toplevel(DbrBox *) { return calls().toplevel ? 1 : 0; }

// The sentinel event, given to the box by a timer: the window manager gives
// timers only while no posted message waits, and the box loop asks for one
// only when its own queue holds nothing for it, so the sentinel comes after
// everything that the input before it caused.
constexpr int32_t kSentinel = 4711;
inline DbrBox *&sentinel_box() {
  static DbrBox *b = nullptr;
  return b;
}
inline PM_MR sentinel_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_TIMER) {
    pm_stopTimer(pm_queryAnchorBlock(h), h, 1);
    dbr_event(sentinel_box(), kSentinel);
    return 0;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

class DbxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    ASSERT_NE(hab, 0u);
    ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
    ASSERT_NE(comOpenDll(), nullptr);
    calls() = fx_calls{};
    data = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    curr = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    custom = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    ASSERT_TRUE(data && curr && custom);
    ASSERT_EQ(pm_registerClass(hab, "DbxSentinel", sentinel_proc, 0, 0), 1);
    sentinel = pm_createWindow(PM_HWND_OBJECT, "DbxSentinel", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr, nullptr);
    // The runtime's window, owner of the boxes.
    uint32_t fcf = FCF_TITLEBAR;
    runtime = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "VEQ", 0, 1, nullptr);
    ASSERT_NE(runtime, 0u);
    pm_setWindowPos(runtime, 0, 0, 0, 640, 480, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pm_setFocus(runtime);
  }
  void TearDown() override {
    for (auto &b : boxes) {
      if (b.box) dbr_exit(b.box);
      if (b.acc) tlv_acce_deleteAccessProc(data, b.acc);
      sdp_close(b.h);
    }
    boxes.clear();
    tlv_close(data);
    tlv_close(curr);
    tlv_close(custom);
    comCloseDll();
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
  }

  struct made {
    std::vector<uint8_t> packed;
    SDP_ADM *h = nullptr;
    TLV_ACCE *acc = nullptr;
    DbrBox *box = nullptr;
  };

  // The creation block as the interpreter fills it.
  DbrInitBlock block(SDP_ADM *h, TLV_ACCE *acc) {
    DbrInitBlock b{};
    b.packed = h;
    b.data = data;
    b.customizing = custom;
    b.curr = curr;
    b.x = b.y = -1;
    b.parent = runtime;
    b.type = DBR_STEPBOX;
    b.clientKey = comGetDllHandle();
    b.dialNo = b.mainDialNo = 1;
    b.getData = cb_getData;
    b.getIndirectData = cb_getIndirect;
    b.dlgMessage = cb_dlgMessage;
    b.keyConvert = cb_keyConvert;
    b.shortcut = cb_shortcut;
    b.getCurrentDbrId = cb_current;
    b.access = acc;
    b.toolTipRemove = cb_tooltip;
    b.tabExit = cb_tabExit;
    b.tabCreateBox = cb_tabCreate;
    b.isSoftkey = cb_softkey;
    b.isProtkey = cb_protkey;
    b.isToplevelEventDB = cb_toplevel;
    return b;
  }

  // Makes a box from packed bytes; null with the block's result code in *rc.
  DbrBox *make(std::vector<uint8_t> packed, int *rc = nullptr, DbrInitBlock *out = nullptr,
               void (*adjust)(DbrInitBlock &) = nullptr) {
    boxes.emplace_back();
    made &m = boxes.back();
    m.packed = std::move(packed);
    m.h = sdp_oprdl(nullptr, m.packed.data(), static_cast<uint32_t>(m.packed.size()));
    m.acc = tlv_acce_newAccessProc(data, dbr_tlv_update, 0);
    DbrInitBlock b = block(m.h, m.acc);
    if (adjust) adjust(b);
    m.box = dbr_init(&b);
    if (m.box) tlv_acce_setData(m.acc, reinterpret_cast<intptr_t>(m.box));
    if (rc) *rc = b.rc;
    if (out) *out = b;
    calls().current = m.box;
    return m.box;
  }
  DbrBox *make(const fx_box &b, int *rc = nullptr) { return make(fx_pack(b), rc); }

  // Runs the box until the box reports the sentinel: every result before it.
  std::vector<std::string> run(DbrBox *box, DbrExecRequest *r = nullptr) {
    DbrExecRequest local{};
    if (!r) r = &local;
    r->box = box;
    sentinel_box() = box;
    pm_startTimer(hab, sentinel, 1, 1);
    std::vector<std::string> out;
    for (int guard = 0; guard < 100; ++guard) {
      int rc = dbr_execute(r);
      if (rc) {
        out.push_back("rc " + std::to_string(rc));
        break;
      }
      if (r->kind == DBR_EVENT && r->event == kSentinel) break;
      out.push_back(describe(*r));
      r->keyType = r->keyValue = 0;
    }
    return out;
  }
  static std::string describe(const DbrExecRequest &r) {
    std::string s = "kind " + std::to_string(r.kind);
    switch (r.kind) {
      case DBR_PROCEDURE: return s + " proc " + std::to_string(sdp_nid(r.procedure)) + " ev " + std::to_string(r.eventCode);
      case DBR_ACTION: return s + " action " + reinterpret_cast<const char *>(sdp_data(r.procedure));
      case DBR_EVENT: return s + " event " + std::to_string(r.event);
      case DBR_KEY: return s + " key " + std::to_string(r.keyType) + "/" + std::to_string(r.keyValue);
      default: return s;
    }
  }
  // Shows the box and lets it take its first focus.
  std::vector<std::string> start(DbrBox *box) { return run(box); }

  void key(uint16_t flags, uint16_t ch, uint16_t vk, uint8_t scan = 0) { pm_headlessKey(flags, scan, ch, vk); }
  void vkey(uint16_t vk, uint16_t extra = 0) { key(static_cast<uint16_t>(KC_VIRTUALKEY | KC_SCANCODE | extra), 0, vk); }
  // Dispatches what the window manager holds (no box loop).
  void drain() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) {
      pm_translateAccel(hab, 0, 0, &m);
      pm_dispatchMsg(hab, &m);
    }
  }
  // The box messages queued for the client: (kind, control id).
  std::vector<std::pair<int, int>> queued() {
    std::vector<std::pair<int, int>> out;
    if (dbr_queue *q = dbr_glst_getMessageQueue(comGetDllHandle()))
      for (auto &m : q->msgs) out.push_back({m.kind, m.ctlId});
    return out;
  }
  void forget_queue() {
    if (dbr_queue *q = dbr_glst_getMessageQueue(comGetDllHandle())) q->msgs.clear();
  }
  PM_HWND control(DbrBox *box, int id) { return pm_windowFromId(dbr_ext_dboxGetHandle(box), static_cast<uint32_t>(id)); }
  std::string text(TLV_ADM *h, const char *name) {
    const char *t = dbr_buf_text(h, name);
    return t ? t : "<none>";
  }

  PM_HAB hab = 0;
  PM_HWND runtime = 0, sentinel = 0;
  TLV_ADM *data = nullptr, *curr = nullptr, *custom = nullptr;
  std::vector<made> boxes;
};

}  // namespace dbxtest

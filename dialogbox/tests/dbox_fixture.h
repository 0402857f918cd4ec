// Shared by the dialog-box tests: the writer of packed boxes
// (dbox_writer.h) and a test set-up with the interpreter's twelve
// callbacks, the box's buffers and a parent window on the headless back
// end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dbox_writer.h"
#include "pm_fixture.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/bpa.h"
#include "veq/dbr.h"
#include "veq/pm.h"
#include "veq/osd_win.h"
#include "veq/pm_gpi.h"
#include "veq/sdp.h"

namespace dbxtest {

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
  std::map<std::string, std::string> data;  // getData: reference -> text
};
inline fx_calls &calls() {
  static fx_calls c;
  return c;
}

inline const char *cb_getData(DbrBox *, const char *ref) {
  auto it = calls().data.find(ref ? ref : "");
  return it == calls().data.end() ? nullptr : it->second.c_str();
}
// getIndirectData: a reference named in calls().data answers its text, any
// other answers itself.
inline const char *cb_getIndirect(DbrBox *, const char *ref) {
  auto it = calls().data.find(ref ? ref : "");
  return it == calls().data.end() ? ref : it->second.c_str();
}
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

class DbxTest : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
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
    PmQueueTest::TearDown();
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

  // Ends a box in the middle of a test as the interpreter does: the box
  // first, then its access procedure, which would otherwise still hand the
  // freed box to the next write into the data buffer.
  void end(DbrBox *box) {
    for (auto &m : boxes)
      if (m.box == box) {
        dbr_exit(m.box);
        m.box = nullptr;
        if (m.acc) tlv_acce_deleteAccessProc(data, m.acc);
        m.acc = nullptr;
      }
  }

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

  PM_HWND runtime = 0, sentinel = 0;
  TLV_ADM *data = nullptr, *curr = nullptr, *custom = nullptr;
  std::vector<made> boxes;
};

}  // namespace dbxtest

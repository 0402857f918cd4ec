// Shared by the tests of the dialog-box editor's plug-ins: a graphic-tool
// host whose callback block forwards to the form plug-in, the packed boxes
// of the test writer, and a runtime window on the headless back end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "dbox_writer.h"
#include "pm_fixture.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/dbe.h"
#include "veq/dbe_host.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/sdp.h"

namespace dbetest {

using namespace dbxtest;

// What the host was asked, and what it answers.
struct host_state {
  int clicks = 0, dclicks = 0, windows = 0, removes = 0;
  intptr_t clickAnswer = 4;
  std::vector<std::vector<int>> shortcuts;  // (shift, ctrl, alt, character, fkey)
  intptr_t shortcutAnswer = 0;
};
inline host_state &host() {
  static host_state h;
  return h;
}

inline intptr_t h_window(GTC_HOST, PM_HWND) { return ++host().windows, 0; }
inline intptr_t h_exit(GTC_HOST) { return 1; }
inline intptr_t h_cancel(GTC_HOST) { return 2; }
inline intptr_t h_menu(GTC_HOST) { return 3; }
inline intptr_t h_click(GTC_HOST) { return ++host().clicks, host().clickAnswer; }
inline intptr_t h_dclick(GTC_HOST) { return ++host().dclicks, 5; }
// The host handle the tests give (the callbacks do not look at it).
inline constexpr GTC_HOST kTestHost = 1;
inline GTC_DATA h_create(GTC_HOST, uint16_t) { return 0; }
inline GTC_DATA h_copy(GTC_HOST, GTC_DATA) { return 0; }
inline intptr_t h_remove(GTC_HOST h, GTC_DATA form) { return ++host().removes, dbe_host_remove(h, form); }
inline intptr_t h_message(GTC_HOST, intptr_t) { return 0; }
inline intptr_t h_shortcut(int s, int c, int a, int ch, int fk) {
  host().shortcuts.push_back({s, c, a, ch, fk});
  return host().shortcutAnswer;
}
inline intptr_t h_help(GTC_HOST) { return 15; }

inline GTC_CB &callbacks() {
  static GTC_CB cb{h_window, h_exit, h_cancel, h_menu,           h_click,           h_dclick,  dbe_host_unpack, dbe_host_pack,
                   h_create, h_copy, h_remove, dbe_host_consist, dbe_host_exchange, h_message, h_shortcut,     h_help};
  return cb;
}

// An attribute of form data through the exchange (null: absent).
inline std::string attr(DbfForm *f, const char *name) {
  DBF_EXCHANGE r{DBF_X_GET, name, f, nullptr, 0, 0, nullptr, nullptr};
  const char *v = reinterpret_cast<const char *>(frmExchange(&r));
  return v ? v : "<none>";
}

// The ids of a packet level's items, in order.
inline std::vector<int> ids_of_level(SDP_ADM *h) {
  std::vector<int> ids;
  for (SDP_ITEM *it = sdp_first(h); it; it = sdp_next(h, SDP_ANY)) ids.push_back(sdp_nid(it));
  return ids;
}

class DbeTest : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(comOpenDll(), nullptr);
    host() = host_state{};
    uint32_t fcf = 0;
    runtime = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "VEQ", 0, 1, nullptr);
    ASSERT_NE(runtime, 0u);
    pm_setWindowPos(runtime, 0, 0, 0, 640, 480, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  }
  void TearDown() override {
    for (DbeBox *b : boxes) ctlExit(b);
    for (SDP_ADM *h : handles) sdp_close(h);
    boxes.clear();
    handles.clear();
    packets.clear();
    pm_destroyWindow(runtime);
    comCloseDll();
    PmQueueTest::TearDown();
  }
  SDP_ADM *handle(std::vector<uint8_t> bytes) {
    packets.push_back(std::move(bytes));
    SDP_ADM *h = sdp_oprdl(nullptr, packets.back().data(), static_cast<uint32_t>(packets.back().size()));
    handles.push_back(h);
    return h;
  }
  // A box shown for editing: the first ctlExecute, which reports the click
  // of the shown box (4).
  DbeBox *show(const fx_box &b, intptr_t *result = nullptr) { return show(fx_pack(b), result); }
  DbeBox *show(std::vector<uint8_t> packed, intptr_t *result = nullptr) {
    DbeBox *box = ctlInit(0, runtime, runtime, kTestHost, &callbacks(), "t", 0, 0, 640, 480, "");
    boxes.push_back(box);
    intptr_t r = ctlExecute(box, kTestHost, &callbacks(), handle(std::move(packed)), 1);
    if (result) *result = r;
    return box;
  }
  // The box repacked; its bytes.
  std::vector<uint8_t> pack(DbeBox *box, intptr_t *rc = nullptr) {
    SDP_ADM *out = sdp_open(nullptr, 1024);
    intptr_t r = ctlPack(box, out);
    if (rc) *rc = r;
    std::vector<uint8_t> bytes(sdp_buffer(out), sdp_buffer(out) + sdp_bufused(out));
    sdp_close(out);
    return bytes;
  }
  PM_HWND runtime = 0;
  std::vector<DbeBox *> boxes;
  std::vector<SDP_ADM *> handles;
  std::list<std::vector<uint8_t>> packets;
};

}  // namespace dbetest

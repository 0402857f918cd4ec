// A DDE test host: its own run directory, the headless window system, a
// common-library context, client windows that record what the DDE server
// sends them, and a builder of declaration messages.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dds.h"
#include "veq/kernel/clock.h"
#include "veq/pm.h"
#include "veq/pm_dde.h"
#include "veq/tlv_levl.h"

namespace ddstest {

struct Got {
  PM_HWND to = 0, from = 0;
  uint32_t msg = 0;
  std::string item;
  uint16_t status = 0, format = 0;
  bool hasData = false;
  std::string data;  // as sent (text with its CR LF, without the NUL)
};

inline std::vector<Got> &got() {
  static std::vector<Got> g;
  return g;
}

inline PM_MR clientProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return pm_defWindowProc(h, msg, mp1, mp2);
  Got g;
  g.to = h;
  g.from = static_cast<PM_HWND>(mp1);
  g.msg = msg;
  PM_DDESEG seg = static_cast<PM_DDESEG>(mp2);
  PM_DDEINFO in;
  if (seg && pm_ddeRead(seg, &in)) {
    g.item = in.item;
    g.status = in.status;
    g.format = in.format;
    g.hasData = in.data != nullptr;
    if (in.data) {
      size_t n = in.dataSize;
      if (in.format == DDEFMT_TEXT || msg == WM_DDE_INITIATEACK) n = strnlen(reinterpret_cast<const char *>(in.data), n);
      g.data.assign(reinterpret_cast<const char *>(in.data), n);
    }
  }
  pm_ddeFree(seg);
  got().push_back(g);
  return 0;
}

// Items of one topic buffer: name -> text.
using Items = std::vector<std::pair<std::string, std::string>>;

class DdsTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A run directory of its own: other test processes never meet ours.
    // (Once per process: the window system keeps the first one it saw.)
    static const bool once = [] {
      const char *base = std::getenv("VEQ_RUNDIR");
      std::string dir = std::string(base && *base ? base : "/tmp") + "/ddsXXXXXX";
      if (system(("mkdir -p " + dir.substr(0, dir.rfind('/'))).c_str()) != 0 || !mkdtemp(dir.data()))
        return false;
      return setenv("VEQ_RUNDIR", dir.c_str(), 1) == 0;
    }();
    ASSERT_TRUE(once);
    setenv("VEQ_DISPLAY", "headless", 1);
    ASSERT_NE(comOpenDll(), nullptr);
    hab = pm_initialize();
    ASSERT_NE(hab, 0u);
    ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
    ASSERT_EQ(pm_registerClass(hab, "DdsTestClient", clientProc, 0, 0), 1);
    client = newClient();
    ASSERT_NE(client, 0u);
    got().clear();
    app = "T" + std::to_string(getpid());
    dds_setClock(&clock);
  }
  void TearDown() override {
    dds_exit();
    dds_setClock(nullptr);
    dds_proc(nullptr, nullptr, nullptr);
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
    comCloseDll();
  }

  PM_HWND newClient() {
    return pm_createWindow(PM_HWND_OBJECT, "DdsTestClient", "", 0, 0, 0, 0, 0, 0, PM_HWND_BOTTOM, 0, nullptr,
                           nullptr);
  }

  // The declaration message of the topics and hands it to the server.
  int declare(const std::string &application, const char *dn, const char *sc,
              const std::vector<std::pair<std::string, Items>> &topics) {
    TLV_ADM *m = tlv_open(nullptr, 4096, 0, nullptr, 0, nullptr);
    TLV_ADM *outer = tlv_loa(m, 0xD408, nullptr, nullptr);
    TLV_ADM *a = tlv_loa(outer, 0xDC06, application.c_str(), nullptr);
    if (dn) tlv_witem(a, TLV_TEXT, "dn", static_cast<int32_t>(std::strlen(dn) + 1), dn);
    if (sc) tlv_witem(a, TLV_TEXT, "sc", static_cast<int32_t>(std::strlen(sc) + 1), sc);
    for (const auto &[name, items] : topics) {
      TLV_ADM *t = tlv_loa(a, 0xDC07, name.c_str(), nullptr);
      for (const auto &[k, v] : items)
        tlv_witem(t, TLV_TEXT, k.c_str(), static_cast<int32_t>(v.size() + 1), v.c_str());
      tlv_lcl(t);
    }
    tlv_lcl(a);
    tlv_lcl(outer);
    int rc = dds_topic(m);
    tlv_close(m);
    return rc;
  }
  int declare(const char *sc, const std::vector<std::pair<std::string, Items>> &topics) {
    return declare(app, "declare", sc, topics);
  }

  void drain() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  }

  // Initiates from window w; the first answering server (0 for none).
  PM_HWND initiate(PM_HWND w, const std::string &application, const std::string &topic) {
    got().clear();
    pm_ddeInitiate(w, application.c_str(), topic.c_str());
    for (const Got &g : got())
      if (g.msg == WM_DDE_INITIATEACK && g.to == w) return g.from;
    return 0;
  }

  // Posts a DDE message with a new segment from w to the server and runs
  // what follows; what the clients got.
  std::vector<Got> &send(PM_HWND w, PM_HWND server, uint32_t msg, const std::string &item, uint16_t status,
                         uint16_t format, const char *data = nullptr, size_t len = 0) {
    got().clear();
    if (data && !len) len = std::strlen(data) + 1;
    PM_DDESEG s = pm_ddeAlloc(item.c_str(), status, format, data, static_cast<uint32_t>(len));
    EXPECT_NE(s, 0u);
    EXPECT_EQ(pm_ddePost(server, w, msg, s), 1);
    drain();
    return got();
  }

  PM_HAB hab = 0;
  PM_HWND client = 0;
  std::string app;
  veq::kernel::manual_clock clock;
};

}  // namespace ddstest

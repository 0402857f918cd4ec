// Shared set-up of the graph tests: a graph in a window of its own on the
// headless back end, made from a window class (the host holds the step
// data, through the test host below) or wrapped around an existing window
// (the data stays in the packet), and helpers that build, pack and read
// graphs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pm_fixture.h"
#include "tools/ged_graphwin.h"
#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/ged.h"

namespace gedtest {

// The test host: user ids counted from 1000, what was removed, and a
// marker item (Nid 77, the id as text) written for every packed step.
struct Host {
  GTC_DATA next = 1000;
  std::vector<GTC_DATA> created, removed, packed, unpacked;
  bool refusePack = false;
  std::map<std::string, std::string> texts;  // field name -> text the host gives
};
inline Host *&host() {
  static Host *h = nullptr;
  return h;
}

inline GTC_CB hostBlock() {
  GTC_CB b{};
  b.create = [](GTC_HOST, uint16_t) {
    GTC_DATA id = host()->next++;
    host()->created.push_back(id);
    return id;
  };
  b.copy = [](GTC_HOST, GTC_DATA) { return host()->next++; };
  b.remove = [](GTC_HOST, GTC_DATA d) {
    host()->removed.push_back(d);
    return intptr_t(0);
  };
  b.pack = [](GTC_HOST, GTC_DATA d, SDP_ADM *p) -> intptr_t {
    if (host()->refusePack) return 1;
    host()->packed.push_back(d);
    const std::string t = std::to_string(d);
    sdp_append(p, 1, 0, 2, 7, 77, static_cast<uint32_t>(t.size() + 1), t.c_str());
    return 0;
  };
  b.unpack = [](GTC_HOST, SDP_ADM *p, SDP_ITEM *item, intptr_t) -> GTC_DATA {
    // The id of the marker item inside the step's item, else a new one.
    GTC_DATA id = 0;
    SDP_ITEM *data = sdp_data(item);
    SDP_ADM *r = sdp_constr(item) && sdp_dlength(item) ? sdp_oprdl(nullptr, data, sdp_dlength(item)) : nullptr;
    if (r) {
      if (SDP_ITEM *m = sdp_search(r, SDP_ANY, 77)) id = std::atol(reinterpret_cast<const char *>(sdp_data(m)));
      sdp_close(r);
    }
    (void)p;
    if (!id) id = host()->next++;
    host()->unpacked.push_back(id);
    return id;
  };
  b.exchange = [](GTC_HOST, void *request) -> intptr_t {
    auto *x = static_cast<BFH_EXCHANGE *>(request);
    auto it = host()->texts.find(x->field ? x->field : "");
    if (it == host()->texts.end()) {
      x->result = 1;
      return 0;
    }
    std::snprintf(x->output, static_cast<size_t>(x->size), "%s", it->second.c_str());
    x->result = 0;
    return 0;
  };
  return b;
}

// A description with header and footer classes beside the default one.
inline std::string withHeaderFooter() {
  return gedDefaultDescription() + "Top:class=header;field=Comment;nid=500@Bottom:class=footer;field=Comment;nid=501@";
}

class GraphTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    ASSERT_NE(comOpenDll(), nullptr);
    anchor = top(0, 0, 10, 10, 0);
    oscEngine::Anchor(anchor);
    cls.Name("GedGraphTest");
    cls.Register();
    host() = &h;
    block = hostBlock();
  }
  void TearDown() override {
    win.reset();
    plain.reset();
    if (wrapped) pm_destroyWindow(wrapped);
    if (anchor) pm_destroyWindow(anchor);
    bam_cleanUp();
    host() = nullptr;
    unsetenv("VEQ_LIBPATH");
    PmTest::TearDown();
  }
  // A window made from a class: the host holds the step data.
  gedGraphWin &hostHeld(const std::string &desc = gedDefaultDescription(), long cx = 500, long cy = 300) {
    win = std::make_unique<gedGraphWin>(&cls, desc, GTC_HOST(1), &block);
    win->Make("graph", 0, 0, 0, cx, cy);
    win->Rectangle(cx, cy);
    win->Show(1);
    win->Layout(cx, cy);
    return *win;
  }
  // A window wrapped around an existing one: the data stays in the packet.
  gedGraphWin &selfHeld(const std::string &desc = gedDefaultDescription(), long cx = 500, long cy = 300) {
    wrapped = top(0, 0, static_cast<int32_t>(cx), static_cast<int32_t>(cy));
    win = std::make_unique<gedGraphWin>(wrapped, desc, GTC_HOST(1), &block);
    win->Layout(cx, cy);
    return *win;
  }
  gedGraph &g() { return *win->graph; }
  // Appends a step of that kind (1024 the head) at the level.
  gedGraphStep *add(uint16_t nid, int level) {
    gedStepDef *d = win->defs.StepDef(nid);
    EXPECT_NE(d, nullptr) << nid;
    gedGraphStep *s = g().CreateStep(d, level);
    g().stepList.end();
    g().stepList.linkin(s);
    if (!g().currentStep) g().currentStep = s;
    return s;
  }
  // Builds a tree from (nid, level) pairs and lays it out.
  void build(std::vector<std::pair<uint16_t, int>> steps) {
    for (auto [nid, level] : steps) add(nid, level);
    g().RecalcPositions();
  }
  std::vector<int> levels() {
    std::vector<int> out;
    for (gedGraphStep *s : g().Steps()) out.push_back(s->level);
    return out;
  }
  std::vector<int> nids() {
    std::vector<int> out;
    for (gedGraphStep *s : g().Steps()) out.push_back(s->Def() ? s->Def()->nid : -1);
    return out;
  }
  // The graph packed: its bytes, empty when nothing was written.
  std::vector<uint8_t> packed() {
    SDP_ADM *p = sdp_open(nullptr, 1024);
    std::vector<uint8_t> out;
    if (g().Pack(p) == 0) out.assign(sdp_buffer(p), sdp_buffer(p) + sdp_bufused(p));
    sdp_close(p);
    return out;
  }
  void unpack(const std::vector<uint8_t> &bytes) {
    SDP_ADM *r = bytes.empty() ? nullptr : sdp_oprdl(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
    g().Unpack(r);
    if (r) sdp_close(r);
  }
  void paint() {
    pm_invalidateRect(win->Client(), nullptr, 1);
    pm_updateWindow(win->Client());
  }

  Host h;
  GTC_CB block{};
  oscWindowClass cls;
  PM_HWND anchor = 0, wrapped = 0;
  std::unique_ptr<gedGraphWin> win;
  std::unique_ptr<oscWindow> plain;
};

// A packet from tagged text (graph mode).
inline std::vector<uint8_t> fromText(const std::string &text) {
  gedSgml s(text.c_str());
  std::vector<uint8_t> out;
  if (s.Packet()) out.assign(sdp_buffer(s.Packet()), sdp_buffer(s.Packet()) + sdp_bufused(s.Packet()));
  return out;
}

inline std::string toText(const std::vector<uint8_t> &bytes) {
  if (bytes.empty()) return "";
  gedSgml s(bytes.data());
  return s.Text() ? std::string(s.Text(), static_cast<size_t>(s.Length())) : "";
}

}  // namespace gedtest

// The ways into the graph control: the class window and its record, the
// plug-in entries with a host's callback block (modal runs and the codes
// that end them), the graph-content functions, and dialogs with a graph
// control made and destroyed without leaving anything behind.
#include <cstring>
#include <functional>
#include <memory>

#include "ged_ctl_fixture.h"
#include "veq/bind_tlv.h"
#include "veq/tlv.h"

namespace {

using namespace gedctl;

class CtlTest : public ControlTest {
 protected:
  void TearDown() override {
    if (adm) ctlExit(adm);
    ControlTest::TearDown();
  }
  // A plug-in control with the runtime's callbacks.
  gedAdm *plugIn(const char *title = nullptr, bool clicks = true) {
    block = runtimeBlock(clicks);
    adm = ctlInit(gedDefaultDescription().c_str(), dialog, 0, GTC_HOST(7), &block, title, 20, 20, 500, 300,
                  nullptr);
    return adm;
  }
  // The sample as a packet for ctlExecute and ctlUnpack.
  SDP_ADM *sampleReader() {
    sample = std::make_unique<gedSgml>(sampleText());
    return sdp_oprdl(nullptr, sdp_buffer(sample->Packet()), sdp_bufused(sample->Packet()));
  }
  // Runs the control with the codes queued before the run.
  intptr_t run(std::initializer_list<int> queued, SDP_ADM *contents = nullptr) {
    for (int c : queued) oscEngine::Event(c);
    return ctlExecute(adm, GTC_HOST(7), &block, contents, 1);
  }
  std::string item(TLV_ADM *buffer, const char *name) {
    char text[64] = {};
    const int32_t n = tlv_rfid(buffer, name, sizeof text - 1, text);
    if (n < 0) return "<none>";
    return std::string(text, std::strlen(text));
  }
  // What one graph-content function writes into a fresh buffer.
  std::string written(intptr_t (*fn)(gedAdm *, TLV_ADM *), const char *name) {
    TLV_ADM *b = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    fn(adm, b);
    std::string out = item(b, name);
    tlv_close(b);
    return out;
  }

  // A click whose messages wait for the run (a window takes clicks only
  // while it runs).
  void clickInRun(PM_HWND w, long x, long y) {
    PM_RECT r{};
    pm_queryWindowRect(w, &r);
    const PM_MP mp1 = static_cast<PM_MP>(x) | static_cast<PM_MP>((r.yTop - r.yBottom) - y) << 16;
    pm_postMsg(w, WM_BUTTON1DOWN, mp1, 0);
    pm_postMsg(w, WM_BUTTON1UP, mp1, 0);
  }

  GTC_CB block{};
  gedAdm *adm = nullptr;
  std::unique_ptr<gedSgml> sample;
};

TEST_F(CtlTest, AClassWindowKeepsItsRecord) {
  makeControl();
  gedRecord *record = GedGetAdm(control);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->adm, nullptr);
  EXPECT_TRUE(window()->ClassWindow());
  EXPECT_TRUE(window()->Executing()) << "a class window takes clicks at once";
  EXPECT_EQ(window()->Callback()->Block(), nullptr);
  // A second WM_CREATE to the class procedure keeps the record.
  EXPECT_EQ(GedWndFn(control, WM_CREATE, 0, 0), 0u);
  EXPECT_EQ(GedGetAdm(control), record);
  EXPECT_EQ(GedControlOf(control), record->adm);
}

TEST_F(CtlTest, DestroyingDialogsWithAGraphControlLeavesNothing) {
  // The first round opens what stays for the process (the class
  // library's module, pictures).
  auto round = [&] {
    PM_HWND box = top(5, 5, 300, 200);
    PM_HWND c = pm_createWindow(box, GED_CONTROL_CLASS, "", WS_VISIBLE, 5, 5, 280, 180, box, PM_HWND_TOP,
                                kControlId, nullptr, nullptr);
    ASSERT_NE(c, 0u);
    pm_sendMsg(c, GEDM_CUSTOMIZE, 0, reinterpret_cast<PM_MP>(gedDefaultDescription().c_str()));
    pm_sendMsg(c, GEDM_SETDATAFORMAT, 1, 0);
    pm_sendMsg(c, GEDM_INSERT, 0, reinterpret_cast<PM_MP>(sampleText()));
    pm_updateWindow(box);
    pm_destroyWindow(box);
  };
  round();
  const long before = bclLiveObjects();
  for (int i = 0; i < 1000; ++i) round();
  EXPECT_EQ(bclLiveObjects(), before) << "every control record and its window went with its dialog";
}

TEST_F(CtlTest, APlugInRunMakesItsWindowOnce) {
  ASSERT_NE(plugIn(), nullptr);
  gedWindow *w = adm->window;
  EXPECT_EQ(w->Client(), 0u) << "no window before the first run";
  SDP_ADM *contents = sampleReader();
  EXPECT_EQ(run({0}, contents), 0);
  sdp_close(contents);
  ASSERT_NE(w->Frame(), 0u);
  char title[64] = {};
  pm_queryWindowText(w->Frame(), title, sizeof title);
  EXPECT_STREQ(title, "Graph Editor - (Untitled)");
  EXPECT_EQ(pm_windowFromId(w->Frame(), FID_MENU), 0u) << "\"gedmenu\" names no menu";
  EXPECT_EQ(rh.window, w->Frame()) << "the host was told the window";
  EXPECT_FALSE(w->Executing()) << "executing only during a run";
  EXPECT_EQ(w->Graph()->Count(), 6);
  EXPECT_TRUE(rh.calls.empty()) << "code 0 ends the run without asking the host";
  // A second run finds the window and ignores the contents.
  PM_HWND frame = w->Frame();
  gedSgml other("<1024 A>\n\t<4>\n\t</4>\n</1024>\n");
  SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(other.Packet()), sdp_bufused(other.Packet()));
  EXPECT_EQ(run({0}, r), 0);
  sdp_close(r);
  EXPECT_EQ(w->Frame(), frame);
  EXPECT_EQ(w->Graph()->Count(), 6);
  EXPECT_EQ(rh.windowCalls, 1);
}

TEST_F(CtlTest, CodesThatEndARun) {
  ASSERT_NE(plugIn("runs"), nullptr);
  struct Case {
    std::vector<int> queued;
    intptr_t result;
    std::vector<int> hostCalls;
  };
  const Case cases[] = {
      {{0}, 0, {}},
      {{16, -3, 0}, 0, {}},          // 16 and negative codes go on to the next dispatch
      {{7, 0}, 0, {}},               // a data procedure's number calls nothing
      {{2}, 2, {2}},                 // cancel
      {{4}, 4, {4}},                 // click
      {{5}, 5, {5}},                 // double click
      {{15}, 15, {15}},              // help
      {{1}, 1, {1}},                 // exit
      {{3}, 3, {3}},                 // menu
  };
  for (const Case &c : cases) {
    rh.calls.clear();
    std::vector<int> q = c.queued;
    for (int code : q) oscEngine::Event(code);
    EXPECT_EQ(ctlExecute(adm, GTC_HOST(7), &block, nullptr, 0), c.result) << c.queued.front();
    EXPECT_EQ(rh.calls, c.hostCalls) << c.queued.front();
  }
}

TEST_F(CtlTest, InputQueuesTheHostsCodes) {
  ASSERT_NE(plugIn(), nullptr);
  SDP_ADM *contents = sampleReader();
  ASSERT_EQ(run({0}, contents), 0);
  sdp_close(contents);
  gedWindow *w = adm->window;
  PM_HWND c = w->Client();
  gedGraphStep *step = w->Graph()->At(2);
  const long sx = step->x + 2, sy = step->y + 2;
  struct Case {
    const char *what;
    std::function<void()> input;
    intptr_t code;
  };
  const Case cases[] = {
      {"Escape", [&] { key(c, VK_ESC); }, 2},
      {"Cancel button", [&] { pm_sendMsg(c, WM_COMMAND, gedWindow::kCancel, 0); }, 2},
      {"OK button", [&] { pm_sendMsg(c, WM_COMMAND, gedWindow::kOk, 0); }, 0},
      {"Enter", [&] { key(c, VK_ENTER); }, 0},
      {"F1", [&] { key(c, VK_F1); }, 15},
      {"a click", [&] { clickInRun(c, sx, sy); }, 4},
      {"a double click on a step", [&] { pm_postMsg(c, WM_BUTTON1DBLCLK, sx | (w->WindowHeight() - sy) << 16, 0); },
       5},
  };
  for (const Case &k : cases) {
    rh.calls.clear();
    // Synchronous input queues its code before the run; posted input
    // (closing) is handled by the run.
    k.input();
    EXPECT_EQ(ctlExecute(adm, GTC_HOST(7), &block, nullptr, 0), k.code) << k.what;
  }
  // Without click events a click queues nothing: the run goes on to the
  // code queued after it.
  block.click = [](GTC_HOST) { return intptr_t(0); };
  clickInRun(c, sx, sy);
  pm_postMsg(c, WM_COMMAND, gedWindow::kOk, 0);
  EXPECT_EQ(ctlExecute(adm, GTC_HOST(7), &block, nullptr, 0), 0);
  // A double click in empty space without Shift does nothing.
  pm_postMsg(c, WM_BUTTON1DBLCLK, (w->WindowWidth() - 20) | 5 << 16, 0);
  pm_postMsg(c, WM_COMMAND, gedWindow::kOk, 0);
  EXPECT_EQ(ctlExecute(adm, GTC_HOST(7), &block, nullptr, 0), 0);
}

TEST_F(CtlTest, PlugInEntriesAtTheirEdges) {
  EXPECT_EQ(ctlExit(nullptr), nullptr);
  EXPECT_EQ(ged_deb_delete(nullptr), nullptr);
  EXPECT_EQ(ctlObjectType(nullptr), 0);
  EXPECT_EQ(ctlError(nullptr), 0);
  ASSERT_NE(plugIn(), nullptr);
  EXPECT_EQ(ctlCurrent(adm), 0) << "no current step";
  // Pack and unpack through the window, the host holding step data.
  SDP_ADM *contents = sampleReader();
  ASSERT_EQ(run({0}, contents), 0);
  sdp_close(contents);
  EXPECT_NE(ctlCurrent(adm), 0);
  SDP_ADM *out = sdp_open(nullptr, 512);
  EXPECT_EQ(ctlPack(adm, out), 0);
  EXPECT_GT(sdp_bufused(out), 0u);
  sdp_close(out);
}

TEST_F(CtlTest, GraphContentFunctions) {
  ASSERT_NE(plugIn(), nullptr);
  SDP_ADM *contents = sampleReader();
  ASSERT_EQ(run({0}), 0);
  EXPECT_EQ(ctlUnpack(adm, contents), 0);
  sdp_close(contents);
  EXPECT_EQ(written(graphModified, "graphModif"), "+0") << "right after unpacking";
  EXPECT_EQ(written(graphSyntax, "graphSyntax"), "+1");
  EXPECT_EQ(getDclickEvent(adm, nullptr), 1);
  // A double click that hit no field: "dbfield" is empty.
  gedWindow *w = adm->window;
  gedGraphStep *s = w->Graph()->At(1);
  w->Graph()->dclickField = nullptr;
  EXPECT_EQ(written(getDclickEvent, "dbaction"), "step");
  EXPECT_EQ(written(getDclickEvent, "dbfield"), "");
  EXPECT_EQ(written(getDclickEvent, "ctrl"), "+0");
  // An insertion marks the graph changed.
  ASSERT_EQ(w->Graph()->Insert(w->Lists()->defs.StepDef(4), s->x + 20, s->Bottom() + 2), 0);
  EXPECT_EQ(written(graphModified, "graphModif"), "+1");
  // stepDelete: the step alone, or with Ctrl its branch; the head always
  // with its branch (which keeps the head).
  const long before = w->Graph()->Count();
  w->Graph()->currentStep = w->Graph()->At(3);  // the condition, a node
  stepDelete(adm, nullptr);
  EXPECT_EQ(w->Graph()->Count(), before - 1) << "its sub-line moves up";
  w->Graph()->currentStep = w->Graph()->At(2);
  const int level = w->Graph()->At(2)->level;
  long branch = 1;
  while (2 + branch < w->Graph()->Count() && w->Graph()->At(2 + branch)->level > level) ++branch;
  const long withBranch = w->Graph()->Count();
  hold(VK_CTRL, true);
  stepDelete(adm, nullptr);
  hold(VK_CTRL, false);
  EXPECT_EQ(w->Graph()->Count(), withBranch - branch);
  // The head would go with its branch, but the head is never removed.
  w->Graph()->currentStep = w->Graph()->At(0);
  const long kept = w->Graph()->Count();
  stepDelete(adm, nullptr);
  EXPECT_EQ(w->Graph()->Count(), kept);
  EXPECT_EQ(w->Graph()->At(0)->Def()->nid, 1024);
  w->Graph()->currentStep = nullptr;
  const long none = w->Graph()->Count();
  stepDelete(adm, nullptr);
  EXPECT_EQ(w->Graph()->Count(), none) << "nothing without a current step";
}

}  // namespace

// PMUTIL32 loaded by module name, on headless windows of the test's own
// thread: the banner's steps and stop, the stop by the semaphore's number,
// the refused starts; SelectAll with and without a focus; the system window
// colour set, painted and reset at the library's end; control colours seen
// in the painted pixels; the text limit and the default button as the
// controls answer them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "veq/kernel/sem.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace pu_util_test {

namespace fs = std::filesystem;

std::vector<std::string> g_texts;  // texts the recording window was given
std::vector<uint32_t> g_msgs;      // messages the top window heard

PM_MR top_proc(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) {
  g_msgs.push_back(m);
  if (m == WM_PAINT) {
    PM_HPS ps = pm_beginPaint(h, nullptr);
    pm_endPaint(h, ps);
    return 0;
  }
  return pm_defWindowProc(h, m, a, b);
}

PM_MR rec_proc(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) {
  if (m == WM_SETWINDOWPARAMS) {
    char buf[512];
    pm_queryWindowText(h, buf, sizeof buf);
    g_texts.emplace_back(buf);
    return 1;
  }
  return pm_defWindowProc(h, m, a, b);
}

class Pmutil32 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/pu_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("TMP", dir_.c_str(), 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    hab_ = pm_initialize();
    ASSERT_NE(hab_, 0u);
    pm_createMsgQueue(hab_, 0);
    pm_registerClass(hab_, "pu_top", top_proc, 0, 0);
    pm_registerClass(hab_, "pu_rec", rec_proc, 0, 0);
    top_ = pm_createWindow(PM_HWND_DESKTOP, "pu_top", "", WS_VISIBLE, 10, 10, 300, 200, 0, PM_HWND_TOP, 1,
                           nullptr, nullptr);
    ASSERT_NE(top_, 0u);
    g_texts.clear();
    g_msgs.clear();
    load();
  }
  void TearDown() override {
    if (mod_) osd_lib_free(mod_);
    pm_destroyWindow(top_);
    pm_destroyMsgQueue(hab_);
    fs::remove_all(dir_);
  }
  void load() {
    mod_ = osd_lib_load("PMUTIL32");
    ASSERT_NE(mod_, nullptr);
    rotar = fn<int32_t (*)(int32_t, const char *, int32_t, int32_t, int32_t, int32_t *)>("RotarTexto");
    select_all = fn<int32_t (*)()>("SelectAll");
    set_back = fn<int32_t (*)(int32_t, int32_t, int32_t)>("SetBackgroundColor");
    reset_back = fn<int32_t (*)()>("ResetBackgroundColor");
    mle_max = fn<int32_t (*)(int32_t, int16_t)>("MLELongMax");
    set_color = fn<int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>("SetColor");
    push_default = fn<int32_t (*)(int32_t)>("PUSHDefault");
  }
  template <class F>
  F fn(const char *name) {
    void *p = osd_lib_getFunc(mod_, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
  }
  PM_HWND control(const char *cls, const char *text, uint32_t style, int32_t y, uint32_t id) {
    return pm_createWindow(top_, cls, text, style | WS_VISIBLE, 10, y, 150, 30, top_, PM_HWND_BOTTOM, id, nullptr,
                           nullptr);
  }
  // Runs the thread's messages (and what other threads send) until `until`
  // holds or a generous while has passed.
  template <class P>
  bool pump(P until) {
    for (int i = 0; i < 20000 && !until(); ++i) {
      PM_QMSG m{};
      while (pm_peekMsg(hab_, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab_, &m);
      if (until()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return until();
  }
  // Runs what is queued and what other threads send for a short while.
  void drain() {
    for (int i = 0; i < 30; ++i) {
      PM_QMSG m{};
      while (pm_peekMsg(hab_, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab_, &m);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  uint32_t pixel(PM_HWND w, int32_t x, int32_t y) {
    pm_updateWindow(top_);
    return pm_headlessPixel(w, x, y) & 0xFFFFFFu;
  }

  std::string dir_;
  PM_HAB hab_ = 0;
  PM_HWND top_ = 0;
  OSD_HMODULE mod_ = nullptr;
  int32_t (*rotar)(int32_t, const char *, int32_t, int32_t, int32_t, int32_t *) = nullptr;
  int32_t (*select_all)() = nullptr;
  int32_t (*set_back)(int32_t, int32_t, int32_t) = nullptr;
  int32_t (*reset_back)() = nullptr;
  int32_t (*mle_max)(int32_t, int16_t) = nullptr;
  int32_t (*set_color)(int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
  int32_t (*push_default)(int32_t) = nullptr;
};

TEST_F(Pmutil32, BannerPadsRotatesAndStopsOnTheTextCutToTheWidth) {
  struct banner_case {
    const char *text;
    int32_t width;
    std::vector<std::string> first;  // the first texts shown
    std::string left;                // the text after the stop
  };
  const banner_case cases[] = {
      {"ABC", 5, {"ABC  ", "BC  A", "C  AB", "  ABC", " ABC ", "ABC  "}, "ABC"},
      {"HELLO WORLD", 5, {"HELLO", "ELLOH", "LLOHE", "LOHEL", "OHELL", "HELLO"}, "HELLO"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    PM_HWND rec = pm_createWindow(top_, "pu_rec", "", WS_VISIBLE, 0, 0, 10, 10, 0, PM_HWND_TOP, 9, nullptr, nullptr);
    g_texts.clear();
    int32_t handle = 0;
    ASSERT_EQ(rotar(static_cast<int32_t>(rec), c.text, 1, c.width, 1, &handle), 0);
    EXPECT_GT(handle, 0);
    ASSERT_TRUE(pump([&] { return g_texts.size() >= c.first.size(); }));
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(g_texts[i], c.first[i]) << i;
    ASSERT_EQ(rotar(0, nullptr, 0, 0, 0, &handle), 0);
    // The banner stops: the texts come to rest on the kept text.
    size_t n = 0;
    for (int i = 0; i < 200 && g_texts.size() != n; ++i) {
      n = g_texts.size();
      drain();
    }
    EXPECT_EQ(g_texts.size(), n);
    EXPECT_EQ(g_texts.back(), c.left);
    pm_destroyWindow(rec);
  }
}

TEST_F(Pmutil32, BannerStopsThroughItsSemaphoreNumberAndRefusesBadStarts) {
  PM_HWND rec = pm_createWindow(top_, "pu_rec", "", WS_VISIBLE, 0, 0, 10, 10, 0, PM_HWND_TOP, 9, nullptr, nullptr);
  std::string long_text(1000, 'x');
  long_text[0] = 'a';
  int32_t handle = 0;
  ASSERT_EQ(rotar(static_cast<int32_t>(rec), long_text.c_str(), 1, 300, 1, &handle), 0);
  ASSERT_TRUE(pump([&] { return !g_texts.empty(); }));
  EXPECT_EQ(g_texts[0].size(), 255u);  // width and text both cut to 255
  // Another process would open the semaphore by its number in the same way.
  char name[64];
  std::snprintf(name, sizeof name, "\\SEM32\\PMUTIL32\\BANNER\\%d", handle);
  veq::kernel::event_sem stop;
  ASSERT_EQ(veq::kernel::event_sem::open(name, stop), veq::kernel::err::ok);
  ASSERT_EQ(stop.post(), veq::kernel::err::ok);
  ASSERT_TRUE(pump([&] { return g_texts.back() == long_text.substr(0, 255); }));

  int32_t h = 77;
  EXPECT_EQ(rotar(static_cast<int32_t>(rec), "abc", 100, 0, 1, &h), 4);  // width 0
  EXPECT_EQ(rotar(static_cast<int32_t>(rec), "abc", 0, 5, 1, &h), 4);    // delay 0
  EXPECT_EQ(rotar(static_cast<int32_t>(rec), "abc", -5, 5, 1, &h), 4);
  EXPECT_EQ(rotar(static_cast<int32_t>(rec), nullptr, 100, 5, 1, &h), 4);
  EXPECT_EQ(rotar(static_cast<int32_t>(rec), "", 100, 5, 1, &h), 4);
  EXPECT_EQ(rotar(static_cast<int32_t>(rec), "abc", 100, -1, 1, &h), 4);
  EXPECT_EQ(rotar(static_cast<int32_t>(rec), "abc", 100, 5, 1, nullptr), 4);
  // A number that names no banner: 0, and nothing happens.
  h = 123456;
  EXPECT_EQ(rotar(0, nullptr, 0, 0, 2, &h), 0);
  pm_destroyWindow(rec);
}

TEST_F(Pmutil32, SelectAllSelectsTheFocusFieldAndAnswers1WithoutFocus) {
  pm_setFocus(0);
  EXPECT_EQ(select_all(), 1);
  PM_HWND ef = control(WC_ENTRYFIELD, "abcdef", ES_MARGIN, 10, 20);
  pm_setFocus(ef);
  EXPECT_EQ(select_all(), 0);
  drain();
  const PM_MR sel = pm_sendMsg(ef, EM_QUERYSEL, 0, 0);
  EXPECT_EQ(sel & 0xFFFF, 0u);
  EXPECT_EQ((sel >> 16) & 0xFFFF, 6u);
}

TEST_F(Pmutil32, SystemWindowColourIsSetPaintedAndResetAtTheLibrarysEnd) {
  PM_HWND ef = control(WC_ENTRYFIELD, "", ES_MARGIN, 10, 20);
  EXPECT_EQ(pixel(ef, 75, 15), 0xFFFFFFu);
  g_msgs.clear();
  ASSERT_EQ(set_back(10, 20, 30), 0);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOW, 0), 10 * 65536 + 20 * 256 + 30);
  drain();
  EXPECT_NE(std::find(g_msgs.begin(), g_msgs.end(), uint32_t(WM_SYSCOLORCHANGE)), g_msgs.end());
  EXPECT_EQ(pixel(ef, 75, 15), 0x0A141Eu);
  // Refused values change nothing.
  EXPECT_EQ(set_back(999, 0, 0), 1);
  EXPECT_EQ(set_back(0, -1, 0), 1);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOW, 0), 0x0A141E);
  EXPECT_EQ(reset_back(), 0);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOW, 0), 0xFFFFFF);
  // Changed again and left so: the library's end puts it back.
  ASSERT_EQ(set_back(200, 0, 0), 0);
  osd_lib_free(mod_);
  mod_ = nullptr;
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOW, 0), 0xFFFFFF);
}

TEST_F(Pmutil32, SetColorPaintsAStaticInItsColours) {
  PM_HWND st = control(WC_STATIC, "", SS_TEXT, 10, 30);
  ASSERT_EQ(set_color(static_cast<int32_t>(st), PP_BACKGROUNDCOLOR, 0xFF, 0x80, 0x00), 0);
  EXPECT_EQ(pixel(st, 5, 5), 0xFF8000u);
  EXPECT_EQ(pm_queryPresColor(st, PP_FOREGROUNDCOLOR), -1);
  ASSERT_EQ(set_color(static_cast<int32_t>(st), PP_FOREGROUNDCOLOR, 0, 0, 255), 0);
  EXPECT_EQ(pm_queryPresColor(st, PP_FOREGROUNDCOLOR), 0x0000FF);
  // Text in the foreground colour: some pixel of "WWW" is blue.
  pm_setWindowText(st, "WWWWWW");
  pm_updateWindow(top_);
  bool blue = false;
  for (int32_t x = 0; x < 150 && !blue; ++x)
    for (int32_t y = 0; y < 30 && !blue; ++y) blue = (pm_headlessPixel(st, x, y) & 0xFFFFFF) == 0x0000FF;
  EXPECT_TRUE(blue);
  EXPECT_EQ(set_color(static_cast<int32_t>(st), PP_BACKGROUNDCOLOR, 256, 0, 0), 1);
  EXPECT_EQ(set_color(0x7FFFFFF0, PP_BACKGROUNDCOLOR, 1, 2, 3), 1);  // no such window
}

TEST_F(Pmutil32, TextLimitAndDefaultButtonReachTheControls) {
  PM_HWND mle = control(WC_MLE, "", MLS_BORDER, 10, 40);
  ASSERT_EQ(mle_max(static_cast<int32_t>(mle), 10), 0);
  drain();
  EXPECT_EQ(pm_sendMsg(mle, MLM_QUERYTEXTLIMIT, 0, 0), 10u);
  EXPECT_EQ(mle_max(0x7FFFFFF0, 10), 1);

  PM_HWND ok = control(WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT, 50, 1);
  PM_HWND other = control(WC_BUTTON, "Other", BS_PUSHBUTTON, 90, 2);
  ASSERT_EQ(push_default(static_cast<int32_t>(other)), 0);
  drain();
  EXPECT_TRUE(pm_queryWindowStyle(other) & BS_DEFAULT);
  EXPECT_FALSE(pm_queryWindowStyle(ok) & BS_DEFAULT);
  // A button without a parent window cannot be made a default button.
  EXPECT_EQ(push_default(0x7FFFFFF0), 1);
}

}  // namespace pu_util_test

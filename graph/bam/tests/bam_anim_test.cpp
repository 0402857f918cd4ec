// Animation sequences on a headless parent window: descriptions and their
// limits, the display order, the legs of a movement and their ticks,
// placement in z-order, replacing and deleting bitmaps, stopping a
// display, and the parent window's size changes and end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "bam_testutil.h"
#include "pm_fixture.h"
#include "veq/pm.h"

namespace {

using namespace bamtest;

// What the bitmap windows are sent, in order: (bitmap name, message).
struct watch {
  std::vector<std::pair<std::string, uint32_t>> seen;
  std::map<PM_HWND, PM_WNDPROC> old;
  std::function<void(const std::string &, uint32_t)> onMessage;
};
watch &watched() {
  static watch w;
  return w;
}

PM_MR watchProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  watch &w = watched();
  PM_WNDPROC old = w.old[hwnd];
  if (msg == WM_TIMER || (msg >= 0x1001 && msg <= 0x1003)) {
    bam_bmi *b = bmi_ofWindow(hwnd);
    std::string name = b ? b->bitmapName : "?";
    w.seen.push_back({name, msg});
    if (w.onMessage) w.onMessage(name, msg);
  }
  return old(hwnd, msg, mp1, mp2);
}

PM_MR parentProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_defWindowProc(hwnd, msg, mp1, mp2); }

class BamAnim : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(pm_registerClass(hab, "AnimParent", parentProc, 0, 0), 1);
    parent = pm_createWindow(PM_HWND_DESKTOP, "AnimParent", "", WS_VISIBLE, 10, 10, 300, 200, 0, PM_HWND_TOP, 1,
                             nullptr, nullptr);
    ASSERT_NE(parent, 0u);
    watched() = watch{};
    writeFile(dir.path("red.bmp"), bmpFile(20, 10, 0xFF0000));
    writeFile(dir.path("green.bmp"), bmpFile(20, 10, 0x00FF00));
    writeFile(dir.path("blue.bmp"), bmpFile(20, 10, 0x0000FF));
  }
  void TearDown() override {
    bam_cleanUp();
    if (parent && pm_isWindow(hab, parent)) pm_destroyWindow(parent);
    PmQueueTest::TearDown();
  }
  bam_seq *seq() { return anm_sequenceOf(parent); }
  // The bitmaps in list (z) order as name:number.
  std::vector<std::string> order() {
    std::vector<std::string> out;
    if (bam_seq *s = seq())
      for (auto &b : s->bitmaps) out.push_back(b->bitmapName + ":" + std::to_string(b->sequenceNumber));
    return out;
  }
  // The bitmap windows from the bottom of the parent's children up.
  std::vector<std::string> zOrder() {
    std::vector<std::string> out;
    for (PM_HWND c = pm_queryWindow(parent, QW_BOTTOM); c; c = pm_queryWindow(c, QW_PREV))
      if (bam_bmi *b = bmi_ofWindow(c)) out.push_back(b->bitmapName);
    return out;
  }
  int16_t load(const std::string &text) { return bam_loadAnimation(text.c_str(), parent, ctx.get()); }
  int16_t add(const char *name, const char *file, int16_t x, int16_t y, const char *placement = "TOP",
              const char *reference = nullptr, int16_t now = 0) {
    return bam_addBitmap(name, file, parent, x, y, 20, 10, placement, reference, now, ctx.get());
  }
  void watchAll() {
    for (auto &b : seq()->bitmaps) watched().old[b->hwndBitmap] = pm_subclassWindow(b->hwndBitmap, watchProc);
  }
  // The names of the bitmaps in the order their displays ended.
  std::vector<std::string> ended() {
    std::vector<std::string> out;
    for (auto &[name, msg] : watched().seen)
      if (msg == 0x1001) out.push_back(name);
    return out;
  }
  int timers(const std::string &name) {
    int n = 0;
    for (auto &[who, msg] : watched().seen) n += who == name && msg == WM_TIMER;
    return n;
  }
  BAM_INFO info(const char *name) {
    BAM_INFO i{};
    EXPECT_EQ(bam_info(name, parent, &i), 0) << name;
    return i;
  }
  PM_HWND parent = 0;
  Scratch dir;
  ExtPathCtx ctx{dir.dir()};
};

TEST_F(BamAnim, ADescriptionOfThreeBitmapsDisplaysThemInOrder) {
  // The middle record carries the ignored token before its file name; the
  // last goes to the bottom; sizes of 0 take the bitmap's own.
  ASSERT_EQ(load("teller red red.bmp TOP 1 1 1 0 0 0 0\n"
                 "green skip green.bmp top 1 1 1 30 0 40 20\n"
                 "blue blue.bmp BOTTOM 1 1 1 60 0 0 0"),
            0);
  EXPECT_EQ(seq()->name, "teller");
  EXPECT_EQ(order(), (std::vector<std::string>{"blue:3", "red:1", "green:2"}));
  EXPECT_EQ(zOrder(), (std::vector<std::string>{"blue", "red", "green"}));
  BAM_INFO r = info("red"), g = info("green");
  EXPECT_NE(std::string(r.fileName).find("red.bmp"), std::string::npos) << r.fileName;
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.cx, r.cy, r.sequenceNumber}), (std::vector<int>{0, 0, 20, 10, 1}));
  EXPECT_EQ((std::vector<int>{g.x, g.y, g.cx, g.cy, g.sequenceNumber}), (std::vector<int>{30, 0, 40, 20, 2}));
  watchAll();
  int32_t stop = -1;
  EXPECT_EQ(bam_displayAll(parent, &stop), 0);
  EXPECT_EQ(stop, -1);  // not stopped: the value is left alone
  EXPECT_EQ(ended(), (std::vector<std::string>{"red", "green", "blue"}));
  for (auto &b : seq()->bitmaps) EXPECT_TRUE(pm_isWindowVisible(b->hwndBitmap)) << b->bitmapName;
  // The green window lies at y = 200 - 0 - 20 in the parent (y up).
  PM_SWP swp{};
  pm_queryWindowPos(seq()->bitmaps.back()->hwndBitmap, &swp);
  EXPECT_EQ((std::vector<int>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<int>{30, 180, 40, 20}));
}

TEST_F(BamAnim, DescriptionLimitsAndErrors) {
  std::string longName(513, 'n');
  std::string two = "red red.bmp TOP 1 1 1 0 0 0 0 green green.bmp TOP 1 1 1 0 0 0 0 ";
  struct parse_case {
    const char *what;
    std::string text;
    int16_t code;
    std::vector<std::string> left;
  };
  const parse_case cases[] = {
      {"complete", "s " + two, 0, {"red:1", "green:2"}},
      {"a token of 513 characters", "s " + two + longName + " blue.bmp TOP 1 1 1 0 0 0 0", 10, {"red:1", "green:2"}},
      {"a token of 512 characters", "s " + two + std::string(512, 'n') + " blue.bmp TOP 1 1 1 0 0 0 0", 0,
       {"red:1", "green:2", std::string(512, 'n') + ":3"}},
      {"past 32,767 characters", "s " + two + std::string(33000, ' ') + "blue blue.bmp TOP 1 1 1 0 0 0 0", 10,
       {"red:1", "green:2"}},
      {"a missing token", "s " + two + "blue blue.bmp TOP 1 1 1 0 0", 10, {"red:1", "green:2"}},
      {"a malformed number", "s red red.bmp TOP 1 1 1 0 0 1x 0", 10, {}},
      {"a negative width", "s red red.bmp TOP 1 1 1 0 0 -5 0", 10, {}},
      {"no suffix", "s red one two TOP 1 1 1 0 0 0 0", 10, {}},
      {"no positions", "s red red.bmp TOP 1 1 0", 15, {}},
      {"unknown placement", "s red red.bmp SIDEWAYS 1 1 1 0 0 0 0", 11, {}},
      {"a file not found", "s red none.bmp TOP 1 1 1 0 0 0 0", 1, {}},
      {"empty", "", 10, {}},
  };
  for (const parse_case &c : cases) {
    bam_cleanUp();
    EXPECT_EQ(load(c.text), c.code) << c.what;
    EXPECT_EQ(order(), c.left) << c.what;
  }
}

TEST_F(BamAnim, LegsTakeTheirTicks) {
  struct leg_case {
    bam_psi from, to;
    int32_t step, n;
    bam_psi afterOne;
  };
  const leg_case cases[] = {
      {{0, 0, 50, 50}, {100, 0, 50, 50}, 10, 10, {10, 0, 50, 50}},
      {{0, 0, 50, 50}, {0, 0, 70, 60}, 5, 4, {0, 0, 55, 52}},
      {{0, 0, 50, 50}, {0, 0, 70, 70}, 5, 1, {0, 0, 70, 70}},
      {{0, 0, 50, 50}, {0, 0, 50, 50}, 5, 1, {0, 0, 50, 50}},
      {{0, 0, 10, 10}, {7, -3, 10, 10}, 0, 7, {1, 0, 10, 10}},  // step 0 counts as 1; -0.43 cut toward 0
      {{0, 0, 10, 10}, {-30, 40, 20, 10}, 15, 3, {-10, 13, 13, 10}},
  };
  for (const leg_case &c : cases) {
    bam_leg l = bam_leg::make(c.from, c.to, c.step);
    EXPECT_EQ(l.n, c.n) << c.to.sx << "," << c.to.sy << " " << c.to.sCx << "x" << c.to.sCy;
    bam_psi p;
    ASSERT_TRUE(l.tick(p));
    EXPECT_EQ(p, c.afterOne) << c.n;
    for (int i = 1; i < c.n; ++i) ASSERT_TRUE(l.tick(p));
    EXPECT_EQ(p, c.to) << "the last tick lands on the end";
    EXPECT_FALSE(l.tick(p));
  }
  // On the window: 10 ticks of 10 pels, then one that ends the leg.
  ASSERT_EQ(load("s mover red.bmp TOP 10 1 2 0 0 50 50 100 0 50 50"), 0);
  watchAll();
  ASSERT_EQ(bam_displayBitmap("mover", parent), 0);
  EXPECT_EQ(timers("mover"), 11);
  BAM_INFO i = info("mover");
  EXPECT_EQ((std::vector<int>{i.x, i.y, i.cx, i.cy}), (std::vector<int>{100, 0, 50, 50}));
}

TEST_F(BamAnim, PlacementAddingAndDeleting) {
  ASSERT_EQ(add("a", "red.bmp", 0, 0), 0);
  ASSERT_EQ(add("b", "green.bmp", 10, 0), 0);
  ASSERT_EQ(add("c", "blue.bmp", 20, 0, "UNDER", "a"), 0);
  ASSERT_EQ(add("d", "red.bmp", 30, 0, "above", "a"), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"c:3", "a:1", "d:4", "b:2"}));
  EXPECT_EQ(zOrder(), (std::vector<std::string>{"c", "a", "d", "b"}));
  // "UNDER" a bitmap the sequence does not have: 11, nothing added.
  size_t children = zOrder().size();
  EXPECT_EQ(add("e", "red.bmp", 0, 0, "UNDER", "nope"), 11);
  EXPECT_EQ(add("e", "red.bmp", 0, 0, "SIDEWAYS"), 11);
  EXPECT_EQ(order().size(), 4u);
  EXPECT_EQ(zOrder().size(), children);
  // Deleting bitmap 2 of 4 renumbers 3 and 4.
  EXPECT_EQ(bam_removeBitmap("b", parent), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"c:2", "a:1", "d:3"}));
  EXPECT_EQ(bam_removeBitmap("b", parent), 1);
  // Adding an existing name replaces it: the old one goes, the new one is
  // last in the display order.
  EXPECT_EQ(add("a", "green.bmp", 5, 5), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"c:1", "d:2", "a:3"}));
  EXPECT_EQ(info("a").x, 5);
  // Replacing keeps the place in z-order and goes last in display order.
  EXPECT_EQ(bam_replaceBitmap("c", "red.bmp", parent, 1, 2, 0, 0, 0, ctx.get()), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"c:3", "d:1", "a:2"}));
  EXPECT_EQ(zOrder(), (std::vector<std::string>{"c", "d", "a"}));
  EXPECT_EQ(info("c").cx, 20);  // its own size
  EXPECT_EQ(bam_replaceBitmap("zz", "red.bmp", parent, 1, 2, 0, 0, 0, ctx.get()), 12);
  // A failed first add leaves no sequence behind.
  PM_HWND other = pm_createWindow(PM_HWND_DESKTOP, "AnimParent", "", 0, 0, 0, 50, 50, 0, PM_HWND_TOP, 2, nullptr,
                                  nullptr);
  EXPECT_EQ(bam_addBitmap("x", "none.bmp", other, 0, 0, 0, 0, nullptr, nullptr, 0, ctx.get()), 1);
  EXPECT_EQ(anm_sequenceOf(other), nullptr);
  int32_t stop = 0;
  EXPECT_EQ(bam_displayAll(other, &stop), 2) << "other windows have sequences";
  pm_destroyWindow(other);
}

TEST_F(BamAnim, StoppingDuringTheSecondOfThree) {
  ASSERT_EQ(load("s one red.bmp TOP 5 1 2 0 0 20 10 40 0 20 10 "
                 "two green.bmp TOP 5 1 2 0 20 20 10 40 20 20 10 "
                 "three blue.bmp TOP 5 1 2 0 40 20 10 40 40 20 10"),
            0);
  for (auto &b : seq()->bitmaps) pm_showWindow(b->hwndBitmap, 0);
  watchAll();
  watched().onMessage = [&](const std::string &name, uint32_t msg) {
    if (name == "two" && msg == WM_TIMER && timers("two") == 3) {
      EXPECT_EQ(bam_stopAnimation(parent, 77), 1);
    }
  };
  int32_t stop = 0;
  EXPECT_EQ(bam_displayAll(parent, &stop), 50);
  EXPECT_EQ(stop, 77);
  EXPECT_EQ(ended(), (std::vector<std::string>{"one"}));
  EXPECT_EQ(timers("three"), 0);
  EXPECT_FALSE(pm_isWindowVisible(seq()->bitmaps.back()->hwndBitmap)) << "the third is never shown";
  EXPECT_EQ(bam_stopAnimation(parent, 1), 0) << "nothing runs any more";
  // Another thread cannot run the display (it has not the window's queue).
  int16_t elsewhere = 0;
  std::thread([&] { elsewhere = bam_displayAll(parent, &stop); }).join();
  EXPECT_EQ(elsewhere, 14);
  // Displayed again, it runs to its end.
  watched().onMessage = nullptr;
  stop = 0;
  EXPECT_EQ(bam_displayAll(parent, &stop), 0);
  EXPECT_EQ(stop, 0);
}

TEST_F(BamAnim, TheParentsSizeAndEnd) {
  ASSERT_EQ(add("a", "red.bmp", 10, 20, "TOP", nullptr, 1), 0);
  PM_HWND a = seq()->bitmaps.front()->hwndBitmap;
  EXPECT_TRUE(pm_isWindowVisible(a));
  PM_SWP swp{};
  pm_queryWindowPos(a, &swp);
  EXPECT_EQ(swp.y, 200 - 20 - 10);
  // Taller and shorter: the bitmap keeps its distance from the top edge.
  for (int h : {260, 120}) {
    pm_setWindowPos(parent, 0, 0, 0, 300, h, SWP_SIZE);
    pm_queryWindowPos(a, &swp);
    EXPECT_EQ((std::vector<int>{swp.x, swp.y}), (std::vector<int>{10, h - 20 - 10})) << h;
  }
  // Its end ends the sequence and the bitmap windows.
  pm_destroyWindow(parent);
  EXPECT_EQ(anm_sequenceOf(parent), nullptr);
  EXPECT_FALSE(pm_isWindow(hab, a));
  EXPECT_TRUE(bam_global().parents.empty());
  int32_t stop = 0;
  EXPECT_EQ(bam_displayAll(PM_HWND_DESKTOP, &stop), 3) << "no sequences left";
  parent = 0;
}

}  // namespace

// The viewer's model: the stat line reader, a snapshot of a /proc laid out
// by the test (vanished entries, cut lines, odd command names, no module),
// the names, the tree's levels, the drawing's label places and hit test,
// a reference picture of a fixed tree, and the parent links of this
// machine's snapshot against ps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "pm_refpng.h"
#include "veq/prvw2.h"

namespace prv_model_test {

namespace fs = std::filesystem;
using namespace prvw2;

std::string stat_line(int pid, const std::string &comm, char state, int ppid, int prio = 20, int start = 100) {
  std::ostringstream s;
  s << pid << " (" << comm << ") " << state << ' ' << ppid;
  for (int f = 5; f <= 17; ++f) s << " 0";
  s << ' ' << prio << " 0 1 0 " << start << " 1000 10 18446744073709551615\n";
  return s.str();
}

TEST(PrvStat, ReadsTheFieldsOfLinesWithOddNamesAndRefusesCutOnes) {
  prv_stat st;
  ASSERT_TRUE(prv_parse_stat(stat_line(42, "my prog) (x", 'S', 7, 25, 9999), st));
  EXPECT_EQ(st.pid, 42);
  EXPECT_EQ(st.comm, "my prog) (x");
  EXPECT_EQ(st.state, 'S');
  EXPECT_EQ(st.ppid, 7);
  EXPECT_EQ(st.priority, 25);
  EXPECT_EQ(st.start_time, 9999u);
  const std::string full = stat_line(5, "a", 'R', 1);
  for (const std::string &bad : {std::string(), std::string("12"), std::string("12 (abc"), full.substr(0, full.size() / 2),
                                 std::string("x (a) R 1"), std::string("12 (a) RR 1 2 3"), std::string("12 (a) R y")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(prv_parse_stat(bad, st));
  }
  EXPECT_EQ(prv_state_code('R'), 5);
  EXPECT_EQ(prv_state_code('S'), 2);
  EXPECT_EQ(prv_state_code('D'), 2);
  EXPECT_EQ(prv_state_code('Z'), 0);
  EXPECT_STREQ(prv_state_name(1), "Ready");
  EXPECT_STREQ(prv_state_name(2), "Blocked");
  EXPECT_STREQ(prv_state_name(5), "Running");
  EXPECT_STREQ(prv_state_name(0), "Unknown");
  EXPECT_STREQ(prv_state_name(3), "Unknown");
}

TEST(PrvNames, ModuleWordIsTheFileNameCutAtItsLastDot) {
  const std::pair<const char *, const char *> cases[] = {
      {"/usr/bin/cmd.sh", "cmd"}, {"C:\\OS2\\CMD.EXE", "CMD"}, {"/sbin/init", "init"},
      {"/opt/a.b/prog", "prog"},  {"archive.tar.gz", "archive.tar"}, {"", ""}};
  for (auto [path, word] : cases) EXPECT_EQ(prv_module_word(path), word) << path;
}

class PrvSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = std::string(run ? run : "/tmp") + "/prvproc_" + std::to_string(getpid());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // A process directory: its stat, exe link, command line and threads
  // (tid, state letter).
  void proc(int pid, int ppid, const std::string &exe, const std::string &cmdline,
            std::vector<std::pair<int, char>> threads = {}, const std::string &comm = "c") {
    const std::string d = root_ + "/" + std::to_string(pid);
    fs::create_directories(d + "/task");
    std::ofstream(d + "/stat") << stat_line(pid, comm, 'S', ppid);
    if (!exe.empty()) fs::create_symlink(exe, d + "/exe");
    std::ofstream(d + "/cmdline", std::ios::binary) << cmdline;
    for (auto [tid, st] : threads) {
      fs::create_directories(d + "/task/" + std::to_string(tid));
      std::ofstream(d + "/task/" + std::to_string(tid) + "/stat") << stat_line(tid, comm, st, ppid, 20 + tid % 5);
    }
  }
  const prv_node *by_pid(const prv_snapshot &s, int pid) {
    for (const auto &n : s.nodes)
      if (n.pid == pid) return &n;
    return nullptr;
  }
  std::string root_;
};

TEST_F(PrvSnapshot, SnapshotReadsWhatIsThereAndNamesTheNameless) {
  proc(1, 0, "/sbin/init", std::string("/sbin/init\0splash\0", 18));
  proc(2, 0, "", "");                                   // kernel thread: no module
  proc(10, 1, "/usr/bin/cmd.sh", "", {{10, 'R'}, {15, 'S'}, {16, 'Z'}});
  proc(11, 10, "", "");                                 // a zombie child
  proc(12, 10, "", std::string("/opt/tool.bin\0-x\0", 17), {}, "we) ird (name");
  proc(13, 2, "", "");
  proc(20, 2, "/usr/lib/worker", "");
  // A process that went while being read: its directory without stat, and
  // one whose stat line was cut.
  fs::create_directories(root_ + "/30");
  fs::create_directories(root_ + "/31");
  std::ofstream(root_ + "/31/stat") << "31 (cut) S";
  fs::create_directories(root_ + "/self");  // not a process directory

  prv_snapshot s;
  ASSERT_EQ(prv_take_snapshot_from(s, root_), 0);
  EXPECT_EQ(s.procs.size(), 7u);
  EXPECT_EQ(by_pid(s, 30), nullptr);
  EXPECT_EQ(by_pid(s, 31), nullptr);

  // Parent 1 shows in the first column with parent 0.
  const prv_node *cmd = by_pid(s, 10);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->ppid, 0);
  EXPECT_EQ(cmd->level, 0);
  EXPECT_EQ(prv_node_name(s, *cmd), "cmd");
  EXPECT_EQ(cmd->children, 2);
  EXPECT_EQ(prv_node_name(s, *by_pid(s, 1)), "init");
  EXPECT_EQ(prv_node_name(s, *by_pid(s, 2)), "(kernel)");
  EXPECT_EQ(prv_node_name(s, *by_pid(s, 11)), "-zombie-");
  EXPECT_EQ(prv_node_name(s, *by_pid(s, 13)), "-zombie-");
  EXPECT_EQ(prv_node_name(s, *by_pid(s, 12)), "tool");  // first word of the command line
  EXPECT_EQ(prv_node_name(s, *by_pid(s, 20)), "worker");

  // The threads with their states.
  const prv_process *p = s.process_of(*cmd);
  ASSERT_EQ(p->threads, 3u);
  std::map<uint32_t, uint8_t> states;
  for (uint32_t i = 0; i < p->threads; ++i) states[s.threads[p->first_thread + i].tid] = s.threads[p->first_thread + i].state;
  EXPECT_EQ(states, (std::map<uint32_t, uint8_t>{{10, 5}, {15, 2}, {16, 0}}));

  // Levels: 1, 2, 10 on top; 11, 12, 13, 20 below, depth first.
  ASSERT_EQ(s.level_count, 2);
  std::vector<int> top, second;
  for (int32_t i : s.levels[0]) top.push_back(s.nodes[static_cast<size_t>(i)].pid);
  for (int32_t i : s.levels[1]) second.push_back(s.nodes[static_cast<size_t>(i)].pid);
  EXPECT_EQ(top, (std::vector<int>{1, 2, 10}));
  EXPECT_EQ(second, (std::vector<int>{13, 20, 11, 12}));
  EXPECT_EQ(s.widest, 4);
}

TEST_F(PrvSnapshot, DeepAndWideTreesHaveNoLimits) {
  // A chain of 40 generations and 120 children of one parent: more than
  // the old table's 20 levels and 50 a level.
  proc(1, 0, "/sbin/init", "");
  for (int i = 0; i < 40; ++i) proc(100 + i, i == 0 ? 1 : 99 + i, "/bin/chain", "");
  for (int i = 0; i < 120; ++i) proc(1000 + i, 1, "/bin/wide", "");
  prv_snapshot s;
  ASSERT_EQ(prv_take_snapshot_from(s, root_), 0);
  EXPECT_EQ(s.level_count, 40);
  EXPECT_EQ(s.widest, 122);
  EXPECT_EQ(s.nodes.size(), 162u);
  // A refresh of the same machine keeps the storage it had.
  const auto *nodes_before = s.nodes.data();
  ASSERT_EQ(prv_take_snapshot_from(s, root_), 0);
  EXPECT_EQ(s.nodes.data(), nodes_before);
}

// A fixed tree, drawn headless: every label's box, the hit test, the
// centring and the reference picture.
class PrvDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab_ = pm_initialize();
    ASSERT_NE(hab_, 0u);
    pm_createMsgQueue(hab_, 0);
    pm_registerClass(hab_, "prv_canvas", pm_defWindowProc, 0, 0);
    hwnd_ = pm_createWindow(PM_HWND_DESKTOP, "prv_canvas", "", WS_VISIBLE, 0, 0, 500, 300, 0, PM_HWND_TOP, 1,
                            nullptr, nullptr);
    ASSERT_NE(hwnd_, 0u);
    const struct {
      int pid, ppid;
      const char *module;
    } list[] = {{1, 0, "/sbin/init"},        {2, 0, ""},
                {300, 1, "/usr/sbin/cron"},  {310, 1, "/usr/bin/bash"},
                {311, 310, "/usr/bin/veqrun"}, {312, 310, "/usr/bin/cmd.sh"},
                {313, 311, "/opt/veq/bin/prvw2"}, {400, 2, ""},
                {401, 2, "/usr/lib/kworker.bin"}, {500, 312, "C:\\OS2\\PMSHELL.EXE"},
                {600, 500, "/usr/bin/deep"}};
    for (auto &e : list) {
      prv_process p;
      p.pid = e.pid;
      p.ppid = e.ppid;
      p.module = e.module;
      s_.procs.push_back(p);
    }
    prv_build_tree(s_);
  }
  void TearDown() override {
    pm_destroyWindow(hwnd_);
    pm_destroyMsgQueue(hab_);
  }
  void draw(bool centred) {
    look_.centred = centred;
    PM_HPS ps = pm_getPS(hwnd_);
    const PM_RECT area{0, 0, 500, 300};
    pm_gpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    pm_gpiFillRect(ps, &area, 0x000000);
    prv_draw_tree(s_, ps, area, look_);
    pm_releasePS(hwnd_, ps);
  }
  PM_HAB hab_ = 0;
  PM_HWND hwnd_ = 0;
  prv_snapshot s_;
  prv_look look_;
};

TEST_F(PrvDraw, LabelsStartAtTheColumnEdgeOrAreCentredOnIt) {
  ASSERT_EQ(s_.level_count, 4);
  const int32_t column = (500 - 50) / 4;
  draw(false);
  for (int32_t level = 0; level < s_.level_count; ++level)
    for (int32_t i : s_.levels[static_cast<size_t>(level)])
      EXPECT_EQ(s_.nodes[static_cast<size_t>(i)].box.xLeft, 50 + level * column) << i;
  draw(true);
  for (int32_t level = 0; level < s_.level_count; ++level)
    for (int32_t i : s_.levels[static_cast<size_t>(level)]) {
      const PM_RECT &b = s_.nodes[static_cast<size_t>(i)].box;
      EXPECT_NEAR((b.xLeft + b.xRight) / 2.0, 50 + level * column, 1.0) << i;
    }
}

TEST_F(PrvDraw, HitTestFindsTheLabelAndNothingBetweenLabels) {
  draw(false);
  const auto &top = s_.levels[0];
  ASSERT_GE(top.size(), 2u);
  const PM_RECT a = s_.nodes[static_cast<size_t>(top[0])].box, b = s_.nodes[static_cast<size_t>(top[1])].box;
  EXPECT_EQ(prv_node_at(s_, (a.xLeft + a.xRight) / 2, (a.yBottom + a.yTop) / 2), top[0]);
  EXPECT_EQ(prv_node_at(s_, a.xLeft, a.yTop), top[0]);  // the edges belong to it
  EXPECT_EQ(prv_node_at(s_, b.xRight, b.yBottom), top[1]);
  ASSERT_GT(a.yBottom, b.yTop + 1);
  EXPECT_EQ(prv_node_at(s_, a.xLeft + 1, (a.yBottom + b.yTop) / 2), -1);
  EXPECT_EQ(prv_node_at(s_, 5, 5), -1);
  // The selection mark inverts the box and a second inversion removes it.
  const uint32_t before = pm_headlessPixel(hwnd_, a.xLeft + 1, a.yBottom + 1) & 0xFFFFFF;
  PM_HPS ps = pm_getPS(hwnd_);
  prv_invert_node(s_, top[0], ps);
  pm_releasePS(hwnd_, ps);
  EXPECT_EQ(pm_headlessPixel(hwnd_, a.xLeft + 1, a.yBottom + 1) & 0xFFFFFF, before ^ 0xFFFFFFu);
  ps = pm_getPS(hwnd_);
  prv_invert_node(s_, top[0], ps);
  pm_releasePS(hwnd_, ps);
  EXPECT_EQ(pm_headlessPixel(hwnd_, a.xLeft + 1, a.yBottom + 1) & 0xFFFFFF, before);
}

TEST_F(PrvDraw, FixedTreeLooksLikeItsReferencePicture) {
  draw(true);
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string dir = run ? run : "/tmp";
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/prvw2_tree.png";
  if (pm_refUpdate()) {
    ASSERT_TRUE(pm_headlessWritePng(hwnd_, ref.c_str()));
    return;
  }
  const std::string got = dir + "/prvw2_tree_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(pm_headlessWritePng(hwnd_, got.c_str()));
  pm_expectLikeReference(got, ref, dir + "/prvw2_tree_diff.png");
  std::remove(got.c_str());
}

// ps's parent links, for the processes it lists.
std::map<int, int> ps_parents() {
  std::map<int, int> m;
  FILE *f = popen("ps -e -o pid=,ppid=", "r");
  if (f == nullptr) return m;
  int pid = 0, ppid = 0;
  while (std::fscanf(f, "%d %d", &pid, &ppid) == 2) m[pid] = ppid;
  pclose(f);
  return m;
}

TEST(PrvMachine, ParentLinksAgreeWithPs) {
  const std::map<int, int> before = ps_parents();
  ASSERT_FALSE(before.empty()) << "ps (procps) is needed";
  prv_snapshot s;
  ASSERT_EQ(prv_take_snapshot(s), 0);
  const std::map<int, int> after = ps_parents();
  size_t compared = 0;
  for (const auto &n : s.nodes) {
    if (n.pid == 0) continue;
    auto b = before.find(n.pid), a = after.find(n.pid);
    // Only processes that lived through both lists with one parent.
    if (b == before.end() || a == after.end() || a->second != b->second) continue;
    const int want = b->second == 1 ? 0 : b->second;
    EXPECT_EQ(n.ppid, want) << n.pid;
    EXPECT_EQ(s.nodes[static_cast<size_t>(n.parent)].pid, want) << n.pid;
    ++compared;
  }
  EXPECT_GT(compared, 0u);
  // This test's own process is in the tree.
  EXPECT_TRUE(std::any_of(s.nodes.begin(), s.nodes.end(), [](const prv_node &n) { return n.pid == getpid(); }));
}

}  // namespace prv_model_test

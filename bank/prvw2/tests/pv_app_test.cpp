// The program PRVW2 driven in the test's process on the headless back end:
// start without a profile, closing with and without changes, the refresh
// dialog and refresh off, the keys, both mouse buttons, the process and
// thread dialogs with their texts, ending a tree of processes the test
// started, the colour, font and about dialogs, options saved and read back.
// Message boxes and dialogs go through the program's hooks: the test
// answers the boxes and acts in the dialogs as a user would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "pv_app.h"
#include "veq/kernel/process.h"

namespace pv_app_test {

namespace fs = std::filesystem;
namespace kn = veq::kernel;
using namespace prvw2;

class PvApp : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/pvapp_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    a_ = &pv_renew_app();
    a_->profile = dir_ + "/user.ini";
    a_->take = [this](prv_snapshot &s) {
      std::lock_guard lk(mu_);
      if (fail_ != 0) return fail_;
      s.procs = procs_;
      s.threads = threads_;
      prv_build_tree(s);
      return 0;
    };
    a_->ask = [this](const std::string &text, uint32_t style) {
      asked_.push_back(text);
      styles_.push_back(style);
      return answer_;
    };
    a_->dialog = [this](pv_app &a, uint16_t id, PM_WNDPROC proc, const std::vector<uint8_t> &t, void *param) {
      dialogs_.push_back(id);
      PM_HWND dlg = pm_createDlg(PM_HWND_DESKTOP, a.client, proc, t.data(), t.size(), param);
      EXPECT_NE(dlg, 0u);
      auto it = scripts_.find(id);
      if (it != scripts_.end()) it->second(dlg);
      const uint32_t r = a.dialog_result;
      pm_destroyWindow(dlg);
      pm_setFocus(a.client);  // as the end of a modal dialog gives it back
      return r;
    };
    a_->end_process = [this](pid_t pid, uint64_t start) {
      ended_.push_back(pid);
      return prv_end_process(pid, start);
    };
    a_->switch_to = [this](uint32_t pid) {
      switched_.push_back(pid);
      return 1;
    };
  }
  void TearDown() override {
    if (started_) pv_end(*a_);
    fs::remove_all(dir_);
  }
  void add(pid_t pid, pid_t ppid, const std::string &module, uint64_t start = 0) {
    prv_process p;
    p.pid = pid;
    p.ppid = ppid;
    p.module = module;
    p.start_time = start;
    std::lock_guard lk(mu_);
    procs_.push_back(p);
  }
  void start() {
    ASSERT_EQ(pv_start(*a_), 0);
    started_ = true;
    drain();
  }
  // Runs the window thread's messages for a while.
  void drain(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
      PM_QMSG m{};
      while (pm_peekMsg(a_->hab, &m, 0, 0, 0, PM_REMOVE)) pv_dispatch(*a_, m);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pm_updateWindow(a_->frame);
  }
  // Runs messages until `until` holds or a generous while has passed.
  bool pump(const std::function<bool()> &until) {
    for (int i = 0; i < 5000 && !until(); ++i) drain(1);
    return until();
  }
  int32_t node_of(pid_t pid) {
    const prv_snapshot &s = *a_->shown;
    for (size_t i = 1; i < s.nodes.size(); ++i)
      if (s.nodes[i].pid == pid) return static_cast<int32_t>(i);
    return -1;
  }
  // Releases a mouse button over the label of process pid.
  void click(uint32_t up, pid_t pid) {
    drain();
    const int32_t n = node_of(pid);
    ASSERT_GT(n, 0);
    const PM_RECT &b = a_->shown->nodes[static_cast<size_t>(n)].box;
    PM_POINT p{(b.xLeft + b.xRight) / 2, (b.yBottom + b.yTop) / 2};
    pm_mapWindowPoints(a_->client, PM_HWND_DESKTOP, &p, 1);
    pm_headlessMouse(up - 1, p.x, p.y, 0);
    drain(2);
    pm_headlessMouse(up, p.x, p.y, 0);
    drain();
  }
  void key(uint16_t vk) {
    pm_headlessKey(KC_VIRTUALKEY, 0, 0, vk);
    drain();
  }
  pid_t selected_pid() { return a_->selected < 0 ? -1 : a_->shown->nodes[static_cast<size_t>(a_->selected)].pid; }
  static std::string text(PM_HWND dlg, uint32_t id) {
    char b[256] = {};
    pm_queryDlgItemText(dlg, id, b, sizeof b);
    return b;
  }

  std::string dir_;
  pv_app *a_ = nullptr;
  bool started_ = false;
  std::mutex mu_;
  std::vector<prv_process> procs_;
  std::vector<prv_thread> threads_;
  int fail_ = 0;
  std::vector<std::string> asked_;
  std::vector<uint32_t> styles_;
  uint32_t answer_ = MBID_NO;
  std::vector<uint16_t> dialogs_;
  std::map<uint16_t, std::function<void(PM_HWND)>> scripts_;
  std::vector<pid_t> ended_;
  std::vector<uint32_t> switched_;
};

TEST_F(PvApp, StartsWithDefaultsAt500By300AndClosesUnchangedWithoutAsking) {
  add(100, 1, "/bin/a");
  start();
  PM_SWP swp{};
  ASSERT_TRUE(pm_queryWindowPos(a_->frame, &swp));
  EXPECT_EQ(swp.cx, 500);
  EXPECT_EQ(swp.cy, 300);
  char title[64] = {};
  pm_queryWindowText(a_->frame, title, sizeof title);
  EXPECT_STREQ(title, "Tasqo PM2 (32-bit)");
  EXPECT_TRUE(a_->current == prv_options{});
  EXPECT_EQ(a_->timer_ms, 10000u);
  pm_postMsg(a_->client, WM_CLOSE, 0, 0);
  drain();
  EXPECT_TRUE(asked_.empty());
  EXPECT_FALSE(fs::exists(a_->profile));
}

TEST_F(PvApp, ToggledCentringAsksOnCloseAndYesSavesTheOptions) {
  add(100, 1, "/bin/a");
  start();
  pm_headlessKey(KC_CHAR | KC_CTRL, 0, 'e', 0);  // Ctrl+E
  drain();
  EXPECT_EQ(a_->current.centring, 0u);
  EXPECT_EQ(pm_sendMsg(a_->menu, MM_QUERYITEMATTR, PV_CMD_CENTER | 1u << 16, MIA_CHECKED), 0u);
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_CENTER, 0);
  drain();
  EXPECT_NE(pm_sendMsg(a_->menu, MM_QUERYITEMATTR, PV_CMD_CENTER | 1u << 16, MIA_CHECKED), 0u);
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_CENTER, 0);  // off again: changed from the saved options
  answer_ = MBID_YES;
  pm_postMsg(a_->client, WM_CLOSE, 0, 0);
  drain();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0],
            "The window size, position, or one or more of the options forTasqo PM2 (32-bit)have changed since Tasqo "
            "PM2 (32-bit)was started (or since the last save was performed).\n\nWould you like to save the new "
            "position and options for next time?");
  EXPECT_EQ(styles_[0], MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  prv_options back;
  EXPECT_EQ(prv_read_options(a_->profile, back), 4);
  EXPECT_EQ(back.centring, 0u);
  prv_winpos p;
  ASSERT_TRUE(prv_read_winpos(a_->profile, p));
  EXPECT_EQ(p.cx, 500);
}

TEST_F(PvApp, RefreshDialogSetsTheIntervalAndOffStopsTheTimersRefresh) {
  add(100, 1, "/bin/a");
  start();
  scripts_[PV_DLG_REFRESH] = [](PM_HWND dlg) {
    EXPECT_EQ(text(dlg, PV_REF_SECONDS), "10");
    EXPECT_EQ(pm_sendDlgItemMsg(dlg, PV_REF_ON, BM_QUERYCHECK, 0, 0), 1u);
    pm_setDlgItemText(dlg, PV_REF_SECONDS, "5");
    pm_sendMsg(dlg, WM_COMMAND, DID_OK, 0);
  };
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_REFRESH, 0);
  drain();
  EXPECT_EQ(a_->current.interval_ms, 5000u);
  EXPECT_EQ(a_->timer_ms, 5000u);
  // Letters or 0 keep the interval; Off turns the refresh off.
  scripts_[PV_DLG_REFRESH] = [](PM_HWND dlg) {
    pm_setDlgItemText(dlg, PV_REF_SECONDS, "x9");
    pm_sendDlgItemMsg(dlg, PV_REF_OFF, BM_CLICK, 0, 0);
    pm_sendMsg(dlg, WM_COMMAND, DID_OK, 0);
  };
  const uint32_t before = a_->snapshots;
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_REFRESH, 0);
  // The snapshot every command asks for is taken before the list changes.
  ASSERT_TRUE(pump([&] { return a_->snapshots > before; }));
  drain();
  EXPECT_EQ(a_->current.interval_ms, 5000u);
  EXPECT_EQ(a_->current.refresh_on, 0u);
  ASSERT_TRUE(pump([&] { return !a_->refresh_active; }));
  // A new process appears; the timer does not show it...
  add(200, 1, "/bin/newcomer");
  const uint32_t taken = a_->snapshots;
  pm_sendMsg(a_->client, WM_TIMER, 1, 0);
  drain(50);
  EXPECT_EQ(a_->snapshots, taken);
  EXPECT_EQ(node_of(200), -1);
  // ... a click does.
  click(WM_BUTTON2UP, 100);
  ASSERT_TRUE(pump([&] { return node_of(200) > 0; }));
}

TEST_F(PvApp, ArrowKeysMoveTheSelectionAndEnterOpensTheProcess) {
  add(100, 1, "/bin/a");
  add(101, 0, "/bin/b");
  add(102, 100, "/bin/a1");
  add(103, 100, "/bin/a2");
  start();
  EXPECT_EQ(a_->selected, -1);
  key(VK_DOWN);  // nothing selected: the first top-level process
  EXPECT_EQ(selected_pid(), 100);
  key(VK_LEFT);  // stays in the first column
  EXPECT_EQ(selected_pid(), 100);
  key(VK_DOWN);
  EXPECT_EQ(selected_pid(), 101);
  key(VK_DOWN);  // no sibling below
  EXPECT_EQ(selected_pid(), 101);
  key(VK_UP);
  EXPECT_EQ(selected_pid(), 100);
  key(VK_RIGHT);
  EXPECT_EQ(selected_pid(), 102);
  key(VK_DOWN);
  EXPECT_EQ(selected_pid(), 103);
  key(VK_LEFT);
  EXPECT_EQ(selected_pid(), 100);
  pid_t shown = 0;
  scripts_[PV_DLG_PROCESS] = [&](PM_HWND dlg) {
    shown = static_cast<pid_t>(std::stoi(text(dlg, PV_PROC_PID)));
    pm_sendMsg(dlg, WM_COMMAND, DID_CANCEL, 0);
  };
  pm_headlessKey(KC_CHAR, 0, 13, 0);
  drain();
  EXPECT_EQ(shown, 100);
}

TEST_F(PvApp, ProcessAndThreadDialogsShowTheirTexts) {
  add(100, 1, "/usr/bin/cmd.sh");
  add(101, 100, "");
  {
    std::lock_guard lk(mu_);
    procs_[0].first_thread = 0;
    procs_[0].threads = 2;
    threads_ = {prv_thread{500, 20, 5}, prv_thread{501, 0x7F, 2}};
  }
  start();
  std::map<uint32_t, std::string> seen;
  bool tree_enabled = true;
  scripts_[PV_DLG_PROCESS] = [&](PM_HWND dlg) {
    for (uint32_t id : {PV_PROC_NAME, PV_PROC_PID, PV_PROC_PPID, PV_PROC_THREADS, PV_PROC_CHILDREN})
      seen[id] = text(dlg, id);
    tree_enabled = pm_isWindowEnabled(pm_windowFromId(dlg, PV_PROC_TERMTREE)) != 0;
    pm_sendMsg(dlg, WM_COMMAND, PV_PROC_THREADINFO, 0);
    pm_sendMsg(dlg, WM_COMMAND, DID_CANCEL, 0);
  };
  scripts_[PV_DLG_THREADS] = [&](PM_HWND dlg) {
    for (uint32_t id : {PV_THR_TITLE, PV_THR_PROCESS, PV_THR_PROGRAM, PV_THR_TID, PV_THR_PRIORITY, PV_THR_STATE})
      seen[id] = text(dlg, id);
    EXPECT_EQ(pm_sendDlgItemMsg(dlg, PV_THR_LIST, LM_QUERYITEMCOUNT, 0, 0), 2u);
    char line[128] = {};
    pm_sendDlgItemMsg(dlg, PV_THR_LIST, LM_QUERYITEMTEXT, 1 | sizeof line << 16, reinterpret_cast<PM_MP>(line));
    EXPECT_EQ(std::string(line).substr(0, 18), "501               ");
    pm_sendDlgItemMsg(dlg, PV_THR_LIST, LM_SELECTITEM, 1, 1);
    pm_sendMsg(dlg, WM_COMMAND, PV_THR_DISPLAY, 0);
    seen[1000 + PV_THR_TID] = text(dlg, PV_THR_TID);
    seen[1000 + PV_THR_PRIORITY] = text(dlg, PV_THR_PRIORITY);
    seen[1000 + PV_THR_STATE] = text(dlg, PV_THR_STATE);
    pm_sendMsg(dlg, WM_COMMAND, DID_OK, 0);
  };
  click(WM_BUTTON1UP, 100);
  EXPECT_EQ(seen[PV_PROC_NAME], "cmd");
  EXPECT_EQ(seen[PV_PROC_PID], "100 (0x64)");
  EXPECT_EQ(seen[PV_PROC_PPID], "0 (0)");  // parent 1 shows as 0
  EXPECT_EQ(seen[PV_PROC_THREADS], "2");
  EXPECT_EQ(seen[PV_PROC_CHILDREN], "1");
  EXPECT_TRUE(tree_enabled);
  EXPECT_EQ(seen[PV_THR_TITLE], "Thread Information for cmd");
  EXPECT_EQ(seen[PV_THR_PROCESS], "100 (0x64)");
  EXPECT_EQ(seen[PV_THR_PROGRAM], "cmd");
  EXPECT_EQ(seen[PV_THR_TID], "500");
  EXPECT_EQ(seen[PV_THR_PRIORITY], "0x14");
  EXPECT_EQ(seen[PV_THR_STATE], "Running");
  EXPECT_EQ(seen[1000 + PV_THR_TID], "501");
  EXPECT_EQ(seen[1000 + PV_THR_PRIORITY], "0x7f");
  EXPECT_EQ(seen[1000 + PV_THR_STATE], "Blocked");
  // A process without children cannot end a tree; its name is "-zombie-".
  scripts_[PV_DLG_PROCESS] = [&](PM_HWND dlg) {
    seen[PV_PROC_NAME] = text(dlg, PV_PROC_NAME);
    tree_enabled = pm_isWindowEnabled(pm_windowFromId(dlg, PV_PROC_TERMTREE)) != 0;
    pm_sendMsg(dlg, WM_COMMAND, PV_PROC_SWITCH, 0);
  };
  click(WM_BUTTON1UP, 101);
  EXPECT_FALSE(tree_enabled);
  EXPECT_EQ(seen[PV_PROC_NAME], "-zombie-");
  EXPECT_EQ(switched_, (std::vector<uint32_t>{101}));
  // Button 2 switches at once.
  click(WM_BUTTON2UP, 100);
  EXPECT_EQ(switched_, (std::vector<uint32_t>{101, 100}));
}

TEST_F(PvApp, TerminateTreeEndsGrandchildChildrenThenParentAfterAsking) {
  kn::spawn_options o;
  o.program = "/bin/sh";
  o.argv = {"sh", "-c", "sleep 300 & (sleep 300 & wait) & wait"};
  kn::child parent;
  ASSERT_EQ(kn::spawn(o, parent), kn::err::ok);
  // The processes of the test's tree as the machine shows them.
  std::vector<pid_t> tree;
  for (int i = 0; i < 2000 && tree.size() != 4; ++i) {
    kn::process_descendants(parent.pid(), tree);
    tree.insert(tree.begin(), parent.pid());
    if (tree.size() != 4) kn::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(tree.size(), 4u);
  for (pid_t pid : tree) {
    kn::process_info info;
    ASSERT_EQ(kn::process_info_of(pid, info), kn::err::ok);
    add(pid, pid == parent.pid() ? 1 : info.ppid, "/bin/" + info.name, info.start_time);
  }
  start();
  answer_ = MBID_YES;
  scripts_[PV_DLG_PROCESS] = [&](PM_HWND dlg) { pm_sendMsg(dlg, WM_COMMAND, PV_PROC_TERMTREE, 0); };
  click(WM_BUTTON1UP, parent.pid());
  ASSERT_EQ(asked_.size(), 1u);
  char want[256];
  std::snprintf(want, sizeof want,
                "Are you sure that you want to terminate the entire process tree starting with sh (%#x)?",
                static_cast<unsigned>(parent.pid()));
  EXPECT_EQ(asked_[0], want);
  ASSERT_EQ(ended_.size(), 4u);
  EXPECT_EQ(ended_[3], parent.pid());
  // The grandchild first: its parent is one of the children.
  pid_t first_parent = 0;
  for (const auto &p : procs_)
    if (p.pid == ended_[0]) first_parent = p.ppid;
  EXPECT_NE(first_parent, parent.pid());
  EXPECT_NE(first_parent, 0);
  kn::exit_status st{};
  ASSERT_EQ(parent.wait(st, std::chrono::seconds(60)), kn::err::ok);
  for (pid_t pid : tree) EXPECT_EQ(kn::process_wait_end(pid, std::chrono::seconds(60)), kn::err::ok);
}

TEST_F(PvApp, ColourDialogKeepsBadFieldsAndOkMakesTheColoursCurrent) {
  add(100, 1, "/bin/a");
  start();
  scripts_[PV_DLG_COLORS] = [&](PM_HWND dlg) {
    EXPECT_EQ(text(dlg, PV_COL_FIRST + 3), "73");  // text red 0x49
    pm_setDlgItemText(dlg, PV_COL_FIRST + 0, "999");
    pm_setDlgItemText(dlg, PV_COL_FIRST + 1, "ab");
    pm_setDlgItemText(dlg, PV_COL_FIRST + 2, "7");
    pm_sendMsg(dlg, WM_COMMAND, PV_COL_TEST, 0);
    EXPECT_EQ(text(dlg, PV_COL_FIRST + 0), "0");
    EXPECT_EQ(text(dlg, PV_COL_FIRST + 1), "0");
    EXPECT_EQ(a_->work_colours[0], 7);  // blue of the background
    EXPECT_EQ(a_->current.colours[0], 0);  // not yet current
    pm_sendMsg(dlg, WM_COMMAND, DID_OK, 0);
  };
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_COLORS, 0);
  drain();
  EXPECT_EQ(a_->current.colours[0], 7);
  // The background is painted in it.
  EXPECT_EQ(pm_headlessPixel(a_->client, 2, 2) & 0xFFFFFF, 0x000007u);
  // Cancel puts the current colours back into the working copies.
  scripts_[PV_DLG_COLORS] = [&](PM_HWND dlg) {
    pm_setDlgItemText(dlg, PV_COL_FIRST + 2, "9");
    pm_sendMsg(dlg, WM_COMMAND, PV_COL_TEST, 0);
    pm_sendMsg(dlg, WM_COMMAND, DID_CANCEL, 0);
  };
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_COLORS, 0);
  EXPECT_EQ(a_->work_colours[0], 7);
  EXPECT_EQ(a_->current.colours[0], 7);
}

TEST_F(PvApp, FontAboutAndSavedOptionsReadBackByTheNextStart) {
  add(100, 1, "/bin/a");
  start();
  std::string face;
  scripts_[PV_DLG_FONTS] = [&](PM_HWND dlg) {
    EXPECT_GT(pm_sendDlgItemMsg(dlg, PV_FONT_FACES, LM_QUERYITEMCOUNT, 0, 0), 0u);
    EXPECT_GT(pm_sendDlgItemMsg(dlg, PV_FONT_SIZES, LM_QUERYITEMCOUNT, 0, 0), 0u);
    char b[64] = {};
    pm_sendDlgItemMsg(dlg, PV_FONT_FACES, LM_QUERYITEMTEXT, 0 | sizeof b << 16, reinterpret_cast<PM_MP>(b));
    face = b;
    pm_sendDlgItemMsg(dlg, PV_FONT_FACES, LM_SELECTITEM, 0, 1);
    pm_sendMsg(dlg, WM_COMMAND, DID_OK, 0);
  };
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_FONTS, 0);
  EXPECT_EQ(face, a_->current.face);
  std::vector<std::string> about;
  scripts_[PV_DLG_ABOUT] = [&](PM_HWND dlg) {
    for (PM_HWND c = pm_queryWindow(dlg, QW_TOP); c != 0; c = pm_queryWindow(c, QW_NEXT)) {
      char t[128] = {};
      pm_queryWindowText(c, t, sizeof t);
      about.emplace_back(t);
    }
    pm_sendMsg(dlg, WM_COMMAND, DID_OK, 0);
  };
  pm_headlessKey(KC_CHAR | KC_CTRL, 0, 'a', 0);
  drain();
  ASSERT_FALSE(dialogs_.empty());
  EXPECT_EQ(dialogs_.back(), PV_DLG_ABOUT);
  for (const char *line : {"PRVW2", "Version 5.10", "A Graphical View of Processes Running in OS/2"})
    EXPECT_NE(std::find(about.begin(), about.end(), line), about.end()) << line;
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_CENTER, 0);
  pm_sendMsg(a_->client, WM_COMMAND, PV_CMD_SAVEOPT, 0);
  const prv_options chosen = a_->current;
  // Saved: closing asks nothing about the options.
  pm_postMsg(a_->client, WM_CLOSE, 0, 0);
  drain();
  EXPECT_TRUE(asked_.empty());
  pv_end(*a_);
  started_ = false;
  prv_options back;
  EXPECT_EQ(prv_read_options(a_->profile, back), 4);
  EXPECT_TRUE(back == chosen);
}

TEST_F(PvApp, AFailingFirstSnapshotIsShownAndEndsTheStart) {
  fail_ = 5;
  EXPECT_EQ(pv_start(*a_), 1);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "Can't perform the analysis, rc=5");
  pm_destroyMsgQueue(a_->hab);
}

}  // namespace pv_app_test

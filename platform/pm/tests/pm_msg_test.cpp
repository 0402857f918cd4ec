// Queues, posting and sending across threads and processes, message loops,
// nested loops and subclassing.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>

#include "pm_fixture.h"

namespace {

TEST_F(PmTest, PostsFromThreadsArriveInOrderPerSenderOnOwnerThread) {
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  ASSERT_NE(w, 0u);
  constexpr int threads = 4, each = 2000;
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([w, t] {
      for (int i = 0; i < each; ++i) ASSERT_EQ(pm_postMsg(w, WM_USER + 1, t, i), 1);
    });
  for (auto &t : ts) t.join();
  pm_postMsg(w, WM_USER + 2, 0, 0);
  PM_QMSG m;
  while (pm_getMsg(hab, &m, 0, 0, 0)) {
    pm_dispatchMsg(hab, &m);
    if (m.msg == WM_USER + 2) break;
  }
  auto got = pm_seen_of(WM_USER + 1);
  ASSERT_EQ(got.size(), size_t(threads * each));
  std::map<PM_MP, PM_MP> next;
  for (auto &s : got) {
    EXPECT_EQ(s.thread, std::this_thread::get_id());
    EXPECT_EQ(s.mp2, next[s.mp1]++) << "sender " << s.mp1;
  }
}

// A window on a second thread whose procedure sends back to the first
// thread's window while it handles the first thread's send.
std::atomic<PM_HWND> g_main_win{0};
std::thread::id g_worker_id;

PM_MR pingpong_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_USER + 10) {
    EXPECT_EQ(std::this_thread::get_id(), g_worker_id);
    // Runs on the main thread, which is waiting in its own send.
    PM_MR back = pm_sendMsg(g_main_win, WM_USER + 11, mp1, 0);
    return back + 1;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

PM_MR main_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_USER + 11) return mp1 * 10;
  return pm_rec_proc(h, msg, mp1, mp2);
}

TEST_F(PmTest, SendAcrossThreadsRunsOnTargetWhileSenderDispatches) {
  ASSERT_EQ(pm_registerClass(hab, "Main", main_proc, 0, 0), 1);
  PM_HWND mine = pm_createWindow(PM_HWND_OBJECT, "Main", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                                 nullptr, nullptr);
  g_main_win = mine;
  std::atomic<PM_HWND> other{0};
  std::thread worker([&] {
    g_worker_id = std::this_thread::get_id();
    PM_HAB h = pm_initialize();
    pm_createMsgQueue(h, 0);
    pm_registerClass(h, "Pong", pingpong_proc, 0, 0);
    other = pm_createWindow(PM_HWND_OBJECT, "Pong", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                            nullptr, nullptr);
    PM_QMSG m;
    while (pm_getMsg(h, &m, 0, 0, 0)) pm_dispatchMsg(h, &m);
    pm_destroyMsgQueue(h);
    pm_terminate(h);
  });
  while (!other) std::this_thread::yield();
  // 7 goes to the worker, which sends 7 back here (70) and answers 71.
  EXPECT_EQ(pm_sendMsg(other, WM_USER + 10, 7, 0), PM_MR(71));
  pm_postQueueMsg(pm_queryAnchorBlock(other), WM_QUIT, 0, 0);
  worker.join();
  // The worker's queue is gone: a send to its window gives 0, not a hang.
  EXPECT_EQ(pm_sendMsg(other, WM_USER + 10, 1, 0), PM_MR(0));
}

TEST_F(PmTest, SendToWindowWhoseQueueEndsReturnsZero) {
  std::atomic<PM_HWND> other{0};
  std::atomic<PM_HAB> oh{0};
  std::atomic<bool> go{false};
  std::thread worker([&] {
    PM_HAB h = pm_initialize();
    pm_createMsgQueue(h, 0);
    other = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                            nullptr, nullptr);
    oh = h;
    while (!go) std::this_thread::yield();
    // Ends without ever reading its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pm_destroyMsgQueue(h);
    pm_terminate(h);
  });
  while (!other) std::this_thread::yield();
  go = true;
  EXPECT_EQ(pm_sendMsg(other, WM_USER, 1, 2), PM_MR(0));
  worker.join();
  EXPECT_EQ(pm_isWindow(0, other), 0);
}

// A procedure that runs a nested loop until a later message sets its flag.
volatile int g_nested_done = 0;
std::vector<int> g_order;

PM_MR nest_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_USER + 20: {
      g_order.push_back(1);
      g_nested_done = 0;
      pm_postMsg(h, WM_USER + 21, 0, 0);
      pm_postMsg(h, WM_USER + 22, 0, 0);
      int r = pm_runLoop(pm_queryThreadHab(), &g_nested_done);
      g_order.push_back(r == 1 ? 4 : -4);
      return 0;
    }
    case WM_USER + 21:
      g_order.push_back(2);
      return 0;
    case WM_USER + 22:
      g_order.push_back(3);
      g_nested_done = 1;
      return 0;
    case WM_USER + 23:
      g_order.push_back(5);
      return 0;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

TEST_F(PmTest, NestedLoopEndsAndReturnsToOuterLoop) {
  ASSERT_EQ(pm_registerClass(hab, "Nest", nest_proc, 0, 0), 1);
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Nest", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  g_order.clear();
  pm_postMsg(w, WM_USER + 20, 0, 0);
  pm_postMsg(w, WM_USER + 23, 0, 0);
  pm_postMsg(w, WM_CLOSE, 0, 0);  // the default posts WM_QUIT
  PM_QMSG m;
  while (pm_getMsg(hab, &m, 0, 0, 0)) pm_dispatchMsg(hab, &m);
  // 23 was queued before 21 and 22, so the nested loop ran it too; what
  // matters is that 4 (the loop returned) comes, then the outer loop ends.
  EXPECT_EQ(g_order, (std::vector<int>{1, 5, 2, 3, 4}));
}

TEST_F(PmTest, QuitInsideNestedLoopEndsOuterLoopToo) {
  ASSERT_EQ(pm_registerClass(hab, "Nest", nest_proc, 0, 0), 1);
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Nest", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  volatile int never = 0;
  pm_postQueueMsg(hab, WM_QUIT, 5, 6);
  EXPECT_EQ(pm_runLoop(hab, &never), 0);
  PM_QMSG m;
  EXPECT_EQ(pm_getMsg(hab, &m, 0, 0, 0), 0);
  EXPECT_EQ(m.msg, uint32_t(WM_QUIT));
  EXPECT_EQ(m.mp1, PM_MP(5));
  (void)w;
}

PM_WNDPROC g_prev = nullptr;
std::vector<std::string> g_trail;

PM_MR sub_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_USER + 30) {
    g_trail.push_back("sub");
    if (mp1 == 1) return 99;  // swallowed
    return g_prev(h, msg, mp1 + 100, mp2);
  }
  return g_prev(h, msg, mp1, mp2);
}

TEST_F(PmTest, SubclassSeesMessagesFirstAndPassesThemOn) {
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  g_prev = pm_subclassWindow(w, sub_proc);
  ASSERT_EQ(g_prev, &pm_rec_proc);
  EXPECT_EQ(pm_queryWindowProc(w), &sub_proc);
  g_trail.clear();
  EXPECT_EQ(pm_sendMsg(w, WM_USER + 30, 1, 0), PM_MR(99));
  pm_postMsg(w, WM_USER + 30, 2, 0);
  drain();
  EXPECT_EQ(g_trail.size(), 2u);
  auto got = pm_seen_of(WM_USER + 30);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].mp1, PM_MP(102));
  // Putting the old procedure back returns the subclass.
  EXPECT_EQ(pm_subclassWindow(w, g_prev), &sub_proc);
  EXPECT_EQ(pm_subclassWindow(0x7F000001, sub_proc), nullptr);
}

TEST_F(PmTest, FiltersAndPeekLeaveOtherMessagesQueued) {
  PM_HWND a = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  PM_HWND b = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 2,
                              nullptr, nullptr);
  pm_postMsg(a, WM_USER + 1, 0, 0);
  pm_postMsg(b, WM_USER + 2, 0, 0);
  pm_postMsg(a, WM_USER + 3, 0, 0);
  PM_QMSG m;
  ASSERT_EQ(pm_peekMsg(hab, &m, b, 0, 0, PM_NOREMOVE), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_USER + 2));
  ASSERT_EQ(pm_peekMsg(hab, &m, 0, WM_USER + 3, WM_USER + 3, PM_REMOVE), 1);
  EXPECT_EQ(m.hwnd, a);
  ASSERT_EQ(pm_getMsg(hab, &m, 0, 0, 0), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_USER + 1));
  ASSERT_EQ(pm_getMsg(hab, &m, 0, 0, 0), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_USER + 2));
  EXPECT_EQ(pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE), 0);
}

TEST_F(PmTest, ARangeWithoutPaintNeverGetsThePaintOfAnInvalidWindow) {
  PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, "Rec", "", WS_VISIBLE, 0, 0, 40, 30, 0, PM_HWND_TOP, 3,
                              nullptr, nullptr);
  ASSERT_NE(w, 0u);
  pm_invalidateRect(w, nullptr, 0);
  PM_QMSG m;
  // Removing every key message ends although the window waits for paint.
  EXPECT_EQ(pm_peekMsg(hab, &m, 0, WM_CHAR, WM_CHAR, PM_REMOVE), 0);
  ASSERT_EQ(pm_peekMsg(hab, &m, 0, 0, 0, PM_NOREMOVE), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_PAINT));
  EXPECT_EQ(m.hwnd, w);
  pm_destroyWindow(w);
}

// Cross-process posts: the datagram is checked before anything is queued.
TEST_F(PmTest, RemotePostDatagramIsChecked) {
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  auto datagram = [](PM_HWND h, uint32_t msg, uint64_t mp1) {
    std::vector<uint8_t> b{'P', 'M', 'W', 'M', 1, 0, 0, 0};
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(h >> (8 * i)));
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(msg >> (8 * i)));
    for (int i = 7; i >= 0; --i) b.push_back(uint8_t(mp1 >> (8 * i)));
    for (int i = 0; i < 8; ++i) b.push_back(0);
    return b;
  };
  auto ok = datagram(w, WM_USER + 5, 0x123456789ull);
  EXPECT_EQ(pm_deliverRemotePost(ok.data(), ok.size()), 1);
  auto create = datagram(w, WM_CREATE, 0x1000);  // parameters are pointers
  EXPECT_EQ(pm_deliverRemotePost(create.data(), create.size()), 0);
  auto shorter = ok;
  shorter.pop_back();
  EXPECT_EQ(pm_deliverRemotePost(shorter.data(), shorter.size()), 0);
  auto badmagic = ok;
  badmagic[0] = 'X';
  EXPECT_EQ(pm_deliverRemotePost(badmagic.data(), badmagic.size()), 0);
  auto unknown = datagram(w + 1, WM_USER, 0);
  EXPECT_EQ(pm_deliverRemotePost(unknown.data(), unknown.size()), 0);
  drain();
  auto got = pm_seen_of(WM_USER + 5);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(uint64_t(got[0].mp1), 0x123456789ull);
}

#ifdef PM_HELPER
TEST_F(PmTest, PostToWindowOfAnotherProcessArrives) {
  ASSERT_EQ(pm_openPostPort(nullptr, nullptr), 1);
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  // A safety net: a lost post ends the loop after 20 s instead of hanging.
  pm_startTimer(hab, w, 1, 20000);
  const char *helper = PM_HELPER;  // looked up before the fork
  const std::string hs = std::to_string(w);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(helper, helper, "post", hs.c_str(), nullptr);
    _exit(127);
  }
  PM_QMSG m;
  bool arrived = false;
  while (pm_getMsg(hab, &m, 0, 0, 0)) {
    if (m.msg == WM_USER + 7) {
      EXPECT_EQ(m.hwnd, w);
      EXPECT_EQ(uint64_t(m.mp1), 0x1122334455ull);
      EXPECT_EQ(m.mp2, PM_MP(9));
      arrived = true;
      break;
    }
    if (m.msg == WM_TIMER) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(arrived);
  pm_closePostPort();
}
#endif

}  // namespace

// The ambassador's message-driven shape: its window "VEQTAM" on the window
// core, the worker thread that carries every pipe operation, and the least
// forms of the operator message window and the message box.
//
// Every pipe operation runs on the worker thread; the main thread waits for
// it by dispatching window messages until the worker posts TAM_WMTHREND, so
// the end notice of a server (TAM_WMCLDEAD) is handled between the steps of
// a request. Without a window (no window core) operations run directly on
// the main thread, and end notices wait for tam_pump.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <string>
#include <mutex>
#include <thread>

#include "tam_int.h"
#include "veq/dnp.h"
#include "veq/kernel/pipe.h"
#include "veq/pm.h"

namespace {

struct Worker {
  std::mutex mu;
  std::condition_variable cv;
  bool has = false, quit = false;
  int index = 0;
  DIH_CB *cb = nullptr;
  DNP_CONN **port = nullptr;
  int result = 0;
  std::thread thread;
};
Worker &worker() {
  static Worker w;
  return w;
}
volatile int g_done = 0;  // operation-done flag, set by TAM_WMTHREND on the main thread

void tam_thread() {
  Worker &w = worker();
  for (;;) {
    std::unique_lock<std::mutex> lk(w.mu);
    w.cv.wait(lk, [&] { return w.has || w.quit; });
    if (w.quit && !w.has) return;
    const int index = w.index;
    DIH_CB *cb = w.cb;
    DNP_CONN **port = w.port;
    lk.unlock();
    const int r = dih_run(index, cb, port);
    lk.lock();
    w.result = r;
    w.has = false;
    lk.unlock();
    pm_postMsg(static_cast<PM_HWND>(tam_cur.hwnd), TAM_WMTHREND, 0, 0);
  }
}

// The orderly stop asked for by a close of the window (SIGTERM, SIGINT and
// the other stop signals arrive as one): the request loop ends after the
// request it serves now, and tam_exit stops every server. When the worker
// waits for the next client, a connection to the ambassador's own pipe
// that closes at once ends that wait, so the loop sees the flag.
void closeRequested() {
  if (tam_cur.term) return;
  tam_terminate("", 0);
  Worker &w = worker();
  bool waiting;
  {
    std::lock_guard<std::mutex> lk(w.mu);
    waiting = w.has && w.index == DIH_GET && w.cb == tam_cur.cb;
  }
  char pipe[DNP_NAMELEN];
  if (!waiting || !tam_cur.cb || !tam_cur.cb->port_name || dnp_pipename(tam_cur.cb->port_name, pipe, 0) != 0)
    return;
  veq::kernel::pipe_end poke;
  if (veq::kernel::pipe_open(pipe, poke, std::chrono::seconds(1)) == veq::kernel::err::ok) poke.close();
}

PM_MR TamWndProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CLOSE:
      closeRequested();
      return 0;
    case TAM_WMTHREND:
      g_done = 1;
      return 0;
    case TAM_WMCLDEAD:
      tam_wlog("TAM_WMCLDEAD message received [%d]", static_cast<int>(mp1));
      tam_upsdead(static_cast<pid_t>(mp1), static_cast<intptr_t>(mp2));
      return 0;
    case TAM_WMCLGONE:
      tam_wlog("TAM_WMCLGONE message received [%d]", static_cast<int>(mp1));
      tam_clgone(static_cast<pid_t>(mp1));
      return 0;
    default:
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

int tam_os2(bool icon) {
  PM_HAB hab = pm_initialize();
  if (!hab) return 0;  // no window core: go on without a window
  if (!pm_createMsgQueue(hab, 0) || !pm_registerClass(hab, "VEQTAM", TamWndProc, 0, 0)) {
    pm_terminate(hab);
    return 0;
  }
  // A hidden top-level window: shown only with the option -icon.
  PM_HWND hwnd = pm_createWindow(PM_HWND_DESKTOP, "VEQTAM", "VEQ Ambassador", 0, 0, 0, 200, 60, 0,
                                 PM_HWND_TOP, 1, nullptr, nullptr);
  if (!hwnd) {
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
    return 0;
  }
  if (icon) pm_showWindow(hwnd, 1);
  tam_cur.hab = hab;
  tam_cur.hwnd = hwnd;
  const char *be = pm_backendName();
  tam_cur.headless = !be || std::string(be) == "headless";
  dih_func(-1, reinterpret_cast<void *>(&tam_twin), nullptr);
  return 0;
}

void tam_os2End() {
  if (!tam_cur.hwnd) return;
  dih_func(-1, nullptr, nullptr);
  Worker &w = worker();
  if (w.thread.joinable()) {
    {
      std::lock_guard<std::mutex> lk(w.mu);
      w.quit = true;
    }
    w.cv.notify_all();
    w.thread.join();
  }
  tam_pump();
  pm_destroyWindow(static_cast<PM_HWND>(tam_cur.hwnd));
  pm_destroyMsgQueue(static_cast<PM_HAB>(tam_cur.hab));
  pm_terminate(static_cast<PM_HAB>(tam_cur.hab));
  tam_cur.hwnd = 0;
  tam_cur.hab = 0;
}

int tam_twin(int index, DIH_CB *cb, DNP_CONN **port) {
  if (index < 0 || index >= DIH_NOPS) return -1;
  if (!tam_cur.hwnd) return dih_run(index, cb, port);
  Worker &w = worker();
  if (!w.thread.joinable()) w.thread = std::thread(tam_thread);
  {
    std::lock_guard<std::mutex> lk(w.mu);
    w.index = index;
    w.cb = cb;
    w.port = port;
    w.has = true;
    g_done = 0;
  }
  w.cv.notify_one();
  PM_HAB hab = static_cast<PM_HAB>(tam_cur.hab);
  PM_QMSG m;
  while (!g_done) {
    if (!pm_getMsg(hab, &m, 0, 0, 0)) continue;  // a quit does not end a pipe operation
    pm_dispatchMsg(hab, &m);
  }
  std::lock_guard<std::mutex> lk(w.mu);
  return w.result;
}

void tam_pump() {
  if (!tam_cur.hab) return;
  PM_HAB hab = static_cast<PM_HAB>(tam_cur.hab);
  PM_QMSG m;
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
}

void tam_omsg(const char *text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
  tam_wlog("%s", text);
}

void tam_perror(const char *title, const char *text) {
  std::printf("%s: %s\n", title, text);
  std::fflush(stdout);
  tam_wlog("%s", text);
}

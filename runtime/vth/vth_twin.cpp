// Worker threads for blocking operations (veq/vth_twin.h).
//
// The workers form a list whose first entry is kept between operations; a
// worker taken while the first one is in use (an operation started from a
// message handled while another waits) is ended after its operation. The
// list, the done flags and the in-use flags belong to the window thread;
// the operation and its arguments pass to the worker under the worker's
// mutex, the result comes back before the worker posts VTH_WM_READY.
#include "veq/vth_twin.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "veq/bind_env.h"
#include "veq/dih.h"
#include "veq/pm.h"
#include "veq/vth.h"

namespace {

struct Worker {
  int op = VTH_TWIN_END;
  void *arg1 = nullptr, *arg2 = nullptr;
  std::atomic<int> result{-1};
  uint32_t threadNo = 0;
  PM_HWND notify = 0;
  // The event semaphore that starts an operation.
  std::mutex mu;
  std::condition_variable cv;
  bool posted = false;
  int done = 0;      // set on the window thread by VTH_WM_READY
  bool busy = false; // in use by a caller on the window thread
  std::thread thread;
};

// [0] is the first worker. Never destroyed: a process that ends without
// ending its workers leaves their threads waiting, which the exit ends.
std::vector<std::unique_ptr<Worker>> &g_workers = *new std::vector<std::unique_ptr<Worker>>;
uint32_t g_nextThreadNo = 1;

int transport(void *a1, void *a2, int index) {
  return dih_run(index, static_cast<DIH_CB *>(a1), static_cast<DNP_CONN **>(a2));
}
int opEnable(void *a1, void *a2) { return transport(a1, a2, DIH_ENABLE); }
int opDisable(void *a1, void *a2) { return transport(a1, a2, DIH_DISABLE); }
int opConnect(void *a1, void *a2) { return transport(a1, a2, DIH_CONNECT); }
int opDisconnect(void *a1, void *a2) { return transport(a1, a2, DIH_DISCONNECT); }
int opWrite(void *a1, void *a2) { return transport(a1, a2, DIH_WRITE); }
int opGet(void *a1, void *a2) { return transport(a1, a2, DIH_GET); }

VTH_TWINOP g_ops[VTH_TWIN_END] = {opEnable, opDisable, opConnect, opDisconnect, opWrite, opGet, nullptr, nullptr};

void post(Worker *w) {
  {
    std::lock_guard lk(w->mu);
    w->posted = true;
  }
  w->cv.notify_one();
}

void workerLoop(Worker *w) {
  for (;;) {
    int op;
    void *a1, *a2;
    {
      std::unique_lock lk(w->mu);
      w->cv.wait(lk, [w] { return w->posted; });
      w->posted = false;
      op = w->op;
      a1 = w->arg1;
      a2 = w->arg2;
    }
    if (op == VTH_TWIN_END) {
      w->result = 0;
      pm_postMsg(w->notify, VTH_WM_READY, static_cast<PM_MP>(w->threadNo), 0);
      return;
    }
    const VTH_TWINOP proc = op >= 0 && op < VTH_TWIN_END ? g_ops[op] : nullptr;
    w->result = proc != nullptr ? proc(a1, a2) : -1;
    pm_postMsg(w->notify, VTH_WM_READY, static_cast<PM_MP>(w->threadNo), 0);
  }
}

// Runs the window thread's message loop until the worker reports done. A
// WM_QUIT meanwhile is kept back and queued again afterwards, so the outer
// loop still ends; the worker's record must outlive its operation.
void waitDone(PM_HAB hab, Worker *w) {
  bool quit = false;
  while (w->done == 0) {
    PM_QMSG msg{};
    if (pm_getMsg(hab, &msg, 0, 0, 0) == 0) {
      quit = true;
      continue;
    }
    pm_dispatchMsg(hab, &msg);
  }
  if (quit) pm_postQueueMsg(hab, WM_QUIT, 0, 0);
}

Worker *newWorker(PM_HWND notify) {
  auto w = std::unique_ptr<Worker>(new (std::nothrow) Worker);
  if (w == nullptr) return nullptr;
  w->threadNo = g_nextThreadNo++;
  w->notify = notify;
  try {
    w->thread = std::thread(workerLoop, w.get());
    g_workers.push_back(std::move(w));
  } catch (const std::system_error &) {
    return nullptr;
  } catch (const std::bad_alloc &) {
    if (w->thread.joinable()) {
      // The list could not take it: end it again at once.
      w->op = VTH_TWIN_END;
      w->notify = 0;
      post(w.get());
      w->thread.join();
    }
    return nullptr;
  }
  return g_workers.back().get();
}

// Ends one worker: the end operation runs on it; the window thread waits
// for its report dispatching messages, unless VEQ_PWIN is set (then it
// only waits for the thread), and always when no window can receive it.
void endWorker(Worker *w) {
  VTH_GLOB *g = vth_glob();
  const PM_HAB hab = pm_queryThreadHab();
  {
    std::lock_guard lk(w->mu);
    w->op = VTH_TWIN_END;
    w->done = 0;
  }
  post(w);
  const bool dispatch = com_genv("VEQ_PWIN") == nullptr && g != nullptr && hab != 0 && hab == g->hab &&
                        w->notify != 0 && pm_isWindow(hab, w->notify) != 0;
  if (dispatch) waitDone(hab, w);
  w->thread.join();
  for (auto it = g_workers.begin(); it != g_workers.end(); ++it) {
    if (it->get() == w) {
      g_workers.erase(it);
      break;
    }
  }
}

}  // namespace

extern "C" {

int vth_twin(int op, void *arg1, void *arg2) {
  if (op == -1) {
    vth_twin_terminateThread();
    return 0;
  }
  if (op < 0 || op >= VTH_TWIN_END) return -1;
  VTH_GLOB *g = vth_glob();
  const PM_HAB hab = pm_queryThreadHab();
  // Before the primary window is open, and on any thread but the window
  // thread, the operation runs where it is called.
  if (g == nullptr || g->primary == nullptr || g->hab == 0 || hab != g->hab) {
    const VTH_TWINOP proc = g_ops[op];
    return proc != nullptr ? proc(arg1, arg2) : -1;
  }
  const PM_HWND notify = g->primary->client;
  Worker *w = !g_workers.empty() && !g_workers.front()->busy ? g_workers.front().get() : newWorker(notify);
  if (w == nullptr) return -1;
  w->busy = true;
  {
    std::lock_guard lk(w->mu);
    w->op = op;
    w->arg1 = arg1;
    w->arg2 = arg2;
    w->result = -1;
    w->notify = notify;
    w->done = 0;
  }
  post(w);
  waitDone(hab, w);
  const int result = w->result;
  if (w == g_workers.front().get())
    w->busy = false;
  else
    endWorker(w);
  return result;
}

int vth_twin_transport(int index, DIH_CB *cb, DNP_CONN **port) { return vth_twin(index, cb, port); }

void vth_twin_threadReady(uint32_t threadNo) {
  for (auto &w : g_workers) {
    if (w->threadNo == threadNo) {
      w->done = 1;
      return;
    }
  }
}

void vth_twin_terminateThread(void) {
  while (!g_workers.empty()) endWorker(g_workers.back().get());
  dih_func(-1, nullptr, nullptr);
}

int vth_twin_setOperation(int op, VTH_TWINOP proc) {
  if (op != VTH_TWIN_OSOP && op != VTH_TWIN_BCR) return -1;
  g_ops[op] = proc;
  return 0;
}

int vth_twin_workers(void) { return static_cast<int>(g_workers.size()); }

}  // extern "C"

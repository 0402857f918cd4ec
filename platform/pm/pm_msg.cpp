// Message queues: anchor blocks, send and post (across threads and
// processes), the message loop functions, nested loops, hooks and timers.
//
// Cross-process posts travel as a message datagram of the receiving
// process's signal queue (platform/kernel sigqueue.h). Layout, 32 bytes,
// numbers big-endian:
//   offset 0   'P' 'M' 'W' 'M'
//   offset 4   version, 1
//   offset 5   three bytes 0
//   offset 8   window handle (32 bits)
//   offset 12  message number (32 bits)
//   offset 16  mp1 (64 bits)
//   offset 24  mp2 (64 bits)
// The receiver queues it for the window only when the handle belongs to it
// and the message is one whose parameters are plain numbers (see
// remote_allowed): a pointer can never come from another process.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>

#include <time.h>

#include "pm_internal.h"
#include "veq/pm_ctl.h"
#include "veq/pm_dde.h"
#include "veq/kernel/sigqueue.h"

namespace veq::pm {

PM_QMSG make_msg(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_QMSG m;
  m.hwnd = h;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  m.time = now_ms();
  m.ptl = core().pointer();
  return m;
}

namespace {

thread_local std::shared_ptr<queue> t_queue;
thread_local PM_HAB t_hab = 0;
thread_local int t_in_send = 0;

// The procedure this thread called last, with the count of procedure
// changes it was looked up at: a message loop calls the same window's
// procedure again and again without the core's lock.
struct proc_memo {
  PM_HWND hwnd = 0;
  PM_WNDPROC proc = nullptr;
  uint64_t epoch = 0;
};
thread_local proc_memo t_proc;

PM_MR call_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_WNDPROC proc;
  proc_memo &memo = t_proc;
  if (h && h == memo.hwnd && core().proc_epoch.load(std::memory_order_acquire) == memo.epoch) {
    proc = memo.proc;
  } else {
    std::lock_guard lk(core().mu);
    window *w = find(h);
    if (!w || !w->proc) return 0;
    proc = w->proc;
    memo = proc_memo{h, proc, core().proc_epoch.load(std::memory_order_relaxed)};
  }
  return proc(h, msg, mp1, mp2);
}

void finish_sent(sent_msg *s, PM_MR r) {
  std::lock_guard lk(*s->wait_mu);
  s->result = r;
  s->done = true;
  s->wait_cv->notify_all();  // under the lock: the sender's wait may end
}                            // and free it right after

void run_sent(queue &q, sent_msg *s) {
  if (q.hook_send) {
    PM_QMSG m = make_msg(s->hwnd, s->msg, s->mp1, s->mp2);
    q.hook_send(q.hab, &m);
  }
  ++t_in_send;
  PM_MR r = call_proc(s->hwnd, s->msg, s->mp1, s->mp2);
  --t_in_send;
  finish_sent(s, r);
}

// Windows of the subtree of `root` (core().mu taken here).
std::vector<PM_HWND> subtree(PM_HWND root) {
  std::vector<PM_HWND> out;
  std::lock_guard lk(core().mu);
  std::vector<PM_HWND> todo{root};
  while (!todo.empty()) {
    PM_HWND h = todo.back();
    todo.pop_back();
    window *w = find(h);
    if (!w) continue;
    out.push_back(h);
    todo.insert(todo.end(), w->children.begin(), w->children.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The first window of queue q to paint: the invalid visible window nearest
// the desktop, and among siblings the lowest in z-order, so that what lies
// on top is painted after what lies below.
PM_HWND paint_candidate(const queue &q, const std::vector<PM_HWND> *filter) {
  std::lock_guard lk(core().mu);
  if (q.invalid_count <= 0) return 0;
  std::vector<PM_HWND> level;
  if (window *d = find(PM_HWND_DESKTOP)) level.assign(d->children.rbegin(), d->children.rend());
  while (!level.empty()) {
    std::vector<PM_HWND> next;
    for (PM_HWND h : level) {
      window *w = find(h);
      if (!w || !(w->style & WS_VISIBLE)) continue;
      if (w->invalid && w->q.get() == &q &&
          (!filter || std::binary_search(filter->begin(), filter->end(), h)))
        return h;
      next.insert(next.end(), w->children.rbegin(), w->children.rend());
    }
    level.swap(next);
  }
  return 0;
}

bool remote_allowed(uint32_t msg) {
  switch (msg) {
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HELP:
    case WM_TIMER:
    case WM_CHAR:
      return true;
  }
  // DDE messages carry a window and a DDE segment number.
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) return true;
  return (msg >= WM_MOUSEMOVE && msg <= WM_BUTTON3DBLCLK) || msg >= WM_USER;
}

void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put64(uint8_t *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}
uint32_t get32(const uint8_t *p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | p[i];
  return v;
}
uint64_t get64(const uint8_t *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}
constexpr size_t remote_size = 32;

struct post_port {
  std::mutex mu;
  std::unique_ptr<veq::kernel::signal_queue> q;
};
post_port &port() {
  static post_port *p = new post_port;
  return *p;
}

// Where keyboard input waiting in q goes: the focus window (else the active
// one) when it is a window of q that takes input; to 0 (where the key went
// when it came) when that window belongs to another thread; dropped when
// nothing takes input.
struct key_route {
  PM_HWND to = 0;
  bool drop = false;
};
key_route key_route_of(const queue &q) {
  std::lock_guard lk(core().mu);
  core_state &s = core();
  window *t = find(s.focus ? s.focus : s.active);
  if (!t || !enabled_chain(t)) return key_route{0, true};
  if (t->q.get() != &q) return key_route{};
  return key_route{t->hwnd, false};
}

// Takes the next message (see pm_getMsg); false for "nothing" (peek only).
bool take(queue &q, PM_QMSG *out, PM_HWND filter, uint32_t first,
          uint32_t last, bool remove, bool wait) {
  std::vector<PM_HWND> sub;
  if (filter) sub = subtree(filter);
  auto match = [&](const PM_QMSG &m) {
    if (m.msg == WM_QUIT) return true;
    if ((first || last) && (m.msg < first || m.msg > last)) return false;
    return !filter || std::binary_search(sub.begin(), sub.end(), m.hwnd);
  };
  std::unique_lock l(q.mu);
  for (;;) {
    if (!q.sent.empty()) {
      sent_msg *s = q.sent.front();
      q.sent.pop_front();
      l.unlock();
      run_sent(q, s);
      l.lock();
      continue;
    }
    if (!q.actions.empty()) {
      auto fn = std::move(q.actions.front());
      q.actions.pop_front();
      l.unlock();
      fn();
      l.lock();
      continue;
    }
    bool got = false;
    // Anything posted after this point, even while the lock is let go for
    // a paint or an input hook below, ends the wait.
    const uint64_t seen = q.posted.pushes();
    key_route route;
    if (q.posted.keys() > 0) {
      l.unlock();
      route = key_route_of(q);
      l.lock();
    }
    for (auto it = q.posted.begin(); it != q.posted.end();) {
      if (it->keyboard) {
        if (route.drop) {
          if (remove) {
            it = q.posted.erase(it);
          } else {
            ++it;
          }
          continue;
        }
        if (route.to) it->m.hwnd = route.to;
      }
      if (it->hold != 0 || !match(it->m)) {
        ++it;
        continue;
      }
      *out = it->m;
      if (remove) q.posted.erase(it);
      got = true;
      break;
    }
    if (!got) {
      steady::time_point now = steady::now();
      timer *best = nullptr;
      for (timer &t : q.timers) {
        if (t.due > now) continue;
        if (!match(make_msg(t.hwnd, WM_TIMER, t.id, 0))) continue;
        if (!best || t.due < best->due) best = &t;
      }
      if (best) {
        *out = make_msg(best->hwnd, WM_TIMER, best->id, 0);
        if (remove) {
          // The next period counts from the due time; periods missed while
          // the thread was busy are dropped, not queued.
          best->due += std::chrono::milliseconds(best->period_ms);
          if (best->due <= now) best->due = now + std::chrono::milliseconds(best->period_ms);
        }
        got = true;
      }
    }
    // WM_PAINT only for a range that holds it (a peek for WM_CHAR alone
    // must not get it, or a loop that removes key messages never ends).
    const bool paint_wanted = !(first || last) || (WM_PAINT >= first && WM_PAINT <= last);
    if (!got && q.paint_pending && paint_wanted) {
      q.paint_pending = false;
      l.unlock();
      PM_HWND h = paint_candidate(q, filter ? &sub : nullptr);
      l.lock();
      if (h) {
        q.paint_pending = true;  // there may be more to paint
        *out = make_msg(h, WM_PAINT, 0, 0);
        got = true;
      }
    }
    if (got) {
      if (remove && q.hook_input) {
        l.unlock();
        bool swallowed = q.hook_input(q.hab, out) != 0;
        l.lock();
        if (swallowed) continue;
      }
      return true;
    }
    if (!wait) return false;
    auto ready = [&] {
      return !q.sent.empty() || !q.actions.empty() || q.posted.pushes() != seen ||
             (q.paint_pending && paint_wanted);
    };
    steady::time_point deadline = steady::time_point::max();
    for (const timer &t : q.timers) deadline = std::min(deadline, t.due);
    if (deadline == steady::time_point::max())
      q.cv.wait(l, ready);
    else
      q.cv.wait_until(l, deadline, ready);
  }
}

void kill_queue(const std::shared_ptr<queue> &q) {
  // The thread's windows go first (top-most windows of the thread; their
  // children follow with them).
  std::vector<PM_HWND> roots;
  {
    std::lock_guard lk(core().mu);
    for (auto &[h, w] : core().windows) {
      if (w->q != q) continue;
      window *p = find(w->parent);
      if (!p || p->q != q) roots.push_back(h);
    }
  }
  for (PM_HWND h : roots) pm_destroyWindow(h);
  std::deque<sent_msg *> pending;
  {
    std::lock_guard lk(q->mu);
    q->alive = false;
    pending.swap(q->sent);
    q->timers.clear();
    q->posted.clear();
    q->actions.clear();
  }
  for (sent_msg *s : pending) finish_sent(s, 0);
  std::lock_guard lk(core().mu);
  core().queues.erase(q->hab);
}

// The queue that keeps a timer: the window's, or the thread's of hab for a
// timer without a window; null when there is none.
std::shared_ptr<queue> timer_queue(PM_HAB hab, PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  if (hwnd) {
    window *w = find(hwnd);
    return w ? w->q : nullptr;
  }
  auto it = core().queues.find(hab);
  return it == core().queues.end() ? nullptr : it->second;
}

}  // namespace

std::shared_ptr<queue> thread_queue() { return t_queue; }
PM_HAB thread_hab() { return t_hab; }

// The time stamp of messages: the monotonic clock as of the last clock
// tick (a few milliseconds at most behind it). Every posted message reads
// it, and the coarse clock costs a fraction of the exact one; timers keep
// the exact clock.
uint32_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

bool post_to_queue(const std::shared_ptr<queue> &q, const PM_QMSG &m, bool keyboard) {
  std::lock_guard lk(q->mu);
  if (!q->alive) return false;
  q->posted.push_back(posted_msg{m, keyboard});
  q->cv.notify_all();
  return true;
}

bool post_local(window *w, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (!w || !w->q) return false;
  return post_to_queue(w->q, make_msg(w->hwnd, msg, mp1, mp2));
}

bool post_key(window *w, PM_MP mp1, PM_MP mp2) {
  if (!w || !w->q) return false;
  return post_to_queue(w->q, make_msg(w->hwnd, WM_CHAR, mp1, mp2), true);
}

void run_on(const std::shared_ptr<queue> &q, std::function<void()> fn) {
  std::lock_guard lk(q->mu);
  if (!q->alive) return;
  q->actions.push_back(std::move(fn));
  q->cv.notify_all();
}

void wake_for_paint(queue &q) {
  std::lock_guard lk(q.mu);
  q.paint_pending = true;
  q.cv.notify_all();
}

void drop_timers(queue &q, PM_HWND hwnd) {
  std::lock_guard lk(q.mu);
  std::erase_if(q.timers, [&](const timer &t) { return t.hwnd == hwnd; });
}

int remote_post(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  pid_t pid = handle_owner(h);
  if (!pid) return 0;
  uint8_t b[remote_size] = {'P', 'M', 'W', 'M', 1, 0, 0, 0};
  put32(b + 8, h);
  put32(b + 12, msg);
  put64(b + 16, mp1);
  put64(b + 24, mp2);
  return veq::kernel::queue_send(pid, std::span<const uint8_t>(b, remote_size)) ==
                 veq::kernel::err::ok
             ? 1
             : 0;
}

}  // namespace veq::pm

using namespace veq::pm;

extern "C" {

VEQ_API PM_HAB pm_initialize(void) {
  if (t_hab) return t_hab;
  if (!core_start()) return 0;
  std::lock_guard lk(core().mu);
  t_hab = core().next_hab++;
  return t_hab;
}

VEQ_API int pm_terminate(PM_HAB hab) {
  if (!hab || hab != t_hab) return 0;
  if (t_queue) pm_destroyMsgQueue(hab);
  t_hab = 0;
  return 1;
}

VEQ_API int pm_createMsgQueue(PM_HAB hab, int32_t) {
  if (!hab || hab != t_hab || t_queue) return 0;
  auto q = std::make_shared<queue>();
  q->hab = hab;
  {
    std::lock_guard lk(core().mu);
    core().queues[hab] = q;
    t_queue = q;
  }
  pm_ctlRegisterAll(hab);  // the standard control classes (once per process)
  return 1;
}

VEQ_API int pm_destroyMsgQueue(PM_HAB hab) {
  if (!hab || hab != t_hab || !t_queue) return 0;
  kill_queue(t_queue);
  t_queue.reset();
  return 1;
}

VEQ_API PM_HAB pm_queryThreadHab(void) { return t_hab; }

VEQ_API const char *pm_backendName(void) {
  std::lock_guard lk(core().mu);
  return core().back ? core().back_name.c_str() : nullptr;
}

VEQ_API PM_MR pm_defWindowProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CLOSE: {
      PM_HAB hab = pm_queryAnchorBlock(hwnd);
      if (hab) pm_postQueueMsg(hab, WM_QUIT, 0, 0);
      return 0;
    }
    case WM_PAINT:
      pm_validateRect(hwnd, nullptr);
      return 0;
    case WM_TRANSLATEACCEL:
      return translate_accel_default(hwnd, reinterpret_cast<PM_QMSG *>(mp1));
    case WM_CHAR: {
      PM_HWND to = pm_queryWindow(hwnd, QW_OWNER);
      if (!to) to = pm_queryWindow(hwnd, QW_PARENT);
      if (to && to != PM_HWND_DESKTOP && to != PM_HWND_OBJECT)
        return pm_sendMsg(to, msg, mp1, mp2);
      return 0;
    }
  }
  return 0;
}

VEQ_API PM_MR pm_sendMsg(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  std::shared_ptr<queue> target;
  PM_WNDPROC proc;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || !w->q || !w->proc) return 0;
    target = w->q;
    proc = w->proc;
  }
  std::shared_ptr<queue> mine = t_queue;
  if (target == mine) {
    if (mine->hook_send) {
      PM_QMSG m = make_msg(hwnd, msg, mp1, mp2);
      mine->hook_send(mine->hab, &m);
    }
    return proc(hwnd, msg, mp1, mp2);
  }
  // Another thread's window: queue it there and wait, running what other
  // threads send to this one meanwhile (so that two threads sending to each
  // other do not block).
  std::mutex local_mu;
  std::condition_variable local_cv;
  sent_msg s{hwnd, msg, mp1, mp2, 0, false, mine ? &mine->mu : &local_mu,
             mine ? &mine->cv : &local_cv};
  {
    std::lock_guard lk(target->mu);
    if (!target->alive) return 0;
    target->sent.push_back(&s);
    target->cv.notify_all();
  }
  std::unique_lock l(*s.wait_mu);
  for (;;) {
    if (s.done) return s.result;
    if (mine && !mine->sent.empty()) {
      sent_msg *o = mine->sent.front();
      mine->sent.pop_front();
      l.unlock();
      run_sent(*mine, o);
      l.lock();
      continue;
    }
    s.wait_cv->wait(l);
  }
}

VEQ_API int pm_postMsg(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (handle_is_foreign(hwnd)) return remote_post(hwnd, msg, mp1, mp2);
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return post_local(w, msg, mp1, mp2) ? 1 : 0;
}

VEQ_API int pm_postQueueMsg(PM_HAB hab, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  std::shared_ptr<queue> q;
  {
    std::lock_guard lk(core().mu);
    auto it = core().queues.find(hab);
    if (it == core().queues.end()) return 0;
    q = it->second;
  }
  return post_to_queue(q, make_msg(0, msg, mp1, mp2)) ? 1 : 0;
}

VEQ_API int pm_getMsg(PM_HAB hab, PM_QMSG *msg, PM_HWND hwndFilter,
                      uint32_t msgFirst, uint32_t msgLast) {
  if (!msg) return 0;
  queue *q = t_queue.get();
  if (!q || hab != t_hab) {
    *msg = make_msg(0, WM_QUIT, 0, 0);
    return 0;
  }
  take(*q, msg, hwndFilter, msgFirst, msgLast, true, true);
  return msg->msg == WM_QUIT ? 0 : 1;
}

VEQ_API int pm_peekMsg(PM_HAB hab, PM_QMSG *msg, PM_HWND hwndFilter,
                       uint32_t msgFirst, uint32_t msgLast, uint32_t options) {
  if (!msg || !t_queue || hab != t_hab) return 0;
  return take(*t_queue, msg, hwndFilter, msgFirst, msgLast,
              (options & PM_REMOVE) != 0, false)
             ? 1
             : 0;
}

VEQ_API PM_MR pm_dispatchMsg(PM_HAB, const PM_QMSG *msg) {
  if (!msg || !msg->hwnd) return 0;
  if (msg->msg != WM_PAINT) return call_proc(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
  {
    std::lock_guard lk(core().mu);
    window *w = find(msg->hwnd);
    if (!w) return 0;
    w->paint_begun = false;
  }
  PM_MR r = call_proc(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
  // A procedure that did not paint leaves the window valid all the same:
  // otherwise WM_PAINT would come back for ever.
  std::lock_guard lk(core().mu);
  window *w = find(msg->hwnd);
  if (w && !w->paint_begun && w->invalid) validate_locked(w);
  return r;
}

VEQ_API int pm_runLoop(PM_HAB hab, const volatile int *done) {
  if (!done || !t_queue || hab != t_hab) return 0;
  PM_QMSG m;
  while (!*done) {
    if (!pm_getMsg(hab, &m, 0, 0, 0)) {
      pm_postQueueMsg(hab, WM_QUIT, m.mp1, m.mp2);  // for the outer loop
      return 0;
    }
    pm_dispatchMsg(hab, &m);
  }
  return 1;
}

VEQ_API int pm_setHook(PM_HAB hab, int32_t kind, PM_HOOKFN fn) {
  if (!t_queue || hab != t_hab) return 0;
  std::lock_guard lk(t_queue->mu);
  if (kind == HK_INPUT)
    t_queue->hook_input = fn;
  else if (kind == HK_SENDMSG)
    t_queue->hook_send = fn;
  else
    return 0;
  return 1;
}

VEQ_API int pm_inSendMsg(PM_HAB hab) { return hab == t_hab && t_in_send > 0 ? 1 : 0; }

VEQ_API int pm_deliverRemotePost(const uint8_t *b, size_t length) {
  if (!b || length != remote_size || std::memcmp(b, "PMWM", 4) != 0 || b[4] != 1)
    return 0;
  PM_HWND h = get32(b + 8);
  uint32_t msg = get32(b + 12);
  if (handle_is_foreign(h) || !remote_allowed(msg)) return 0;
  std::lock_guard lk(core().mu);
  window *w = find(h);
  return post_local(w, msg, static_cast<PM_MP>(get64(b + 16)),
                    static_cast<PM_MP>(get64(b + 24)))
             ? 1
             : 0;
}

VEQ_API int pm_deliverDatagram(const uint8_t *b, size_t length) {
  return dde_datagram(b, length) || pm_deliverRemotePost(b, length) ? 1 : 0;
}

VEQ_API int pm_openPostPort(void (*onSignal)(int32_t number, void *user), void *user) {
  post_port &p = port();
  std::lock_guard lk(p.mu);
  if (p.q) return 0;
  auto q = std::make_unique<veq::kernel::signal_queue>();
  auto on_signal = [onSignal, user](int32_t n) {
    if (onSignal) onSignal(n, user);
  };
  auto on_message = [](std::span<const uint8_t> bytes, pid_t) { pm_deliverDatagram(bytes.data(), bytes.size()); };
  if (veq::kernel::signal_queue::create(on_signal, *q, on_message) != veq::kernel::err::ok)
    return 0;
  p.q = std::move(q);
  return 1;
}

VEQ_API void pm_closePostPort(void) {
  std::unique_ptr<veq::kernel::signal_queue> q;
  {
    std::lock_guard lk(port().mu);
    q = std::move(port().q);
  }
}

VEQ_API uint32_t pm_startTimer(PM_HAB hab, PM_HWND hwnd, uint32_t id, uint32_t periodMs) {
  std::shared_ptr<queue> q = timer_queue(hab, hwnd);
  if (!q) return 0;
  if (periodMs == 0) periodMs = 1;
  std::lock_guard lk(q->mu);
  if (!q->alive) return 0;
  if (!hwnd && !id) {
    id = 1;
    for (const timer &t : q->timers)
      if (!t.hwnd && t.id >= id) id = t.id + 1;
  }
  if (!id) return 0;
  auto due = steady::now() + std::chrono::milliseconds(periodMs);
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const timer &t) { return t.hwnd == hwnd && t.id == id; });
  if (it != q->timers.end()) {
    it->period_ms = periodMs;
    it->due = due;
  } else {
    q->timers.push_back(timer{hwnd, id, periodMs, due});
  }
  q->cv.notify_all();  // a waiting loop takes the new deadline
  return id;
}

VEQ_API int pm_stopTimer(PM_HAB hab, PM_HWND hwnd, uint32_t id) {
  std::shared_ptr<queue> q = timer_queue(hab, hwnd);
  if (!q) return 0;
  std::lock_guard lk(q->mu);
  auto n = std::erase_if(q->timers, [&](const timer &t) { return t.hwnd == hwnd && t.id == id; });
  return n ? 1 : 0;
}

}  // extern "C"

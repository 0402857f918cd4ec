// Internal state of the window core, shared by pm_window.cpp (windows,
// geometry, focus), pm_msg.cpp (queues, send, post, timers), pm_paint.cpp
// (invalidation, painting, images, cell grids) and pm_input.cpp (input from
// the back ends).
//
// Locking: one process-wide mutex (core().mu) guards the window tree, the
// classes and focus/activation/capture; each thread's queue has its own
// mutex. Order: core().mu before a queue's mutex, never the other way. No
// lock is held while a window procedure or a back-end method runs.
#pragma once

#include "pm_lazy.h"
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "pm_back.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace veq::pm {

using steady = std::chrono::steady_clock;

struct queue;

// A message sent from another thread, waiting on the target's queue.
struct sent_msg {
  PM_HWND hwnd;
  uint32_t msg;
  PM_MP mp1, mp2;
  PM_MR result = 0;
  bool done = false;
  std::mutex *wait_mu;              // the sender's wait
  std::condition_variable *wait_cv;
};

struct timer {
  PM_HWND hwnd;
  uint32_t id;
  uint32_t period_ms;
  steady::time_point due;
};

// A posted message; keyboard input goes to the window that has the focus
// when the message is taken, not the one that had it when the key came.
struct posted_msg {
  PM_QMSG m;
  bool keyboard = false;
  // Non-zero while a hit test on the owner thread decides whether this
  // button press is delivered: it is not taken until then.
  uint32_t hold = 0;
};

// The posted messages of a queue in the order they came, with the number
// of keyboard messages among them: a take finds out where keyboard input
// goes only while some waits, and never looks through the queue for it.
// The count of messages ever pushed tells a waiting take whether anything
// came since it looked, even while it had the queue unlocked.
class posted_list {
 public:
  using iterator = std::deque<posted_msg>::iterator;
  void push_back(const posted_msg &p) {
    items_.push_back(p);
    if (p.keyboard) ++keys_;
    ++pushes_;
  }
  iterator erase(iterator it) {
    if (it->keyboard) --keys_;
    if (it == items_.begin()) {  // the common case: the oldest message
      items_.pop_front();
      return items_.begin();
    }
    return items_.erase(it);
  }
  void clear() {
    items_.clear();
    keys_ = 0;
  }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  size_t keys() const { return keys_; }
  uint64_t pushes() const { return pushes_; }

 private:
  std::deque<posted_msg> items_;
  size_t keys_ = 0;
  uint64_t pushes_ = 0;
};

// The message queue of one thread.
struct queue {
  PM_HAB hab = 0;
  std::mutex mu;
  std::condition_variable cv;
  posted_list posted;
  std::deque<sent_msg *> sent;
  std::deque<std::function<void()>> actions;  // work from other threads
  std::vector<timer> timers;
  bool paint_pending = false;  // a window of the thread became invalid
  bool alive = true;
  PM_HOOKFN hook_input = nullptr;
  PM_HOOKFN hook_send = nullptr;
  // Under core().mu: windows of the thread that are invalid.
  int invalid_count = 0;
};

struct cairo_surface_deleter {
  void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
using surface_ptr = std::unique_ptr<cairo_surface_t, cairo_surface_deleter>;

struct window_class {
  PM_WNDPROC proc = nullptr;
  uint32_t style = 0;
  uint32_t window_bytes = 0;
};

struct window {
  PM_HWND hwnd = 0;
  std::string class_name;
  PM_WNDPROC proc = nullptr;
  uint32_t style = 0;
  uint32_t id = 0;
  PM_HWND parent = 0, owner = 0;
  std::vector<PM_HWND> children;  // z-order, topmost first
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::vector<uintptr_t> words;
  std::shared_ptr<queue> q;  // null for the desktop and the object root
  bool invalid = false;
  PM_RECT update{};
  bool paint_begun = false;
  bool destroying = false;
  // Top-level windows only.
  surface_ptr surface;
  std::unique_ptr<back_window> back;
  // Character grid.
  int32_t grid_rows = 0, grid_cols = 0, cell_cx = 0, cell_cy = 0;
  std::vector<char> grid_text;
  std::vector<uint32_t> grid_attr;
  // Presentation parameters by id (pm_pres.cpp).
  std::map<uint32_t, std::vector<uint8_t>> pres;
};

struct core_state {
  std::mutex mu;
  std::unique_ptr<backend> back;
  std::string back_name;
  std::unordered_map<PM_HWND, std::unique_ptr<window>> windows;
  // The window find() gave last: a message loop asks for the same window
  // again and again. Cleared when that window goes.
  PM_HWND found_hwnd = 0;
  window *found = nullptr;
  // Counts (under mu) every change of a window's procedure and every
  // destroyed window: a procedure a thread looked up stays the window's
  // own while the count is as it was then.
  std::atomic<uint64_t> proc_epoch{0};
  std::map<std::string, window_class> classes;
  std::unordered_map<PM_HAB, std::shared_ptr<queue>> queues;
  PM_HAB next_hab = 1;
  PM_HWND focus = 0, active = 0, capture = 0;
  // Pointer position in desktop coordinates, packed so that any thread can
  // read it without the lock (x in the low, y in the high 32 bits).
  std::atomic<uint64_t> pointer_bits{0};
  PM_POINT pointer() const {
    uint64_t b = pointer_bits.load(std::memory_order_relaxed);
    return PM_POINT{static_cast<int32_t>(static_cast<uint32_t>(b)),
                    static_cast<int32_t>(static_cast<uint32_t>(b >> 32))};
  }
  void set_pointer(PM_POINT p) {
    pointer_bits.store(static_cast<uint32_t>(p.x) | static_cast<uint64_t>(static_cast<uint32_t>(p.y)) << 32,
                       std::memory_order_relaxed);
  }
  uint8_t key_down[256] = {};
  uint8_t key_toggle[256] = {};
  int32_t alarms = 0;
  int32_t insert_mode = 1;  // SV_INSERTMODE
  // PS handles handed out by pm_beginPaint / pm_getPS: window and the area
  // to show on release (top-level coordinates).
  struct ps_use {
    PM_HWND hwnd;
    PM_HWND top;
    PM_RECT dirty;
  };
  std::unordered_map<PM_HPS, ps_use> ps_in_use;
};

core_state &core();
// Starts the back end and the desktop once per process; false when the
// back end cannot start.
bool core_start();

// ---- Thread state ----
std::shared_ptr<queue> thread_queue();
PM_HAB thread_hab();

// ---- Under core().mu ----
window *find(PM_HWND h);            // null for unknown handles
window *top_of(window *w);          // top-level ancestor (child of the desktop), or null
bool visible_chain(const window *w);  // WS_VISIBLE up to the desktop
bool enabled_chain(const window *w);
// Origin of w in desktop coordinates.
PM_POINT origin_of(const window *w);
// w's area clipped by its ancestors, in w's coordinates (may be empty).
PM_RECT visible_rect(const window *w);
// Marks r (w's coordinates, clipped to w) invalid on w and its children.
void invalidate_locked(window *w, const PM_RECT &r);
void validate_locked(window *w);
bool is_descendant(const window *w, PM_HWND ancestor);
PM_HWND window_from_point_locked(window *parent, PM_POINT pt, bool deep);

// ---- Rectangles ----
inline bool rect_empty(const PM_RECT &r) {
  return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}
PM_RECT rect_intersect(const PM_RECT &a, const PM_RECT &b);
PM_RECT rect_union(const PM_RECT &a, const PM_RECT &b);

// ---- Messages ----
// Posts to the queue of a window of this process (any thread).
// A message for the queue, stamped with the time and the pointer position.
PM_QMSG make_msg(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2);
bool post_local(window *w, uint32_t msg, PM_MP mp1, PM_MP mp2);  // core().mu held
// Keyboard input for the thread of w (core().mu held); see posted_msg.
bool post_key(window *w, PM_MP mp1, PM_MP mp2);
bool post_to_queue(const std::shared_ptr<queue> &q, const PM_QMSG &m, bool keyboard = false);
// Runs fn on the thread of queue q (queued; never waits).
void run_on(const std::shared_ptr<queue> &q, std::function<void()> fn);
void wake_for_paint(queue &q);  // core().mu held
uint32_t now_ms();
// Drops the timers of a window (core().mu held).
void drop_timers(queue &q, PM_HWND hwnd);
// Window handles: allocates a new unique handle (core().mu held); 0 when
// the shared handle space cannot be reached.
PM_HWND alloc_handle();
// Process of the window handle's slot when it is not this process; 0 when
// it is this process's (or unknown).
bool handle_is_foreign(PM_HWND h);
// The process owning the slot of a handle, 0 when none.
pid_t handle_owner(PM_HWND h);
int remote_post(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2);
// This process's slot in the handle space (taken on first use), 0 when the
// space cannot be reached.
uint32_t process_slot();
// The other processes holding a slot (ended ones may still be listed).
std::vector<pid_t> other_processes();
// DDE datagrams of the signal-queue port (pm_dde.cpp): true when the
// datagram was one.
bool dde_datagram(const uint8_t *b, size_t length);

// WM_TRANSLATEACCEL of the default window procedure (ctl_accel.cpp).
PM_MR translate_accel_default(PM_HWND hwnd, PM_QMSG *msg);
// A WM_CHAR that reached a frame: while the frame's table is still its
// table of system keys (`keys`), rewrites *msg as the command of that table.
// A table the program put in its place acts only through translation in
// the message loop. true when it did.
bool translate_frame_key(PM_HWND frame, PM_HACCEL keys, PM_QMSG *msg);
// The system keys every frame's own table starts with: Alt with F4 to F10
// and with the space bar, as system commands.
PM_HACCEL make_system_table();

// ---- Painting ----
// Paints the invalid windows of the subtree of h on this thread now.
void update_subtree(PM_HWND h);
// Shows `dirty` (top-level coordinates) of top-level window `top`.
void present(PM_HWND top, const PM_RECT &dirty);
// Makes or remakes the surface of a top-level window (core().mu held).
void make_surface(window *w);
// The surface of top-level window `top`, made on first use (core().mu held):
// a window is given its pixels when it is first drawn, shown or read, so a
// process whose windows are never drawn (a tool's hidden window) does not
// load the drawing library.
cairo_surface_t *top_surface(window *top);

// Positions (pm_setWindowPos without back-end echo when from_back; a change
// that is not the screen's is first offered as WM_ADJUSTWINDOWPOS).
int set_window_pos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y,
                   int32_t cx, int32_t cy, uint32_t fl, bool from_back);
// The change itself, as set_window_pos carries it out after the offer.
int apply_window_pos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     uint32_t fl, bool from_back);
// Deactivates everything (the screen took the focus elsewhere).
void deactivate_all();
// Offers a change of the window's position, z-order or activation to its
// procedure (WM_ADJUSTWINDOWPOS) and returns the change as the procedure
// left it.
PM_SWP adjust_window_pos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y, int32_t cx,
                         int32_t cy, uint32_t fl);

}  // namespace veq::pm

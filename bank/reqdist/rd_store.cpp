// The shared state of the distributor: the segment, its lock, the sweep of
// ended processes and the table look-ups.
#include <cstring>
#include <mutex>

#include "rd_int.h"
#include "veq/kernel/process.h"
#include "veq/kernel/shm.h"
#include "veq/pm.h"

namespace reqdist {

namespace {

namespace kn = veq::kernel;

// Set once the holder is gone (the library unloaded, or the process
// ending): a call from another library's end routine then finds no state
// instead of a destroyed one.
bool g_gone = false;

struct segment_holder {
  std::mutex mu;
  kn::shared_segment seg;
  bool open = false;
  ~segment_holder() { g_gone = true; }
};

segment_holder &holder() {
  static segment_holder h;
  return h;
}

rd_state *state() {
  if (g_gone) return nullptr;
  segment_holder &h = holder();
  std::lock_guard lk(h.mu);
  if (!h.open) {
    if (kn::shared_segment::open("reqdist", sizeof(rd_state), h.seg) != kn::err::ok) return nullptr;
    h.open = true;
  }
  return h.seg.at<rd_state>(0);
}

void sweep(rd_state &s) {
  for (app_slot &a : s.apps)
    if (a.handle != 0 && !kn::process_alive(a.pid, a.start)) drop_app(s, a);
}

}  // namespace

int32_t with_state(bool do_sweep, const std::function<int32_t(rd_state &, std::vector<post> &)> &fn) {
  rd_state *s = state();
  if (!s) return RD_LOCK;
  kn::shared_segment &seg = holder().seg;
  if (seg.lock(std::chrono::seconds(10)) != kn::err::ok) return RD_LOCK;
  std::vector<post> posts;
  int32_t rc;
  try {
    if (s->next_handle == 0) s->next_handle = 1;
    if (do_sweep) sweep(*s);
    rc = fn(*s, posts);
  } catch (...) {
    rc = RD_FULL;
  }
  seg.unlock();
  for (const post &p : posts) pm_postMsg(p.hwnd, p.msg, p.par, p.handle);
  return rc;
}

uint32_t new_handle(rd_state &s) {
  uint32_t h = s.next_handle++;
  if (s.next_handle == 0) s.next_handle = 1;
  return h;
}

app_slot *find_app(rd_state &s, uint32_t handle) {
  if (handle == 0) return nullptr;
  for (app_slot &a : s.apps)
    if (a.handle == handle) return &a;
  return nullptr;
}

req_slot *find_req(rd_state &s, uint32_t handle) {
  if (handle == 0) return nullptr;
  for (req_slot &r : s.reqs)
    if (r.handle == handle) return &r;
  return nullptr;
}

app_slot *app_named(rd_state &s, const char *name) {
  for (app_slot &a : s.apps)
    if (a.handle != 0 && std::strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

void drop_app(rd_state &s, app_slot &a) {
  for (req_slot &r : s.reqs) {
    if (r.handle == 0) continue;
    if (r.client == a.handle) {
      r = req_slot{};
    } else if (r.server == a.handle && r.state != attended) {
      r.server = 0;
      r.state = pending;
    }
  }
  a = app_slot{};
}

void put_text(char *field, const char *text) {
  std::size_t n = text ? strnlen(text, rd_text_size - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

void add_post(std::vector<post> &posts, const triple &t, uint32_t handle) {
  if (t.hwnd != 0) posts.push_back(post{t.hwnd, t.msg, t.par, handle});
}

}  // namespace reqdist

// Signals between processes: a 32-bit number sent to the queue
// "\QUEUES\SIGNAL_<pid>" of another process (the kernel's signal queues).
//
// A registration owns the process's queue and its reading thread. Without a
// window the reading thread calls the callback with each number. With a
// window the numbers are for that window (1 to 6, 10 and 15 close it, others
// arrive as the registered message); posting to windows needs the window
// system, which this library does not have yet, so until then such numbers
// are not delivered. The termination signals SIGTERM and SIGINT of a
// registered process arrive as the numbers 15 and 2.
#include <new>

#include "veq/kernel/clock.h"
#include "veq/kernel/sigqueue.h"
#include "veq/osd.h"

namespace kn = veq::kernel;

namespace {

void deliver(const OSD_SIGNAL *reg, int32_t number) {
  if (reg->hwnd) return;  // window posting comes with the window system
  if (reg->fn) reg->fn(number);
}

}  // namespace

extern "C" {

OSD_SIGNAL *osd_signal_register(OSD_SIGFN fn, uint32_t hwnd, uint32_t msg) {
  auto *reg = new (std::nothrow) OSD_SIGNAL{fn, 0, nullptr, hwnd, msg};
  auto *q = new (std::nothrow) kn::signal_queue;
  if (!reg || !q || kn::signal_queue::create([reg](int32_t n) { deliver(reg, n); }, *q) != kn::err::ok) {
    delete q;
    delete reg;
    return nullptr;
  }
  if (fn || hwnd) q->catch_termination();
  reg->tid = static_cast<int32_t>(q->reader_tid());
  reg->queue = q;
  return reg;
}

OSD_SIGNAL *osd_signal_unregister(OSD_SIGNAL *reg) {
  if (!reg) return nullptr;
  delete static_cast<kn::signal_queue *>(reg->queue);  // stops the reading thread
  delete reg;
  return nullptr;
}

int osd_signal(int32_t pid, int32_t signo) {
  if (pid <= 0) return -1;
  return kn::signal_send(static_cast<pid_t>(pid), signo) == kn::err::ok ? 0 : -1;
}

}  // extern "C"

// Signals between processes: a 32-bit number sent to the queue
// "\QUEUES\SIGNAL_<pid>" of another process (the kernel's signal queues).
//
// A registration owns the process's queue and its reading thread. Without a
// window the reading thread calls the callback with each number. With a
// window the numbers are for that window: 1 to 6, 10 and 15 post WM_CLOSE,
// others post the registered message with the number, so the program sees
// them on the window's thread and the reading thread never calls into it.
// The termination signals SIGTERM and SIGINT of a registered process arrive
// as the numbers 15 and 2.
//
// The same queue carries the window messages that other processes post to
// windows of this process and the initiates of DDE and their answers
// (datagrams other than 4 bytes); they are handed to the window manager,
// which queues them for the windows' threads.
#include <new>

#include "veq/kernel/clock.h"
#include "veq/kernel/sigqueue.h"
#include "veq/osd.h"
#include "veq/pm.h"

namespace kn = veq::kernel;

namespace {

bool closesWindow(int32_t number) {
  switch (number) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 10: case 15:
      return true;
    default:
      return false;
  }
}

void deliver(const OSD_SIGNAL *reg, int32_t number) {
  if (reg->hwnd) {
    if (closesWindow(number))
      pm_postMsg(reg->hwnd, WM_CLOSE, 0, 0);
    else
      pm_postMsg(reg->hwnd, reg->msg, static_cast<PM_MP>(static_cast<intptr_t>(number)), 0);
    return;
  }
  if (reg->fn) reg->fn(number);
}

void deliverPost(std::span<const uint8_t> bytes, pid_t) {
  pm_deliverDatagram(bytes.data(), bytes.size());
}

}  // namespace

extern "C" {

OSD_SIGNAL *osd_signal_register(OSD_SIGFN fn, uint32_t hwnd, uint32_t msg) {
  auto *reg = new (std::nothrow) OSD_SIGNAL{fn, 0, nullptr, hwnd, msg};
  auto *q = new (std::nothrow) kn::signal_queue;
  auto onSignal = [reg](int32_t n) { deliver(reg, n); };
  if (!reg || !q || kn::signal_queue::create(onSignal, *q, deliverPost) != kn::err::ok) {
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

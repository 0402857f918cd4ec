// The serial-port library: a table of ports 0 to 9 of this process, each
// open or closed, over the platform's serial_port.
//
// An open port holds two descriptors of its device: `lock`, opened first and
// holding an flock, so that a second opener is turned away before it can
// touch the line settings of the first, and `line`, the raw port (the
// kernel's TIOCEXCL on it keeps other non-root openers out as well).
// Time-outs are whole seconds. A receive returns 1 once more whole seconds
// than its time-out have passed since it began: its reads wait in poll up to
// that moment, never spinning.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "sp_int.h"
#include "veq/kernel/module.h"
#include "veq/serport.h"

namespace k = veq::kernel;

namespace serport {

namespace {

constexpr int16_t port_count = 10;

struct entry {
  k::unique_fd lock;
  k::serial_port line;
  bool open = false;
};

struct state {
  entry ports[port_count];
  k::clock *clk = nullptr;
};

state &sp() {
  static state s;
  return s;
}

k::clock &clk() { return sp().clk ? *sp().clk : k::system_clock(); }

bool valid(int16_t port) { return port >= 0 && port < port_count; }

// The errno of the kernel's failure, or a code for its kind when the
// failure had none.
int code_of(k::err e) {
  if (int n = k::last_errno(); n != 0) return n;
  switch (e) {
    case k::err::invalid: return EINVAL;
    case k::err::not_found: return ENOENT;
    case k::err::denied: return EACCES;
    case k::err::busy: return EBUSY;
    case k::err::closed: return EBADF;
    case k::err::unsupported: return ENOTTY;
    case k::err::timeout: return ETIMEDOUT;
    default: return EIO;
  }
}

// Releases the exclusive use of an open line and closes both descriptors.
void release(entry &e) {
  if (e.line.fd() >= 0) ioctl(e.line.fd(), TIOCNXCL);
  e.line = k::serial_port();
  e.lock.reset();
  e.open = false;
}

int open_port(int16_t port, uint16_t baud, char parity, int16_t databits, int16_t stopbits) {
  entry &e = sp().ports[port];
  std::string dev;
  if (k::serial_device("COM" + std::to_string(port), dev) != k::err::ok)
    return ENOENT;  // COM0 names no device
  entry n;
  n.lock.reset(::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!n.lock) return errno;
  if (flock(n.lock.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  if (k::err x = k::serial_port::open(dev, n.line); x != k::err::ok) return code_of(x);
  int rc = 0;
  const sp_request rq = sp_line_request(baud, parity, databits, stopbits);
  if (ioctl(n.line.fd(), TIOCEXCL) != 0) {
    rc = errno;
  } else if (k::err x = n.line.configure(rq.cfg); x != k::err::ok) {
    rc = code_of(x);
  } else if (k::err y = n.line.set_lines(rq.lines_on, 0);
             y != k::err::ok && k::last_errno() != ENOTTY) {
    rc = code_of(y);  // ENOTTY: a device without modem lines (a pty)
  }
  if (rc != 0) {
    release(n);
    return rc;
  }
  n.open = true;
  e = std::move(n);
  return 0;
}

}  // namespace

sp_request sp_line_request(uint16_t baud, char parity, int16_t databits, int16_t stopbits) {
  sp_request rq;
  rq.cfg.baud = baud;
  rq.cfg.data_bits = static_cast<uint8_t>(databits & 0xff);
  rq.cfg.par = parity == 'E' ? k::parity::even : parity == 'O' ? k::parity::odd : k::parity::none;
  rq.cfg.stop_bits = stopbits == 2 ? 2 : 1;
  rq.cfg.fl = k::flow::none;
  rq.lines_on = k::line_dtr | k::line_rts;
  return rq;
}

void sp_use_clock(k::clock *c) { sp().clk = c; }

}  // namespace serport

using namespace serport;

extern "C" {

int16_t SerialOpen(int16_t port, uint16_t baud, char parity, int16_t databits, int16_t stopbits) {
  if (!valid(port)) return EINVAL;
  if (sp().ports[port].open) return -1;
  return static_cast<int16_t>(open_port(port, baud, parity, databits, stopbits));
}

int16_t SerialClose(int16_t port) {
  if (!valid(port)) return EINVAL;
  entry &e = sp().ports[port];
  if (!e.open) return 1;
  release(e);
  return 0;
}

int32_t SerialSend(int16_t port, const void *buffer, uint16_t length, uint32_t timeout) {
  if (!valid(port) || (!buffer && length)) return EINVAL;
  entry &e = sp().ports[port];
  if (!e.open) return EBADF;
  std::size_t put = 0;
  const k::err x = e.line.write(buffer, length, put, std::chrono::seconds(timeout), clk());
  if (x == k::err::ok) return 0;
  if (x == k::err::timeout || put > 0) return -1;  // the line took only part
  return code_of(x);
}

int16_t SerialReceive(int16_t port, void *buffer, uint16_t *count, uint32_t timeout) {
  if (!valid(port) || !buffer || !count) return EINVAL;
  *count = 0;
  entry &e = sp().ports[port];
  if (!e.open) return EBADF;
  // Time-out when the whole seconds elapsed exceed `timeout`.
  const k::nanos wait = std::chrono::seconds(int64_t{timeout} + 1);
  const k::nanos end = clk().now() + wait;
  std::size_t got = 0;
  const k::err x = e.line.read(buffer, SERIAL_RECEIVE_MAX, got, wait, clk());
  if (x == k::err::ok && got > 0) {
    *count = static_cast<uint16_t>(got);
    return 0;
  }
  // A failing read (the peer hung up) is waited out like an empty one.
  if (k::nanos left = end - clk().now(); x != k::err::timeout && left > k::nanos::zero())
    k::sleep_for(left, clk());
  return 1;
}

int16_t SerialNameFile(int16_t, const char *) { return 0; }

VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    {1, reinterpret_cast<void *>(&SerialOpen)},
    {2, reinterpret_cast<void *>(&SerialClose)},
    {3, reinterpret_cast<void *>(&SerialSend)},
    {4, reinterpret_cast<void *>(&SerialReceive)},
    {5, reinterpret_cast<void *>(&SerialNameFile)},
    {0, nullptr},
};

}  // extern "C"

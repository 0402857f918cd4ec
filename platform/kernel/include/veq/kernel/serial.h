// Serial ports over termios.
//
// A port is opened by device path or by the system's name "COMn" (n from 1,
// letters without case), which the setting VEQ_COM<n> maps to a device
// (default /dev/ttyS<n-1>). The port is opened without becoming the
// controlling terminal and is put in raw mode (no echo, no line editing, no
// character translation, reads return what has arrived). Reads and writes
// wait with poll, up to their time-out.
//
// A Linux pty keeps the speed, stop bits, flow control and modes it is
// given but always reports 8 data bits and no parity (its driver forces
// them), so simulators on ptys see those fields as 8N; serial_line_fields
// shows what a port asks of a real device.
//
// A pty has no modem lines either (TIOCMGET answers ENOTTY). A simulator of
// a device on a pty publishes the device's input lines with a
// line_publisher: a small shared object named after the pty's path that
// holds DSR, CTS, DCD and RI and a change count for each. On a device
// without modem lines, modem_lines and line_changes read what is published
// for it; without a publisher they answer unsupported as before. Real
// devices read TIOCMGET and TIOCGICOUNT.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"

namespace veq::kernel {

enum class parity : uint8_t { none, odd, even, mark, space };
enum class flow : uint8_t { none, rts_cts, xon_xoff };

struct serial_config {
  uint32_t baud = 9600;  // one of the standard rates 50 .. 4,000,000
  uint8_t data_bits = 8;  // 5 .. 8
  parity par = parity::none;
  uint8_t stop_bits = 1;  // 1 or 2
  flow fl = flow::none;
};

// Modem lines (bits of the mask of modem_lines/set_lines).
enum : uint32_t {
  line_dtr = 1u << 0,
  line_rts = 1u << 1,
  line_cts = 1u << 2,
  line_dsr = 1u << 3,
  line_dcd = 1u << 4,
  line_ri = 1u << 5,
};

// Changes of the input lines, counted from an arbitrary start (compare two
// readings; the counts wrap).
struct line_counts {
  uint32_t cts = 0;
  uint32_t dsr = 0;
  uint32_t dcd = 0;
  uint32_t ri = 0;
};

// Error and event counts since the previous call of error_counts.
struct serial_counts {
  uint32_t frame = 0;
  uint32_t overrun = 0;
  uint32_t parity = 0;
  uint32_t brk = 0;
  uint32_t buf_overrun = 0;
};

// The device of a port name ("COM2" -> $VEQ_COM2 or /dev/ttyS1; a path
// stays); invalid for anything else.
VEQ_API err serial_device(std::string_view name, std::string &device);

// Sets the line fields of `t` (speed, data bits, parity, stop bits, flow
// control) for `cfg`, leaving the rest; invalid for values out of range
// (t unchanged).
VEQ_API err serial_line_fields(const serial_config &cfg, termios &t);

class VEQ_API serial_port {
 public:
  serial_port() = default;
  ~serial_port();
  serial_port(serial_port &&) noexcept;
  serial_port &operator=(serial_port &&) noexcept;
  serial_port(const serial_port &) = delete;
  serial_port &operator=(const serial_port &) = delete;

  // not_found: no such device; denied; unsupported: not a terminal.
  static err open(std::string_view name, serial_port &out);
  // invalid: a value out of range (nothing is changed then).
  err configure(const serial_config &cfg);
  err config(serial_config &cfg) const;

  // Up to n bytes that have arrived, waiting up to `timeout` for the first.
  // ok with got > 0, timeout (got = 0).
  err read(void *buf, std::size_t n, std::size_t &got,
           nanos timeout = forever, clock &c = system_clock());
  // All n bytes, or timeout with `put` telling how many went out.
  err write(const void *buf, std::size_t n, std::size_t &put,
            nanos timeout = forever, clock &c = system_clock());
  // Waits until everything written has been sent.
  err drain();
  // Discards what was received and not read, and what is not yet sent.
  err flush();
  // Discards what was received and not read only.
  err discard_input();
  err send_break();

  // The lines (line_...); a device without modem lines reads its published
  // input lines, or answers unsupported when nothing is published for it.
  err modem_lines(uint32_t &lines) const;
  // The change counts of the input lines, the same way.
  err line_changes(line_counts &counts) const;
  // Bytes received and not read yet.
  err pending(std::size_t &n) const;
  // Raises the lines in `on` and drops those in `off` (DTR, RTS only).
  err set_lines(uint32_t on, uint32_t off);
  // unsupported when the device keeps no counts (a pty keeps none).
  err error_counts(serial_counts &delta);

  int fd() const { return fd_.get(); }
  const std::string &device() const { return device_; }

 private:
  unique_fd fd_;
  std::string device_;
  serial_counts last_{};
  bool have_last_ = false;
};

// The input lines of a device without modem lines (a pty), as its
// simulator publishes them for whoever opens the device's path. The object
// is removed when the publisher ends.
class VEQ_API line_publisher {
 public:
  line_publisher() = default;
  ~line_publisher();
  line_publisher(line_publisher &&) noexcept;
  line_publisher &operator=(line_publisher &&) noexcept;
  line_publisher(const line_publisher &) = delete;
  line_publisher &operator=(const line_publisher &) = delete;

  // Publishes for `device` (a path, e.g. the pty's slave) with no line on.
  static err open(std::string_view device, line_publisher &out);
  // Sets the input lines (line_cts, line_dsr, line_dcd, line_ri; others
  // are ignored); each line that changes counts one change.
  err set(uint32_t lines);
  uint32_t lines() const;

 private:
  void close();
  void *map_ = nullptr;
  std::string name_;
};

}  // namespace veq::kernel

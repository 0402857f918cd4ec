// Internals of DOCREAD: the line to the reader (a seam over the serial
// port, so tests and the fuzz target can stand in for the device), packets,
// the state of the process and the codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "veq/docread.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/serial.h"

namespace docread {

inline constexpr uint8_t STX = 0x02, ETX = 0x03, ACK = 0x06;
inline constexpr std::size_t reply_max = 256;

// The line settings asked of the port.
struct dr_settings {
  veq::kernel::serial_config cfg;
  bool dtr = false;
};

// The reader's line. The default is a serial port; a test puts its own.
class dr_line {
 public:
  virtual ~dr_line();
  // 0 or 712.
  virtual int open(const std::string &port) = 0;
  // 0 or 741 (flow, time-outs), 742 (speed), 743 (bits, parity).
  virtual int configure(const dr_settings &s) = 0;
  virtual void close() = 0;
  virtual bool discard_input() = 0;
  virtual bool write(const uint8_t *p, std::size_t n) = 0;
  // One byte: 1 read, 0 nothing within the time-out, -1 a read error.
  virtual int read1(uint8_t &b, veq::kernel::nanos timeout) = 0;
  // Line errors since the last call; false when they cannot be read.
  virtual bool errors(veq::kernel::serial_counts &c) = 0;
  // The modem lines; false when they cannot be read.
  virtual bool lines(uint32_t &l) = 0;
};

std::unique_ptr<dr_line> dr_serial_line();
// Tests: the next OCROPEN uses this maker's line (null: the serial port).
using dr_line_maker = std::unique_ptr<dr_line> (*)();
void dr_use_line(dr_line_maker m);
void dr_use_clock(veq::kernel::clock *c);
veq::kernel::clock &dr_clock();

// The public code of an internal code.
uint16_t dr_public(int code);
// The result of a status reply ('S'/'T' and its digit).
int dr_status(uint8_t letter, uint8_t digit);
// A packet to send: STX, data, ETX, LRC.
std::vector<uint8_t> dr_packet(const std::string &data);

// Reads one reply packet from `line` into `buf` (STX to LRC) and writes
// ACK: 0 or 714 / 715..718 / 701 / 719 / 720 / 721 / 744 / 745.
int dr_read_packet(dr_line &line, veq::kernel::nanos timeout, std::vector<uint8_t> &buf);
// Line check after a read or write: 0 or its code.
int dr_line_check(dr_line &line);

// Tests: forget the state of this process (the port closed).
void dr_reset();

}  // namespace docread

// Inside SERPORT: the line settings an open asks of the port layer, and the
// clock that send and receive waits run on (the tests step it).
#pragma once

#include <cstdint>

#include "veq/kernel/clock.h"
#include "veq/kernel/serial.h"

namespace serport {

// What SerialOpen asks of the port: the line fields (raw 8-bit transfer is
// the port layer's; flow control none) and the modem lines to raise.
struct sp_request {
  veq::kernel::serial_config cfg;
  uint32_t lines_on = 0;
};

// The request for SerialOpen's arguments (values are checked by the port
// layer when the request is made).
sp_request sp_line_request(uint16_t baud, char parity, int16_t databits, int16_t stopbits);

// The clock of the waits of every port; nullptr: the system clock.
void sp_use_clock(veq::kernel::clock *c);

}  // namespace serport

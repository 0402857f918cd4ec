// SERPORT: the serial-port library of the cash-module driver.
//
// Ports 0 to 9; port n is the system's "COM<n>", which the setting VEQ_COM<n>
// maps to a device (platform/kernel serial_device). A port is opened
// exclusively (TIOCEXCL and an flock on the device, so a second opener, in
// this or another process, gets EBUSY), not inherited by child processes, in
// raw 8-bit mode without flow control, with DTR and RTS raised. The library
// knows nothing of frames: it moves bytes with time-outs in whole seconds.
//
// Results: 0 is success; system failures are Linux errno values (ports
// outside 0 to 9 and bad line values give EINVAL 22, a device that does not
// exist ENOENT 2, a device held by another opener EBUSY 16, a port that is
// not open EBADF 9 for a send or receive). Each process has its own table of
// ports.
//
// The driver binds the exports by ordinal (veq_ordinals): 1 SerialOpen,
// 2 SerialClose, 3 SerialSend, 4 SerialReceive, 5 SerialNameFile.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// Bytes a receive buffer must hold; one receive delivers at most this many.
inline constexpr uint16_t SERIAL_RECEIVE_MAX = 255;

// Opens port `port` at `baud` (a standard rate), parity 'E' even, 'O' odd,
// any other character none (upper case only); data bits from the low byte
// of `databits` (5 to 8); `stopbits` 2 gives two stop bits, anything else
// one. 0; -1 when the port is already open (it stays as it was); else the
// failing errno.
VEQ_API int16_t SerialOpen(int16_t port, uint16_t baud, char parity, int16_t databits,
                           int16_t stopbits);
// 0; 1 when the port is not open; else the close's errno (the port stays
// open then).
VEQ_API int16_t SerialClose(int16_t port);
// Writes `length` bytes, waiting up to `timeout` seconds for the line to
// take them. 0; -1 when fewer bytes went out than asked; else the errno of
// the failing write.
VEQ_API int32_t SerialSend(int16_t port, const void *buffer, uint16_t length, uint32_t timeout);
// Reads what has arrived, up to SERIAL_RECEIVE_MAX bytes, into `buffer`.
// 0 with *count set when bytes came; 1 with *count 0 when none came before
// more whole seconds than `timeout` had passed (time-out 0: the next whole
// second).
VEQ_API int16_t SerialReceive(int16_t port, void *buffer, uint16_t *count, uint32_t timeout);
// Told the name of the driver's configuration file once per connection;
// keeps nothing and returns 0.
VEQ_API int16_t SerialNameFile(int16_t port, const char *file);

}  // extern "C"

// Inside CASHLINK: the link state of the process and the link layer's parts
// (unit classifier, unit receiver, trace text) that the exchange uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "veq/api.h"
#include "veq/kernel/clock.h"

namespace cashlink {

// Control characters of the link.
enum : uint8_t {
  STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06,
  DLE = 0x10, NAK = 0x15, ETB = 0x17,
};

// The serial functions the link calls (SERPORT's ordinals 1 to 5).
struct cl_serial {
  int16_t (*open)(int16_t, uint16_t, char, int16_t, int16_t) = nullptr;
  int16_t (*close)(int16_t) = nullptr;
  int32_t (*send)(int16_t, const void *, uint16_t, uint32_t) = nullptr;
  int16_t (*receive)(int16_t, void *, uint16_t *, uint32_t) = nullptr;
  int16_t (*name_file)(int16_t, const char *) = nullptr;
};

// Link state, process-global for the life of the process; one exchange
// at a time, no locks.
struct cl_link_state {
  char ack = '1';         // acknowledgement character
  char expected = 0;      // reply letter of the command in BufferSend
  int16_t port = 1;       // serial port of the configuration
  bool trace = false;     // Trace setting: units go to CX80.TRC
  cl_serial serial;
  veq::kernel::clock *clk = nullptr;  // the pause after a line-bid collision
};
cl_link_state &cl_link();

// Size of a unit: a unit that reaches it without completing is dropped.
inline constexpr std::size_t cl_unit_max = 256;
// Bytes of one serial read that count towards a unit.
inline constexpr std::size_t cl_read_keep = 84;

// What a buffer holds: ETX, ETB, ENQ, EOT, NAK or DLE when it ends a unit of
// that kind, cl_incomplete while more must come.
inline constexpr int cl_incomplete = -1;
int cl_classify(const uint8_t *b, std::size_t n);

// One unit from the port, waiting up to `timeout` seconds for each read.
enum class cl_got { unit, timeout, failed, garbled };
struct cl_unit {
  uint8_t b[cl_unit_max + 1] = {};  // zero-terminated for the trace
  std::size_t n = 0;
  int kind = cl_incomplete;
};
cl_got cl_receive_unit(uint32_t timeout, cl_unit &u);

// The trace text of one unit: title, then the unit up to its first zero
// byte, with the key code of commands O and I hidden.
std::string cl_trace_text(const char *title, const char *data);

}  // namespace cashlink

extern "C" {
// 1,024 characters: the command text, then the reply.
VEQ_API extern char BufferSend[1024];
// Result code of the last reply (255 while a reply is awaited).
VEQ_API extern uint8_t CX80Error;
// Sends the text in BufferSend as one frame and leaves the reply there:
// 0, or 1 on any failure of the link or of the reply check.
VEQ_API int16_t SendCommand(int32_t timeout);
// Appends one unit to CX80.TRC when tracing is on.
VEQ_API void TraceHexa(const char *title, const char *data);
}

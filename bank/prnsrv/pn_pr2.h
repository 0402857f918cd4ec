// Inside of the PA module (the PR2 passbook printer on a serial port):
// its state and the pieces that the link and the parameter sets share.
#pragma once

#include <cstddef>
#include <string>

#include "veq/kernel/clock.h"
#include "veq/kernel/serial.h"

namespace veq::prnsrv {

// What the module reports as the port's transmit queue: the write room of
// a Linux tty.
inline constexpr int PR2_TXQUEUE = 4096;

struct Pr2State {
  veq::kernel::serial_port port;
  veq::kernel::line_counts last{};  // the input line changes seen so far
  bool resetDone = false;           // one printer reset per process
  veq::kernel::clock *clk = nullptr;
};
Pr2State &pr2();
// The clock of the link's waits (null: the system's, or the one that
// VEQ_PR2_TIMESCALE speeds up).
void PR2_SetClock(veq::kernel::clock *c);

int PR2_LineSettings(const std::string &port);
veq::kernel::serial_config PR2_SerialConfig(int line);
const char *PR2_PortName(int line);
bool PR2_PortOpen();
void PR2_ClosePort();

int CheckIfOnline();
int WriteCOM(const void *data, std::size_t n, std::size_t &written);
bool PR2_Send(const char *bytes, std::size_t n, int *rc);
int PR2_CheckRc(int rc);
int PR2_RecoverPort();
void PR2_Sleep(veq::kernel::nanos d);
void PR2_WaitInput(veq::kernel::nanos d);
void PR2_Reset(const char *tag);
int PR2_SetupPort();
int PR2_ComEvent(int &ev);

int PR2_OpenPrinter(int sd);
int PR2_ClosePrinter(int sd);
int PR2_GetBufferSize();
int PR2_GetStatus();
int PR2_CheckPaper();
int PR2_StatusRequest(const char *tag);

// The status byte of a reply (the byte right after ESC 'r'), -1 when the
// reply holds none.
int PR2_StatusByte(const unsigned char *r, std::size_t n);

enum class Pr2Action { none, esc_l, reset, jam };
// The meaning of a status byte: result, log texts and levels, whether the
// loaded forms are lost, and what is sent to the printer.
struct Pr2Decoded {
  int rc = 0;
  int level = 0;
  const char *msg = nullptr;
  int level2 = 0;
  const char *msg2 = nullptr;
  bool error = false;
  Pr2Action action = Pr2Action::none;
};
Pr2Decoded PR2_Classify(int status);

// The stripe of a reply to ESC ']': ESC 's', the data, FS, and not 0x7F
// before the FS; the data cut before a second copy. False when the reply is
// not a valid stripe.
bool PR2_Stripe(const char *reply, std::size_t n, std::string &data, bool &duplicate);

// The parameter sets (100 bytes each) as the reader builds them.
void PR2_BuildLayout(const char *name, unsigned char *set);
void PR2_BuildPrint(const char *name, unsigned char *set);
void PR2_BuildSpecial(const char *name, unsigned char *set);
void PR2_BuildMsf(const char *name, unsigned char *set);

}  // namespace veq::prnsrv

// The PA module's serial link to a PR2 passbook printer: the line settings
// of the printer port string, the port set-up, the on-line check on DSR
// and the COM event word, writing, recovery, the printer reset, opening
// and closing, and the status request with the decoding of the status byte.
//
// Line settings (one int): byte 0 the port (1 COM1, 2 COM2, 4 COM3, 8 COM4)
// and the baud rate (16 9600, 32 4800, 64 2400, 128 1200); byte 1 the
// parity (1 odd, 2 even, 4 none), the data bits (8 eight, 16 seven) and the
// stop bits (32 one, 128 two).
//
// The COM event word is made from the change counts of the input lines:
// 0x08 CTS changed, 0x10 DSR changed, 0x20 DCD changed, 0x100 RI changed,
// each since the word was last read (reading clears it).
//
// Status reply: ESC 'r' and the status byte.
#include <poll.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "pn_int.h"
#include "pn_pr2.h"

namespace veq::prnsrv {

namespace k = veq::kernel;
using namespace std::chrono_literals;

namespace {

// A clock that runs `factor` times faster than the system's: the waits of
// the link (5 s after a reset, 100 ms polls) shrink alike, so a session
// against a simulator keeps its order of events and takes less time.
class scaled_clock final : public k::clock {
 public:
  explicit scaled_clock(int factor) : f_(factor) {}
  k::nanos now() const override { return k::system_clock().now() * f_; }
  k::nanos slice(k::nanos remaining) override { return remaining / f_ + k::nanos(1); }

 private:
  int f_;
};

k::clock *defaultClock() {
  // VEQ_PR2_TIMESCALE: how many times faster the link's waits run (tests).
  if (const char *s = std::getenv("VEQ_PR2_TIMESCALE")) {
    const int f = std::atoi(s);
    if (f > 1 && f <= 1000) {
      static scaled_clock c(f);
      return &c;
    }
  }
  return &k::system_clock();
}

}  // namespace

Pr2State &pr2() {
  static Pr2State s = [] {
    Pr2State st;
    st.clk = defaultClock();
    return st;
  }();
  return s;
}

void PR2_SetClock(k::clock *c) { pr2().clk = c ? c : defaultClock(); }

int PR2_LineSettings(const std::string &port) {
  static const char *tag = "PR2_Initialize";
  int line = 0;
  if (port.rfind("COM", 0) == 0 && port.size() > 3 && (port[3] == '1' || port[3] == '2')) {
    line = port[3] == '1' ? 1 : 2;
    LOG_Printf(LOG_INIT, "%s: COM%d defined", tag, port[3] - '0');
  } else {
    line = 1;
    LOG_Printf(LOG_ERROR, "%s: COM-port not defined, set COM1", tag);
  }
  if (port.find("ODD") != std::string::npos) {
    line |= 1 << 8;
    LOG_Printf(LOG_INIT, "%s: ODD PARITY defined", tag);
  } else if (port.find("EVEN") != std::string::npos) {
    line |= 2 << 8;
    LOG_Printf(LOG_INIT, "%s: EVEN PARITY defined", tag);
  } else if (port.find("NONE") != std::string::npos) {
    line |= 4 << 8;
    LOG_Printf(LOG_INIT, "%s: NO PARITY defined", tag);
  } else {
    line |= 1 << 8;
    LOG_Printf(LOG_ERROR, "%s: PARITY not defined, set ODD", tag);
  }
  int baud = 0;
  if (const auto colon = port.find(':'); colon != std::string::npos) baud = std::atoi(port.c_str() + colon + 1);
  switch (baud) {
    case 9600: line |= 16; break;
    case 4800: line |= 32; break;
    case 2400: line |= 64; break;
    case 1200: line |= 128; break;
    default: baud = 0;
  }
  if (baud) LOG_Printf(LOG_INIT, "%s: BAUDRATE %d defined", tag, baud);
  else {
    line |= 16;
    LOG_Printf(LOG_ERROR, "%s: BAUDRATE not defined, set 9600", tag);
  }
  const auto comma = port.rfind(',');
  const char before = comma != std::string::npos && comma > 0 ? port[comma - 1] : '\0';
  const char after = comma != std::string::npos && comma + 1 < port.size() ? port[comma + 1] : '\0';
  if ((before == '8' || before == '7') && (after == '1' || after == '2')) {
    line |= (before == '8' ? 8 : 16) << 8;
    LOG_Printf(LOG_INIT, before == '8' ? "%s: 8 BITS/BYTE defined" : "%s: 7 BITS/BYTE defined", tag);
    line |= (after == '1' ? 32 : 128) << 8;
    LOG_Printf(LOG_INIT, after == '1' ? "%s: 1 STOPBIT defined" : "%s: 2 STOPBITS defined", tag);
  } else {
    line |= (8 | 32) << 8;
    LOG_Printf(LOG_ERROR, "%s: no of BITS/BYTE and no of STOPBITS not defined, set 8 resp 1", tag);
  }
  return line;
}

k::serial_config PR2_SerialConfig(int line) {
  k::serial_config c;
  const int b0 = line & 0xFF, b1 = (line >> 8) & 0xFF;
  c.baud = (b0 & 16) ? 9600 : (b0 & 32) ? 4800 : (b0 & 64) ? 2400 : 1200;
  c.data_bits = (b1 & 8) ? 8 : 7;
  c.par = (b1 & 1) ? k::parity::odd : (b1 & 2) ? k::parity::even : k::parity::none;
  c.stop_bits = (b1 & 32) ? 1 : 2;
  return c;
}

const char *PR2_PortName(int line) {
  switch (line & 0x0F) {
    case 2: return "COM2";
    case 4: return "COM3";
    case 8: return "COM4";
    default: return "COM1";
  }
}

int PR2_Initialize() {
  static const char *tag = "PR2_Initialize";
  LOG_Printf(LOG_INFO, "> %s", tag);
  device().portstate = -1;
  pr2().port = k::serial_port{};
  device().line = PR2_LineSettings(device().port);
  LOG_Printf(LOG_INFO, "<%s", tag);
  return 0;
}

bool PR2_PortOpen() { return pr2().port.fd() >= 0; }

int PR2_ComEvent(int &ev) {
  Pr2State &s = pr2();
  k::line_counts n;
  if (const k::err e = s.port.line_changes(n); e != k::err::ok) return static_cast<int>(e);
  ev = 0;
  if (n.cts != s.last.cts) ev |= 0x08;
  if (n.dsr != s.last.dsr) ev |= 0x10;
  if (n.dcd != s.last.dcd) ev |= 0x20;
  if (n.ri != s.last.ri) ev |= 0x100;
  s.last = n;
  return 0;
}

// Flushes the port: what was received is dropped; what was written is
// first let out (a pty would drop bytes its other side has not read yet,
// where a line would have sent them long since).
void PR2_Flush() {
  pr2().port.drain();
  pr2().port.discard_input();
}

int CheckIfOnline() {
  static const char *tag = "CheckIfOnline";
  Pr2State &s = pr2();
  int rc = 0;
  uint32_t lines = 0;
  if (const k::err e = s.port.modem_lines(lines); e != k::err::ok) {
    LOG_Printf(LOG_ERROR, "%s: Unable to get input signal: rc=%d", tag, static_cast<int>(e));
    rc = 22;
  } else if (!(lines & k::line_dsr)) {
    rc = 23;
  } else {
    int ev = 0;
    if (const int e = PR2_ComEvent(ev); e != 0) {
      LOG_Printf(LOG_ERROR, "%s: Unable to get COM event info: rc=%d", tag, e);
      rc = 22;
    } else if (ev & 0x10) {
      std::size_t put = 0;
      s.port.write("\x1bl\x1bO", 4, put, 1s, *s.clk);
      rc = 24;
    }
  }
  if (rc != 0) {
    ADM_ClearForms();
    PR2_Flush();
  }
  return rc;
}

int WriteCOM(const void *data, std::size_t n, std::size_t &written) {
  Pr2State &s = pr2();
  written = 0;
  uint32_t lines = 0;
  if (const k::err e = s.port.modem_lines(lines); e != k::err::ok) return 22;
  if (!(lines & k::line_dsr)) {
    ADM_ClearForms();
    return 23;
  }
  // The printer gets one second to take the bytes (the write time-out of
  // the port's set-up); what it did not take shows in `written`.
  const k::err e = s.port.write(data, n, written, 1s, *s.clk);
  if (e != k::err::ok && e != k::err::timeout) return 22;
  return 0;
}

// Sends a command whole; false (and the count sent) otherwise.
bool PR2_Send(const char *bytes, std::size_t n, int *rc) {
  std::size_t put = 0;
  const int r = WriteCOM(bytes, n, put);
  if (rc) *rc = r;
  return r == 0 && put == n;
}

int PR2_CheckRc(int rc) {
  static const char *tag = "PR2_CheckRc";
  int ev = 0;
  PR2_ComEvent(ev);
  if (ev & 0x20) {
    LOG_Printf(LOG_ERROR, "%s: power fail or -off", tag);
    return 23;
  }
  if (rc != 0) {
    LOG_Printf(LOG_WARNING, "%s: rc = 0x%04x", tag, static_cast<unsigned>(rc));
    return 22;
  }
  return 0;
}

int PR2_RecoverPort() {
  static const char *tag = "PR2_RecoverPort";
  LOG_Printf(LOG_INFO, ">%s", tag);
  PR2_Flush();
  int ev = 0;
  const int e = PR2_ComEvent(ev);
  int rc = 22;
  if (e == 0 && (ev & 0x20)) {
    LOG_Printf(LOG_ERROR, "%s: power fail or -off", "PR2_CheckRc");
    rc = 23;
  } else if (e == 0 && (ev & (0x08 | 0x10))) {
    rc = 23;
  }
  LOG_Printf(LOG_INFO, "<%s", tag);
  return rc;
}

void PR2_Sleep(k::nanos d) { k::sleep_for(d, *pr2().clk); }

// A general reset: ESC '0', five seconds, ESC 'n'.
void PR2_Reset(const char *tag) {
  int rc = 0;
  if (!PR2_Send("\x1b"
                "0",
                2, &rc))
    LOG_Printf(LOG_ERROR, "%s: Unable to Send general reset to printer,rc=%d", tag, rc);
  PR2_Sleep(5s);
  PR2_Send("\x1bn", 2, nullptr);
}

int PR2_SetupPort() {
  static const char *tag = "PR2_SetupPort";
  LOG_Printf(LOG_INFO, ">%s", tag);
  if (CheckIfOnline() == 23) {
    LOG_Printf(LOG_INFO, "<%s", tag);
    return 23;
  }
  Pr2State &s = pr2();
  // DTR raised by the port (the handshake of the set-up); a device
  // without modem lines has none to raise.
  s.port.set_lines(k::line_dtr, 0);
  int rc = 0;
  if (const k::err e = s.port.configure(PR2_SerialConfig(device().line)); e != k::err::ok) {
    LOG_Printf(LOG_ERROR, "%s: setup COM-port ERROR, rc = %d", tag, static_cast<int>(e));
    rc = PR2_CheckRc(static_cast<int>(e));
  }
  LOG_Printf(LOG_INFO, "<%s", tag);
  return rc;
}

int PR2_InitPrinter() {
  static const char *tag = "PR2_InitPrinter";
  Pr2State &s = pr2();
  if (s.resetDone) return 0;
  LOG_Printf(LOG_INFO, ">%s", tag);
  if (!PR2_PortOpen()) {
    if (pr2_module.open(0) == 0) pr2_module.close(0);
    LOG_Printf(LOG_INFO, "<%s", tag);
    return 0;
  }
  if (CheckIfOnline() == 23) {
    LOG_Printf(LOG_ERROR, "%s: Unable to Initialize printer, Printer is OFFLINE", tag);
    LOG_Printf(LOG_INFO, "<%s", tag);
    return 0;
  }
  PR2_Reset(tag);
  s.resetDone = true;
  LOG_Printf(LOG_INFO, "<%s", tag);
  return 0;
}

int PR2_OpenPrinter(int sd) {
  static const char *tag = "PR2_OpenPrinter";
  LOG_Printf(LOG_INFO, ">%s", tag);
  DeviceState &d = device();
  Pr2State &s = pr2();
  const int32_t caller = call().client;
  if (sd < 0 || sd >= NSUBDEV) return 12;
  if (d.sub[sd].owner != 0 || (PR2_PortOpen() && d.opener != caller)) return 2;
  if (!PR2_PortOpen()) {
    k::serial_port p;
    if (k::serial_port::open(PR2_PortName(d.line), p) != k::err::ok) {
      LOG_Printf(LOG_ERROR, "%s: OPEN COM port failed", tag);
      return 23;
    }
    s.port = std::move(p);
    d.portstate = s.port.fd();
    // The event word starts empty at the open.
    s.last = k::line_counts{};
    s.port.line_changes(s.last);
    if (const int rc = PR2_SetupPort(); rc != 0) {
      LOG_Printf(LOG_ERROR, ">%s: PR2_SetupPort failed, rc=%d", tag, rc);
      PR2_ClosePort();
      return rc;
    }
    if (CheckIfOnline() == 23) {
      PR2_ClosePort();
      return 23;
    }
    PR2_InitPrinter();
    PR2_Flush();
    ADM_ClearForms();
    d.opener = caller;
  } else {
    call().loaded[sd].clear();
  }
  d.sub[sd].owner = caller;
  return 0;
}

void PR2_ClosePort() {
  Pr2State &s = pr2();
  s.port = k::serial_port{};
  device().portstate = -1;
  device().opener = 0;
}

int PR2_ClosePrinter(int sd) {
  static const char *tag = "PR2_ClosePrinter";
  LOG_Printf(LOG_INFO, "> %s:", tag);
  PR2_ClosePort();
  if (sd >= 0 && sd < NSUBDEV) device().sub[sd].owner = 0;
  LOG_Printf(LOG_INFO, "< %s:", tag);
  return 0;
}

int PR2_GetBufferSize() {
  static const char *tag = "PR2_GetBufferSize";
  LOG_Printf(LOG_INFO, ">%s", tag);
  int size = 128;
  k::serial_port p;
  if (k::serial_port::open(PR2_PortName(device().line), p) == k::err::ok) size = PR2_TXQUEUE;
  LOG_Printf(LOG_INFO, "%s: Transmit buffer size = %d", tag, size);
  LOG_Printf(LOG_INFO, "<%s", tag);
  return size;
}

int PR2_StatusByte(const unsigned char *r, std::size_t n) {
  // ESC 'r' and the byte behind it; an ESC 'r' that ends the reply has no
  // status byte and is no status reply.
  for (std::size_t i = 0; i + 2 < n; ++i)
    if (r[i] == 0x1B && r[i + 1] == 'r') return r[i + 2];
  return -1;
}

Pr2Decoded PR2_Classify(int s) {
  Pr2Decoded d;
  auto set = [&](int rc, int level, const char *msg, bool err, Pr2Action a = Pr2Action::none) {
    d.rc = rc;
    d.level = level;
    d.msg = msg;
    d.error = err;
    d.action = a;
  };
  if (s >= 0x20 && s <= 0x2E) {
    set(0, 0, nullptr, false);
  } else if (s >= 0x30 && s <= 0x3E) {
    switch (s) {
      case '8': set(22, 1, "%s: Fault on front feed: Command Specification error ", true, Pr2Action::esc_l); break;
      case '4': set(23, 1, "%s: Fault on front feed: Cover open", true, Pr2Action::esc_l); break;
      case '2': set(21, 4, "%s: Fault on front feed: No Document", false, Pr2Action::esc_l); break;
      case '1': set(22, 1, "%s: Fault on front feed: Paper jam", true, Pr2Action::jam); break;
      default: set(22, 1, "%s:Printer is in an error condition, sending general reset", true, Pr2Action::reset);
    }
  } else if (s >= 0x40 && s <= 0x4E) {
    if (s & 4) set(23, 1, "%s: Generic warning: Local or cover open", false);
    else if (s & 2) {
      set((s & 1) ? 0 : 21, 2, "%s: Generic warning: paper almost out on journal printer", false);
      d.msg2 = (s & 1) ? "%s: Generic warning: document present" : "%s: Generic warning: No document in printer";
      d.level2 = (s & 1) ? 1 : 2;
    } else if (!(s & 1)) set(21, 2, "%s: Generic warning: No document in printer", false);
    else set(0, 1, "%s: Generic warning: document present", false);
  } else if (s >= 0x50 && s <= 0x5E) {
    if (s & 4) set(23, 1, "%s: Waring on front feed: local or cover open", true);
    else if (s & 8) set(0, 1, "%s: Waring on front feed: document totaly inserted", false);
    else if (s & 2) set(0, 2, "%s: Waring on front feed: paper almost out of journal printer", false);
    else if (s & 1) set(0, 1, "%s: Waring on front feed: almost end of document", false);
    else set(0, 0, nullptr, false);
  } else if (s >= 0x60 && s <= 0x6F) {
    switch (s) {
      case 'h': set(22, 1, "%s: Generic fault: Command specification error", true, Pr2Action::esc_l); break;
      case 'd': set(23, 1, "%s: Generic fault: Cover open", true, Pr2Action::esc_l); break;
      case 'b': set(23, 1, "%s: Generic fault: LOCAL", true, Pr2Action::esc_l); break;
      case 'a': set(22, 1, "%s: Generic fault: Line error", true, Pr2Action::esc_l); break;
      case 'o': set(22, 1, "%s: Generic fault: Mechanical", true, Pr2Action::esc_l); break;
      default: set(22, 1, "%s: Unnown response %s", true, Pr2Action::esc_l);
    }
  } else if (s >= 0x70 && s <= 0x7E) {
    switch (s) {
      case 'q': set(22, 1, "%s: Fault during magnetic/optical operation: Read or check error", true, Pr2Action::esc_l); break;
      case 'r': set(25, 1, "%s: Fault during magnetic/optical operation: Blank stripe", true, Pr2Action::esc_l); break;
      default: set(22, 1, "%s: Unknown response : %s", true, Pr2Action::esc_l);
    }
  } else {
    set(22, 1, "%s: Unnown response: %s", true);
  }
  return d;
}

int PR2_StatusRequest(const char *tag) {
  Pr2State &s = pr2();
  LOG_Printf(LOG_INFO, "> %s.", tag);
  int rc = CheckIfOnline();
  auto done = [&](int r) {
    LOG_Printf(LOG_INFO, "< %s", tag);
    return r;
  };
  // Switched off and on: the client must load its form again.
  if (rc == 24) return done(24);
  if (rc != 0) return done(23);
  unsigned char r[8];
  std::size_t waiting = 0, got = 0;
  s.port.pending(waiting);
  if (waiting > 0) {
    const std::size_t want = waiting < sizeof r ? waiting : sizeof r;
    s.port.read(r, want, got, 0ns, *s.clk);
    if (got < want) {
      LOG_Printf(LOG_ERROR, "%s: System error,can't read all characters in reseive buffer", tag);
      return done(22);
    }
    if (PR2_StatusByte(r, got) < 0) {
      LOG_Printf(LOG_ERROR, "%s:Printer is in an error condition, sending general reset", tag);
      PR2_Reset(tag);
      return done(22);
    }
  }
  int wrc = 0;
  if (!PR2_Send("\x1bj", 2, &wrc)) {
    LOG_Printf(LOG_ERROR, "%s: send status request failed rc=%d", tag, wrc);
    return done(22);
  }
  got = 0;
  for (int i = 0; i < 500; ++i) {
    if ((rc = CheckIfOnline()) != 0) return done(rc);
    s.port.pending(waiting);
    if (waiting > 2) {
      s.port.read(r, sizeof r, got, 0ns, *s.clk);
      break;
    }
    PR2_WaitInput(100ms);
  }
  if (got == 0) {
    LOG_Printf(LOG_ERROR, "%s: read timeout", tag);
    ADM_ClearForms();
    return done(PR2_RecoverPort());
  }
  const int sb = PR2_StatusByte(r, got);
  if (sb < 0) {
    LOG_Printf(LOG_WARNING, "%s: unexpected printer response", tag);
    if (got == 1) LOG_Printf(LOG_ERROR, "%s: 1 char read: 0x%x", tag, r[0]);
    else if (got == 2) LOG_Printf(LOG_ERROR, "%s: 2 chars read: 0x%x 0x%x", tag, r[0], r[1]);
    else LOG_Printf(LOG_ERROR, "%s: %d chars read: 0x%x 0x%x 0x%x ....", tag, static_cast<int>(got), r[0], r[1], r[2]);
    PR2_Reset(tag);
    return done(PR2_RecoverPort());
  }
  const Pr2Decoded d = PR2_Classify(sb);
  const char sbs[2] = {static_cast<char>(sb), '\0'};
  if (d.msg) LOG_Printf(d.level, d.msg, tag, sbs);
  if (d.msg2) LOG_Printf(d.level2, d.msg2, tag, sbs);
  switch (d.action) {
    case Pr2Action::none: break;
    case Pr2Action::esc_l: PR2_Send("\x1bl", 2, nullptr); break;
    case Pr2Action::reset:
      PR2_Send("\x1bl", 2, nullptr);
      PR2_Reset(tag);
      break;
    case Pr2Action::jam:
      PR2_Send("\x1bl", 2, nullptr);
      PR2_Send("\x1bO", 2, nullptr);
      PR2_Sleep(2500ms);
      PR2_Send("\x1bn", 2, nullptr);
      break;
  }
  if (d.error) ADM_ClearForms();
  return done(d.rc);
}

void PR2_WaitInput(k::nanos d) {
  Pr2State &s = pr2();
  k::deadline dl(d, *s.clk);
  std::size_t before = 0, now = 0;
  s.port.pending(before);
  // Until more has arrived than before, or d of the clock has passed.
  for (;;) {
    if (s.port.pending(now) != k::err::ok || now > before || dl.passed()) return;
    int ms = dl.next_poll_ms();
    if (ms == 0) continue;
    if (ms < 0 || ms > 10) ms = 10;
    if (before == 0) {
      pollfd p{s.port.fd(), POLLIN, 0};
      poll(&p, 1, ms);
    } else {
      // Something is waiting already, so poll would not block.
      const timespec t{0, 1000000};
      nanosleep(&t, nullptr);
    }
  }
}

int PR2_GetStatus() { return PR2_StatusRequest("PR2_GetStatus"); }

int PR2_CheckPaper() {
  LOG_Printf(LOG_INFO, "> %s:", "PR2_CheckPaper");
  const int rc = PR2_StatusRequest("PR2_CheckPaper");
  LOG_Printf(LOG_INFO, "< %s:", "PR2_CheckPaper");
  return rc;
}

}  // namespace veq::prnsrv

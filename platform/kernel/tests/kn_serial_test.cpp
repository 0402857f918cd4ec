// Serial ports over termios, against a pty: line settings as `stty` sees
// them, raw bytes both ways, time-outs, COMn names.
#include <fcntl.h>
#include <sys/wait.h>
#include <pty.h>
#include <unistd.h>

#include <sstream>

#include "kn_pty.h"
#include "kn_test_util.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/serial.h"

namespace k = veq::kernel;
using kn_test::patience;

namespace {

using pty = kn_pty;

// The words `stty -a -F device` prints (no shell: explicit argv).
std::vector<std::string> stty_words(const std::string &device) {
  int o[2];
  EXPECT_EQ(pipe2(o, O_CLOEXEC), 0);
  k::spawn_options so;
  so.program = "stty";
  so.argv = {"stty", "-a", "-F", device};
  so.inherit_env = true;
  so.stdout_fd = o[1];
  k::child c;
  EXPECT_EQ(k::spawn(so, c), k::err::ok);
  close(o[1]);
  std::string out;
  char b[512];
  ssize_t n;
  while ((n = read(o[0], b, sizeof b)) > 0) out.append(b, static_cast<std::size_t>(n));
  close(o[0]);
  k::exit_status st;
  EXPECT_EQ(c.wait(st, patience), k::err::ok);
  EXPECT_TRUE(st.exited && st.code == 0) << out;
  for (char &ch : out)
    if (ch == ';') ch = ' ';
  std::istringstream in(out);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool has(const std::vector<std::string> &words, const std::string &w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

}  // namespace

// On a pty, `stty` on the other side sees the speed, stop bits, flow
// control and raw mode the port set. (The Linux pty driver forces 8 data
// bits and no parity whatever it is given; the next test pins down what
// the port asks of a real device for those.)
TEST(KnSerial, LineSettingsOnAPtyAsSttySeesThem) {
  pty p;
  k::serial_port port;
  ASSERT_EQ(k::serial_port::open(p.slave, port), k::err::ok);

  struct {
    k::serial_config cfg;
    std::vector<const char *> words;
  } cases[] = {
      {{9600, 7, k::parity::even, 1, k::flow::none},
       {"-cstopb", "-crtscts", "-ixon", "-icanon", "-echo", "-isig", "-opost"}},
      {{19200, 8, k::parity::odd, 2, k::flow::rts_cts}, {"cstopb", "crtscts", "-ixon"}},
      {{115200, 5, k::parity::space, 1, k::flow::xon_xoff},
       {"-cstopb", "-crtscts", "ixon", "ixoff"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cfg.baud);
    ASSERT_EQ(port.configure(c.cfg), k::err::ok);
    auto w = stty_words(p.slave);
    auto speed = std::find(w.begin(), w.end(), "speed");
    ASSERT_NE(speed, w.end());
    ASSERT_NE(speed + 1, w.end());
    EXPECT_EQ(*(speed + 1), std::to_string(c.cfg.baud));
    for (const char *x : c.words) EXPECT_TRUE(has(w, x)) << x;
    k::serial_config back;
    ASSERT_EQ(port.config(back), k::err::ok);
    EXPECT_EQ(back.baud, c.cfg.baud);
    EXPECT_EQ(back.stop_bits, c.cfg.stop_bits);
    EXPECT_EQ(back.fl, c.cfg.fl);
  }

  // Values out of range change nothing.
  for (k::serial_config bad : {k::serial_config{12345, 8}, k::serial_config{9600, 9},
                               k::serial_config{9600, 4}, k::serial_config{9600, 8, k::parity::none, 3}}) {
    EXPECT_EQ(port.configure(bad), k::err::invalid);
  }
  k::serial_config back;
  ASSERT_EQ(port.config(back), k::err::ok);
  EXPECT_EQ(back.baud, 115200u);
}

TEST(KnSerial, LineFieldsAskedOfTheDevice) {
  struct {
    k::serial_config cfg;
    speed_t speed;
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS
    tcflag_t iflag;  // of INPCK | IXON | IXOFF
  } cases[] = {
      {{9600, 7, k::parity::even, 1, k::flow::none}, B9600, CS7 | PARENB, INPCK},
      {{9600, 8, k::parity::none, 1, k::flow::none}, B9600, CS8, 0},
      {{2400, 7, k::parity::odd, 2, k::flow::none}, B2400, CS7 | PARENB | PARODD | CSTOPB, INPCK},
      {{19200, 8, k::parity::mark, 1, k::flow::rts_cts}, B19200,
       CS8 | PARENB | PARODD | CMSPAR | CRTSCTS, INPCK},
      {{115200, 6, k::parity::space, 1, k::flow::xon_xoff}, B115200, CS6 | PARENB | CMSPAR,
       INPCK | IXON | IXOFF},
      {{300, 5, k::parity::none, 2, k::flow::none}, B300, CS5 | CSTOPB, 0},
  };
  const tcflag_t cmask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
  const tcflag_t imask = INPCK | IXON | IXOFF;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cfg.baud);
    termios t{};
    cfmakeraw(&t);
    // Whatever was set before is replaced.
    t.c_cflag |= PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    t.c_iflag |= IXON | IXOFF | INPCK;
    ASSERT_EQ(k::serial_line_fields(c.cfg, t), k::err::ok);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & cmask, c.cflag);
    EXPECT_EQ(t.c_iflag & imask, c.iflag);
  }
}

TEST(KnSerial, RawBytesBothWaysAndTimeOuts) {
  pty p;
  k::serial_port port;
  ASSERT_EQ(k::serial_port::open(p.slave, port), k::err::ok);
  std::size_t put = 0;
  ASSERT_EQ(port.write("AT\r\n\x03", 5, put, patience), k::err::ok);
  EXPECT_EQ(put, 5u);
  char b[16];
  std::size_t got = 0;
  while (got < 5) {  // the master end reads what the line sent, untranslated
    ssize_t n = read(p.master.get(), b + got, sizeof b - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(std::string(b, got), "AT\r\n\x03");

  ASSERT_EQ(write(p.master.get(), "OK\r\x7f", 4), 4);
  std::string in;
  while (in.size() < 4) {
    ASSERT_EQ(port.read(b, sizeof b, got, patience), k::err::ok);
    in.append(b, got);
  }
  EXPECT_EQ(in, "OK\r\x7f");

  k::manual_clock fast;
  EXPECT_EQ(port.read(b, sizeof b, got, std::chrono::minutes(1), fast), k::err::timeout);
  EXPECT_EQ(got, 0u);
}

TEST(KnSerial, PortNamesMapToDevices) {
  pty p;
  setenv("VEQ_COM3", p.slave.c_str(), 1);
  k::serial_port port;
  ASSERT_EQ(k::serial_port::open("com3", port), k::err::ok);
  EXPECT_EQ(port.device(), p.slave);
  unsetenv("VEQ_COM3");

  std::string dev;
  unsetenv("VEQ_COM2");
  ASSERT_EQ(k::serial_device("COM2", dev), k::err::ok);
  EXPECT_EQ(dev, "/dev/ttyS1");
  for (const char *bad : {"COM0", "COMX", "LPT1", "COM", "", "dev/ttyS0"})
    EXPECT_EQ(k::serial_device(bad, dev), k::err::invalid) << bad;
  EXPECT_EQ(k::serial_port::open("/dev/null", port), k::err::unsupported);
  EXPECT_EQ(k::serial_port::open("/dev/kn-no-such-tty", port), k::err::not_found);
}

// A pty has no modem lines; what a simulator publishes for the pty's path
// stands in for them, with a change count per input line, and nothing is
// left once the publisher ends.
TEST(KnSerial, PublishedLinesOfAPty) {
  kn_pty p;
  k::serial_port port;
  ASSERT_EQ(k::serial_port::open(p.slave, port), k::err::ok);
  uint32_t lines = 0;
  k::line_counts n0, n1;
  EXPECT_EQ(port.modem_lines(lines), k::err::unsupported);
  EXPECT_EQ(port.line_changes(n0), k::err::unsupported);
  {
    k::line_publisher pub;
    ASSERT_EQ(k::line_publisher::open(p.slave, pub), k::err::ok);
    ASSERT_EQ(port.modem_lines(lines), k::err::ok);
    EXPECT_EQ(lines, 0u);
    ASSERT_EQ(port.line_changes(n0), k::err::ok);
    ASSERT_EQ(pub.set(k::line_dsr | k::line_cts | k::line_dtr), k::err::ok);
    ASSERT_EQ(port.modem_lines(lines), k::err::ok);
    EXPECT_EQ(lines, k::line_dsr | k::line_cts);  // DTR is not an input line
    ASSERT_EQ(pub.set(k::line_cts), k::err::ok);  // off and on again
    ASSERT_EQ(pub.set(k::line_cts | k::line_dsr), k::err::ok);
    ASSERT_EQ(pub.set(k::line_cts | k::line_dsr), k::err::ok);  // no change
    ASSERT_EQ(port.line_changes(n1), k::err::ok);
    EXPECT_EQ(n1.dsr - n0.dsr, 3u);
    EXPECT_EQ(n1.cts - n0.cts, 1u);
    EXPECT_EQ(n1.dcd - n0.dcd, 0u);
    EXPECT_EQ(n1.ri - n0.ri, 0u);
    // Another port on the same path sees the same lines.
    k::serial_port other;
    ASSERT_EQ(k::serial_port::open(p.slave, other), k::err::ok);
    ASSERT_EQ(other.modem_lines(lines), k::err::ok);
    EXPECT_EQ(lines, k::line_dsr | k::line_cts);
  }
  EXPECT_EQ(port.modem_lines(lines), k::err::unsupported);
  // A publisher that was killed leaves its object behind: it counts as
  // not published.
  kn_pty q;
  const pid_t child = fork();
  if (child == 0) {
    k::line_publisher pub;
    if (k::line_publisher::open(q.slave, pub) != k::err::ok || pub.set(k::line_dsr) != k::err::ok) _exit(1);
    _exit(0);  // no destructor: the object stays
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  k::serial_port qport;
  ASSERT_EQ(k::serial_port::open(q.slave, qport), k::err::ok);
  EXPECT_EQ(qport.modem_lines(lines), k::err::unsupported);
  k::line_publisher again;  // and a new publisher takes it over
  ASSERT_EQ(k::line_publisher::open(q.slave, again), k::err::ok);
  ASSERT_EQ(again.set(k::line_cts), k::err::ok);
  ASSERT_EQ(qport.modem_lines(lines), k::err::ok);
  EXPECT_EQ(lines, k::line_cts);
  k::line_publisher none;
  EXPECT_EQ(none.set(0), k::err::closed);
  EXPECT_EQ(k::line_publisher::open("", none), k::err::invalid);
}

TEST(KnSerial, PendingCountsWhatHasArrived) {
  kn_pty p;
  k::serial_port port;
  ASSERT_EQ(k::serial_port::open(p.slave, port), k::err::ok);
  std::size_t n = 99;
  ASSERT_EQ(port.pending(n), k::err::ok);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(write(p.master.get(), "\x1br@", 3), 3);
  for (int i = 0; i < 1000 && n < 3; ++i) {
    ASSERT_EQ(port.pending(n), k::err::ok);
    if (n < 3) usleep(1000);
  }
  EXPECT_EQ(n, 3u);
  char b[8];
  std::size_t got = 0;
  ASSERT_EQ(port.read(b, sizeof b, got, std::chrono::seconds(5)), k::err::ok);
  ASSERT_EQ(port.pending(n), k::err::ok);
  EXPECT_EQ(n, 0u);
}

// A pty forces 8 data bits without parity and refuses a setting whose
// only changes are those: the port still sets the speed and stop bits, on
// a fresh pty and on one opened again.
TEST(KnSerial, SevenBitsAndParityOnAPtyKeepSpeedAndStopBits) {
  kn_pty p;
  const k::serial_config asked[] = {{9600, 8, k::parity::odd, 1}, {4800, 7, k::parity::even, 2},
                                    {4800, 7, k::parity::even, 2}, {9600, 8, k::parity::odd, 1},
                                    {2400, 7, k::parity::none, 1}};
  for (const k::serial_config &c : asked) {
    k::serial_port port;
    ASSERT_EQ(k::serial_port::open(p.slave, port), k::err::ok);
    ASSERT_EQ(port.configure(c), k::err::ok) << c.baud << " " << int(c.data_bits);
    k::serial_config back;
    ASSERT_EQ(port.config(back), k::err::ok);
    EXPECT_EQ(back.baud, c.baud);
    EXPECT_EQ(back.stop_bits, c.stop_bits);
    EXPECT_EQ(back.data_bits, 8);
  }
}

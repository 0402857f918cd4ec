// The serial-port library against a pty standing in for the device: the
// line an open asks for, exclusive use, the codes of bad input, sends that
// the line takes only in part, and receives in pieces of at most 255 bytes
// that time out after whole seconds of an injectable clock.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sp_int.h"
#include "../../../platform/kernel/tests/kn_pty.h"
#include "veq/serport.h"

namespace k = veq::kernel;
using namespace std::chrono_literals;

namespace sp_port_test {

constexpr auto patience = 20s;

// A pty whose slave is the device of port `n` ("COM<n>" through VEQ_COM<n>).
// `peek` is a descriptor of the slave of the test's own, opened before the
// port, to see how much the line holds.
struct device : kn_pty {
  k::unique_fd peek;
  device() { peek.reset(::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)); }
  termios line() const {
    termios t{};  // a pty master answers with its slave's settings
    EXPECT_EQ(tcgetattr(master.get(), &t), 0);
    return t;
  }
  // Waits until the line holds n bytes not yet read.
  bool holds(int n) const {
    auto end = std::chrono::steady_clock::now() + patience;
    int have = 0;
    while (ioctl(peek.get(), FIONREAD, &have) == 0 && have < n && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
    return have == n;
  }
  std::string read_master(std::size_t n) const {
    std::string out;
    char b[512];
    auto end = std::chrono::steady_clock::now() + patience;
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
      ssize_t r = ::read(master.get(), b, std::min(sizeof b, n - out.size()));
      if (r > 0) out.append(b, static_cast<std::size_t>(r));
      else std::this_thread::yield();
    }
    return out;
  }
};

class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 9; ++n) unsetenv(("VEQ_COM" + std::to_string(n)).c_str());
    dev.name_port(1);
    fcntl(dev.master.get(), F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (int16_t n = 0; n <= 9; ++n) SerialClose(n);
    serport::sp_use_clock(nullptr);
    for (int n = 1; n <= 9; ++n) unsetenv(("VEQ_COM" + std::to_string(n)).c_str());
  }
  device dev;
};

TEST_F(SerialPort, AnOpenAsksForARawLineWithoutFlowControlAndRaisesDtrAndRts) {
  // What reaches a real device, through the port layer's line fields: the
  // data bits come from the low byte, parity only from upper-case letters,
  // two stop bits only from 2.
  struct {
    uint16_t baud;
    char parity;
    int16_t data, stop;
    speed_t speed;
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS
  } cases[] = {
      {9600, 'E', 7, 1, B9600, CS7 | PARENB},
      {9600, 'e', 7, 1, B9600, CS7},
      {4800, 'O', 8, 2, B4800, CS8 | PARENB | PARODD},
      {4800, 'o', 8, 2, B4800, CS8},
      {19200, 'N', 0x0108, 3, B19200, CS8},
      {2400, 'M', 8, 0, B2400, CS8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(1, c.parity) + std::to_string(c.baud));
    const serport::sp_request rq = serport::sp_line_request(c.baud, c.parity, c.data, c.stop);
    EXPECT_EQ(rq.lines_on, k::line_dtr | k::line_rts);
    termios t{};
    cfmakeraw(&t);
    t.c_cflag |= CRTSCTS | CSTOPB;
    t.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(k::serial_line_fields(rq.cfg, t), k::err::ok);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS),
              c.cflag | (c.stop == 2 ? CSTOPB : 0));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  }

  // What the pty keeps of it: speed, stop bits, raw mode, no flow control.
  ASSERT_EQ(SerialOpen(1, 4800, 'O', 8, 2), 0);
  termios t = dev.line();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(SerialPort, OpenTwiceLeavesThePortAsItWas) {
  ASSERT_EQ(SerialOpen(1, 9600, 'N', 8, 1), 0);
  EXPECT_EQ(SerialOpen(1, 19200, 'N', 8, 2), -1);
  termios t = dev.line();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  ASSERT_EQ(SerialSend(1, "\x02O\x03", 3, 1), 0);
  EXPECT_EQ(dev.read_master(3), "\x02O\x03");
}

TEST_F(SerialPort, BadPortsDevicesAndLineValuesGiveTheirCodes) {
  device other;
  setenv("VEQ_COM4", "/nonexistent/tty", 1);
  setenv("VEQ_COM5", "/dev/null", 1);
  struct {
    const char *what;
    int16_t port;
    uint16_t baud;
    int16_t data;
    int16_t code;
  } cases[] = {
      {"port 10", 10, 9600, 8, EINVAL},
      {"port -1", -1, 9600, 8, EINVAL},
      {"COM0 names no device", 0, 9600, 8, ENOENT},
      {"no such device", 4, 9600, 8, ENOENT},
      {"not a terminal", 5, 9600, 8, ENOTTY},
      {"no such speed", 1, 12345, 8, EINVAL},
      {"nine data bits", 1, 9600, 9, EINVAL},
      {"four data bits", 1, 9600, 0x0204, EINVAL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SerialOpen(c.port, c.baud, 'N', c.data, 1), c.code);
    EXPECT_EQ(SerialClose(c.port), c.port >= 0 && c.port <= 9 ? 1 : EINVAL);
  }
  // A refused open holds nothing: the port opens afterwards.
  EXPECT_EQ(SerialOpen(1, 9600, 'N', 8, 1), 0);

  // Closing: never opened 1, open 0, then 1 again.
  EXPECT_EQ(SerialClose(2), 1);
  EXPECT_EQ(SerialClose(1), 0);
  EXPECT_EQ(SerialClose(1), 1);

  // Sends and receives on a port that is not open, or without a buffer.
  char b[SERIAL_RECEIVE_MAX];
  uint16_t got = 7;
  EXPECT_EQ(SerialSend(1, "x", 1, 1), EBADF);
  EXPECT_EQ(SerialReceive(1, b, &got, 1), EBADF);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(SerialSend(12, "x", 1, 1), EINVAL);
  EXPECT_EQ(SerialReceive(12, b, &got, 1), EINVAL);
  ASSERT_EQ(SerialOpen(1, 9600, 'N', 8, 1), 0);
  EXPECT_EQ(SerialSend(1, nullptr, 1, 1), EINVAL);
  EXPECT_EQ(SerialSend(1, nullptr, 0, 1), 0);
  EXPECT_EQ(SerialReceive(1, b, nullptr, 1), EINVAL);
  EXPECT_EQ(SerialNameFile(1, "CX80CONF.INI"), 0);
  EXPECT_EQ(SerialNameFile(99, nullptr), 0);
}

TEST_F(SerialPort, APortIsExclusiveToItsOpenerInThisAndOtherProcessesAndNotInherited) {
  dev.name_port(2);
  ASSERT_EQ(SerialOpen(1, 9600, 'N', 8, 1), 0);
  EXPECT_EQ(SerialOpen(2, 19200, 'N', 8, 2), EBUSY);
  termios t = dev.line();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));  // the second opener touched nothing

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(SerialOpen(2, 9600, 'N', 8, 1));
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), EBUSY);

  // A program started by this process does not inherit the port.
  pid_t prog = fork();
  ASSERT_GE(prog, 0);
  if (prog == 0) {
    const std::string check = "ls -l /proc/$$/fd | grep -q '" + dev.slave + "$' && exit 3; exit 0";
    execl("/bin/sh", "sh", "-c", check.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  ASSERT_EQ(waitpid(prog, &st, 0), prog);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);

  ASSERT_EQ(SerialClose(1), 0);
  EXPECT_EQ(SerialOpen(2, 9600, 'N', 8, 1), 0);
}

TEST_F(SerialPort, SendsGoOutWholeOrGiveMinusOne) {
  ASSERT_EQ(SerialOpen(1, 9600, 'N', 8, 1), 0);
  const std::string frame("\x02\x31O,1,L,907518\x03\x42\x00\xff", 17);
  ASSERT_EQ(SerialSend(1, frame.data(), static_cast<uint16_t>(frame.size()), 5), 0);
  EXPECT_EQ(dev.read_master(frame.size()), frame);

  // Nobody reads the device: the line fills and a send goes out in part.
  k::manual_clock fast;
  serport::sp_use_clock(&fast);
  std::vector<char> block(4096, 'x');
  int32_t rc = 0;
  for (int i = 0; i < 1000 && rc == 0; ++i) rc = SerialSend(1, block.data(), 4096, 2);
  EXPECT_EQ(rc, -1);

  // The device is gone: the write's own error.
  dev.master.reset();
  EXPECT_EQ(SerialSend(1, "x", 1, 0), EIO);
}

TEST_F(SerialPort, ReceivesComeInPiecesOfAtMost255Bytes) {
  ASSERT_EQ(SerialOpen(1, 9600, 'N', 8, 1), 0);
  std::string sent(300, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  ASSERT_EQ(::write(dev.master.get(), sent.data(), sent.size()), 300);
  ASSERT_TRUE(dev.holds(300));
  char b[SERIAL_RECEIVE_MAX + 64];
  uint16_t got = 0;
  ASSERT_EQ(SerialReceive(1, b, &got, 1), 0);
  ASSERT_EQ(got, 255);
  EXPECT_EQ(std::string(b, got), sent.substr(0, 255));
  ASSERT_EQ(SerialReceive(1, b, &got, 1), 0);
  ASSERT_EQ(got, 45);
  EXPECT_EQ(std::string(b, got), sent.substr(255));

  // Bytes that come while a receive waits end the wait.
  int16_t rc = -5;
  std::thread reader([&] { rc = SerialReceive(1, b, &got, 20); });
  ASSERT_EQ(::write(dev.master.get(), "\x06", 1), 1);
  reader.join();
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(got, 1);
  EXPECT_EQ(b[0], '\x06');
}

TEST_F(SerialPort, AnEmptyReceiveEndsOnceMoreWholeSecondsThanItsTimeOutHavePassed) {
  ASSERT_EQ(SerialOpen(1, 9600, 'N', 8, 1), 0);
  char b[SERIAL_RECEIVE_MAX];
  uint16_t got = 9;
  for (uint32_t timeout : {0u, 1u, 5u, 60u}) {
    SCOPED_TRACE(timeout);
    k::manual_clock fast;
    serport::sp_use_clock(&fast);
    got = 9;
    EXPECT_EQ(SerialReceive(1, b, &got, timeout), 1);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(fast.now(), std::chrono::seconds(timeout + 1));
  }

  // A device that hung up is waited out the same way, not spun on.
  k::manual_clock after;
  serport::sp_use_clock(&after);
  dev.master.reset();
  EXPECT_EQ(SerialReceive(1, b, &got, 2), 1);
  EXPECT_EQ(after.now(), 3s);
}

}  // namespace sp_port_test

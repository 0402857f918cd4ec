// Serial ports over termios: raw mode, line settings, modem lines, error
// counts, reads and writes with poll time-outs.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kn_internal.h"
#include "veq/kernel/serial.h"

namespace veq::kernel {

namespace {

struct rate {
  uint32_t baud;
  speed_t code;
};
constexpr rate rates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speed_of(uint32_t baud, speed_t &code) {
  for (const auto &r : rates)
    if (r.baud == baud) {
      code = r.code;
      return true;
    }
  return false;
}

// Published input lines of a device without modem lines: a shm_open object
// "<prefix>lines.<hash of the device path>" of six 32-bit words in host
// order, each read and written atomically: 0 the mark "VQLN", 1 the lines
// (line_...), 2 to 5 the change counts of CTS, DSR, DCD and RI, 6 the
// publisher's process id. An object whose publisher has ended (killed
// before it could remove it) counts as not published.
constexpr uint32_t lines_mark = 0x4E4C5156;  // "VQLN"
constexpr std::size_t lines_words = 7;
constexpr std::size_t lines_size = lines_words * sizeof(uint32_t);

err lines_name(std::string_view device, std::string &out) {
  std::string prefix;
  if (err e = detail::shm_prefix(prefix); e != err::ok) return e;
  char h[24];
  std::snprintf(h, sizeof h, "lines.%016llx", static_cast<unsigned long long>(detail::fnv1a64(device)));
  out = prefix + h;
  return err::ok;
}

uint32_t word(const void *map, std::size_t i) {
  return __atomic_load_n(static_cast<const uint32_t *>(map) + i, __ATOMIC_ACQUIRE);
}

// The published words for `device`; unsupported when nothing is published.
err read_published(const std::string &device, uint32_t (&w)[lines_words]) {
  std::string name;
  if (lines_name(device, name) != err::ok) return detail::fail(err::unsupported, ENOTTY);
  unique_fd fd(shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!fd) return detail::fail(err::unsupported, ENOTTY);
  struct stat st{};
  if (fstat(fd.get(), &st) != 0 || static_cast<std::size_t>(st.st_size) < lines_size)
    return detail::fail(err::unsupported, ENOTTY);
  void *m = mmap(nullptr, lines_size, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (m == MAP_FAILED) return detail::from_errno(errno);
  for (std::size_t i = 0; i < lines_words; ++i) w[i] = word(m, i);
  munmap(m, lines_size);
  if (w[0] != lines_mark) return detail::fail(err::unsupported, ENOTTY);
  const pid_t owner = static_cast<pid_t>(w[6]);
  if (owner <= 0 || (kill(owner, 0) != 0 && errno == ESRCH)) return detail::fail(err::unsupported, ENOTTY);
  return err::ok;
}

bool no_modem_lines(int e) { return e == ENOTTY || e == EINVAL || e == ENOSYS; }

uint32_t baud_of(speed_t code) {
  for (const auto &r : rates)
    if (r.code == code) return r.baud;
  return 0;
}

}  // namespace

err serial_device(std::string_view name, std::string &device) {
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return detail::fail(err::invalid);
  if (name.front() == '/') {
    device.assign(name);
    return err::ok;
  }
  if (!detail::starts_with_nocase(name, "com") || name.size() < 4 || name.size() > 6)
    return detail::fail(err::invalid);
  unsigned n = 0;
  for (char ch : name.substr(3)) {
    if (ch < '0' || ch > '9') return detail::fail(err::invalid);
    n = n * 10 + static_cast<unsigned>(ch - '0');
  }
  if (n == 0) return detail::fail(err::invalid);
  std::string setting = "VEQ_COM" + std::to_string(n);
  if (const char *d = std::getenv(setting.c_str()); d && *d) {
    device = d;
  } else {
    device = "/dev/ttyS" + std::to_string(n - 1);
  }
  return err::ok;
}

serial_port::~serial_port() = default;
serial_port::serial_port(serial_port &&) noexcept = default;
serial_port &serial_port::operator=(serial_port &&) noexcept = default;

err serial_port::open(std::string_view name, serial_port &out) {
  std::string dev;
  if (err e = serial_device(name, dev); e != err::ok) return e;
  unique_fd fd(::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return detail::from_errno(errno);
  if (!isatty(fd.get())) return detail::fail(err::unsupported, ENOTTY);
  termios t{};
  if (tcgetattr(fd.get(), &t) != 0) return detail::from_errno(errno);
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd.get(), TCSANOW, &t) != 0) return detail::from_errno(errno);
  serial_port p;
  p.fd_ = std::move(fd);
  p.device_ = std::move(dev);
  out = std::move(p);
  return err::ok;
}

err serial_line_fields(const serial_config &cfg, termios &out) {
  speed_t sp;
  if (!speed_of(cfg.baud, sp) || cfg.data_bits < 5 || cfg.data_bits > 8 ||
      (cfg.stop_bits != 1 && cfg.stop_bits != 2) || cfg.par > parity::space ||
      cfg.fl > flow::xon_xoff)
    return detail::fail(err::invalid);
  termios t = out;
  cfsetispeed(&t, sp);
  cfsetospeed(&t, sp);
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[cfg.data_bits - 5];
  t.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  switch (cfg.par) {
    case parity::none: break;
    case parity::odd: t.c_cflag |= PARENB | PARODD; break;
    case parity::even: t.c_cflag |= PARENB; break;
    case parity::mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case parity::space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (cfg.par != parity::none) t.c_iflag |= INPCK;
  if (cfg.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (cfg.fl == flow::rts_cts) t.c_cflag |= CRTSCTS;
  if (cfg.fl == flow::xon_xoff) t.c_iflag |= IXON | IXOFF;
  out = t;
  return err::ok;
}

err serial_port::configure(const serial_config &cfg) {
  if (!fd_) return detail::fail(err::closed);
  termios t{};
  if (tcgetattr(fd_.get(), &t) != 0) return detail::from_errno(errno);
  if (err e = serial_line_fields(cfg, t); e != err::ok) return e;
  if (tcsetattr(fd_.get(), TCSANOW, &t) == 0) return err::ok;
  // A pty forces 8 data bits without parity and refuses (EINVAL) a setting
  // whose only changes are those: it gets the rest of the setting (speed,
  // stop bits, flow control) with 8N. Other devices report the failure.
  const int e = errno;
  int m = 0;
  if (e != EINVAL || ioctl(fd_.get(), TIOCMGET, &m) == 0 || !no_modem_lines(errno)) return detail::from_errno(e);
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR)) | CS8;
  t.c_iflag &= ~INPCK;
  if (tcsetattr(fd_.get(), TCSANOW, &t) != 0) return detail::from_errno(errno);
  return err::ok;
}

err serial_port::config(serial_config &cfg) const {
  if (!fd_) return detail::fail(err::closed);
  termios t{};
  if (tcgetattr(fd_.get(), &t) != 0) return detail::from_errno(errno);
  serial_config c;
  c.baud = baud_of(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: c.data_bits = 5; break;
    case CS6: c.data_bits = 6; break;
    case CS7: c.data_bits = 7; break;
    default: c.data_bits = 8; break;
  }
  if (!(t.c_cflag & PARENB)) c.par = parity::none;
  else if (t.c_cflag & CMSPAR) c.par = (t.c_cflag & PARODD) ? parity::mark : parity::space;
  else c.par = (t.c_cflag & PARODD) ? parity::odd : parity::even;
  c.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
  c.fl = (t.c_cflag & CRTSCTS) ? flow::rts_cts
                                : (t.c_iflag & IXON) ? flow::xon_xoff : flow::none;
  cfg = c;
  return err::ok;
}

err serial_port::read(void *buf, std::size_t n, std::size_t &got, nanos timeout, clock &c) {
  got = 0;
  if (!fd_) return detail::fail(err::closed);
  if (n == 0) return err::ok;
  deadline dl(timeout, c);
  for (;;) {
    ssize_t r = ::read(fd_.get(), buf, n);
    if (r > 0) {
      got = static_cast<std::size_t>(r);
      return err::ok;
    }
    if (r < 0 && errno != EAGAIN && errno != EINTR) return detail::from_errno(errno);
    if (dl.passed()) return detail::fail(err::timeout);
    pollfd p{fd_.get(), POLLIN, 0};
    poll(&p, 1, dl.next_poll_ms());
    if (p.revents & (POLLHUP | POLLERR) && !(p.revents & POLLIN)) {
      // The other side is gone (a pty whose master closed): nothing will come.
      if (dl.passed()) return detail::fail(err::timeout);
      return detail::fail(err::closed, EIO);
    }
  }
}

err serial_port::write(const void *buf, std::size_t n, std::size_t &put, nanos timeout,
                       clock &c) {
  put = 0;
  if (!fd_) return detail::fail(err::closed);
  deadline dl(timeout, c);
  const auto *p = static_cast<const uint8_t *>(buf);
  while (put < n) {
    ssize_t r = ::write(fd_.get(), p + put, n - put);
    if (r > 0) {
      put += static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno != EAGAIN && errno != EINTR) return detail::from_errno(errno);
    if (dl.passed()) return detail::fail(err::timeout);
    pollfd q{fd_.get(), POLLOUT, 0};
    poll(&q, 1, dl.next_poll_ms());
  }
  return err::ok;
}

err serial_port::drain() {
  if (!fd_) return detail::fail(err::closed);
  return tcdrain(fd_.get()) == 0 ? err::ok : detail::from_errno(errno);
}

err serial_port::flush() {
  if (!fd_) return detail::fail(err::closed);
  return tcflush(fd_.get(), TCIOFLUSH) == 0 ? err::ok : detail::from_errno(errno);
}

err serial_port::discard_input() {
  if (!fd_) return detail::fail(err::closed);
  return tcflush(fd_.get(), TCIFLUSH) == 0 ? err::ok : detail::from_errno(errno);
}

err serial_port::send_break() {
  if (!fd_) return detail::fail(err::closed);
  return tcsendbreak(fd_.get(), 0) == 0 ? err::ok : detail::from_errno(errno);
}

err serial_port::modem_lines(uint32_t &lines) const {
  if (!fd_) return detail::fail(err::closed);
  int m = 0;
  if (ioctl(fd_.get(), TIOCMGET, &m) != 0) {
    const int e = errno;
    if (!no_modem_lines(e)) return detail::from_errno(e);
    uint32_t w[lines_words];
    if (err r = read_published(device_, w); r != err::ok) return r;
    lines = w[1] & (line_cts | line_dsr | line_dcd | line_ri);
    return err::ok;
  }
  lines = 0;
  if (m & TIOCM_DTR) lines |= line_dtr;
  if (m & TIOCM_RTS) lines |= line_rts;
  if (m & TIOCM_CTS) lines |= line_cts;
  if (m & TIOCM_DSR) lines |= line_dsr;
  if (m & TIOCM_CAR) lines |= line_dcd;
  if (m & TIOCM_RNG) lines |= line_ri;
  return err::ok;
}

err serial_port::line_changes(line_counts &counts) const {
  if (!fd_) return detail::fail(err::closed);
  serial_icounter_struct ic{};
  if (ioctl(fd_.get(), TIOCGICOUNT, &ic) == 0) {
    counts.cts = static_cast<uint32_t>(ic.cts);
    counts.dsr = static_cast<uint32_t>(ic.dsr);
    counts.dcd = static_cast<uint32_t>(ic.dcd);
    counts.ri = static_cast<uint32_t>(ic.rng);
    return err::ok;
  }
  const int e = errno;
  if (!no_modem_lines(e)) return detail::from_errno(e);
  uint32_t w[lines_words];
  if (err r = read_published(device_, w); r != err::ok) return r;
  counts.cts = w[2];
  counts.dsr = w[3];
  counts.dcd = w[4];
  counts.ri = w[5];
  return err::ok;
}

err serial_port::pending(std::size_t &n) const {
  n = 0;
  if (!fd_) return detail::fail(err::closed);
  int q = 0;
  if (ioctl(fd_.get(), FIONREAD, &q) != 0) return detail::from_errno(errno);
  n = q > 0 ? static_cast<std::size_t>(q) : 0;
  return err::ok;
}

err serial_port::set_lines(uint32_t on, uint32_t off) {
  if (!fd_) return detail::fail(err::closed);
  if ((on | off) & ~(line_dtr | line_rts)) return detail::fail(err::invalid);
  auto bits = [](uint32_t l) {
    int m = 0;
    if (l & line_dtr) m |= TIOCM_DTR;
    if (l & line_rts) m |= TIOCM_RTS;
    return m;
  };
  int b = bits(on), c = bits(off);
  if (b && ioctl(fd_.get(), TIOCMBIS, &b) != 0) return detail::from_errno(errno);
  if (c && ioctl(fd_.get(), TIOCMBIC, &c) != 0) return detail::from_errno(errno);
  return err::ok;
}

err serial_port::error_counts(serial_counts &delta) {
  if (!fd_) return detail::fail(err::closed);
  serial_icounter_struct ic{};
  if (ioctl(fd_.get(), TIOCGICOUNT, &ic) != 0) return detail::from_errno(errno);
  serial_counts now;
  now.frame = static_cast<uint32_t>(ic.frame);
  now.overrun = static_cast<uint32_t>(ic.overrun);
  now.parity = static_cast<uint32_t>(ic.parity);
  now.brk = static_cast<uint32_t>(ic.brk);
  now.buf_overrun = static_cast<uint32_t>(ic.buf_overrun);
  serial_counts base = have_last_ ? last_ : serial_counts{};
  delta.frame = now.frame - base.frame;
  delta.overrun = now.overrun - base.overrun;
  delta.parity = now.parity - base.parity;
  delta.brk = now.brk - base.brk;
  delta.buf_overrun = now.buf_overrun - base.buf_overrun;
  last_ = now;
  have_last_ = true;
  return err::ok;
}

line_publisher::~line_publisher() { close(); }
line_publisher::line_publisher(line_publisher &&o) noexcept
    : map_(std::exchange(o.map_, nullptr)), name_(std::move(o.name_)) {}
line_publisher &line_publisher::operator=(line_publisher &&o) noexcept {
  if (this != &o) {
    close();
    map_ = std::exchange(o.map_, nullptr);
    name_ = std::move(o.name_);
  }
  return *this;
}

void line_publisher::close() {
  if (!map_) return;
  munmap(map_, lines_size);
  shm_unlink(name_.c_str());
  map_ = nullptr;
}

err line_publisher::open(std::string_view device, line_publisher &out) {
  if (device.empty() || device.find('\0') != std::string_view::npos) return detail::fail(err::invalid);
  std::string name;
  if (err e = lines_name(device, name); e != err::ok) return e;
  unique_fd fd(shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return detail::from_errno(errno);
  if (ftruncate(fd.get(), lines_size) != 0) return detail::from_errno(errno);
  void *m = mmap(nullptr, lines_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (m == MAP_FAILED) return detail::from_errno(errno);
  auto *w = static_cast<uint32_t *>(m);
  for (std::size_t i = 1; i < lines_words; ++i) __atomic_store_n(w + i, 0u, __ATOMIC_RELEASE);
  __atomic_store_n(w + 6, static_cast<uint32_t>(getpid()), __ATOMIC_RELEASE);
  __atomic_store_n(w, lines_mark, __ATOMIC_RELEASE);
  line_publisher p;
  p.map_ = m;
  p.name_ = std::move(name);
  out = std::move(p);
  return err::ok;
}

err line_publisher::set(uint32_t lines) {
  if (!map_) return detail::fail(err::closed);
  auto *w = static_cast<uint32_t *>(map_);
  const uint32_t old = word(map_, 1);
  static constexpr uint32_t bits[] = {line_cts, line_dsr, line_dcd, line_ri};
  // Counts first, then the lines: a reader that sees the new lines also
  // sees their changes counted.
  for (std::size_t i = 0; i < 4; ++i)
    if ((old ^ lines) & bits[i]) __atomic_fetch_add(w + 2 + i, 1u, __ATOMIC_ACQ_REL);
  __atomic_store_n(w + 1, lines & (line_cts | line_dsr | line_dcd | line_ri), __ATOMIC_RELEASE);
  return err::ok;
}

uint32_t line_publisher::lines() const { return map_ ? word(map_, 1) : 0; }

}  // namespace veq::kernel

// The nine operations of the reader: open (port, settings, reset), reads
// of code lines and stripes, endorsing, pockets, back out, status, reset,
// close, and the text of the last code. The port belongs to one process of
// the workstation, named in the library's shared segment.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "dr_int.h"
#include "veq/kernel/shm.h"
#include "veq/osd.h"

namespace docread {

namespace k = veq::kernel;

namespace {

// The serial port as the reader's line.
class serial_line final : public dr_line {
 public:
  int open(const std::string &port) override {
    return k::serial_port::open(port, port_) == k::err::ok ? 0 : 712;
  }
  int configure(const dr_settings &s) override {
    k::serial_config probe = s.cfg;
    probe.baud = 9600;
    if (port_.configure(probe) != k::err::ok) return 743;
    if (port_.configure(s.cfg) != k::err::ok) return 742;
    // DTR on (a device without modem lines, such as a pty, has none to set).
    const k::err e = port_.set_lines(k::line_dtr | k::line_rts, 0);
    if (e != k::err::ok && e != k::err::unsupported) return 741;
    return 0;
  }
  void close() override { port_ = k::serial_port(); }
  bool discard_input() override { return port_.discard_input() == k::err::ok; }
  bool write(const uint8_t *p, std::size_t n) override {
    std::size_t put = 0;
    return port_.write(p, n, put, std::chrono::seconds(1), dr_clock()) == k::err::ok && put == n;
  }
  int read1(uint8_t &b, k::nanos timeout) override {
    std::size_t got = 0;
    const k::err e = port_.read(&b, 1, got, timeout, dr_clock());
    if (e == k::err::ok && got == 1) return 1;
    return e == k::err::timeout || e == k::err::ok ? 0 : -1;
  }
  bool errors(k::serial_counts &c) override {
    c = {};
    const k::err e = port_.error_counts(c);
    return e == k::err::ok || e == k::err::unsupported;
  }
  bool lines(uint32_t &l) override {
    const k::err e = port_.modem_lines(l);
    if (e == k::err::unsupported) {
      l = k::line_dsr;  // nothing to tell: counted as present
      return true;
    }
    return e == k::err::ok;
  }

 private:
  k::serial_port port_;
};

dr_line_maker g_maker = nullptr;
k::clock *g_clock = nullptr;

// The shared segment: the process that owns the port.
struct owner_seg {
  k::shared_segment seg;
  bool ok = false;
  owner_seg() { ok = k::shared_segment::open("docread", 16, seg) == k::err::ok; }
  int32_t *pid() { return static_cast<int32_t *>(seg.data()); }
};

struct state {
  std::recursive_mutex mu;
  std::unique_ptr<dr_line> line;
  const uint8_t *cfg = nullptr;  // the caller's record, in this process only
  uint16_t timeout = 0;
  int last = 0;
  ~state();  // the process's end, or the library's: the port is freed
};

owner_seg &owner() {
  static owner_seg o;
  return o;
}

state &st() {
  owner();  // made first, so it outlives the state at the end
  static state s;
  return s;
}

// Frees the port in the shared segment when this process owns it.
void release_owner() {
  owner_seg &o = owner();
  if (!o.ok) return;
  o.seg.lock();
  if (*o.pid() == static_cast<int32_t>(getpid())) *o.pid() = 0;
  o.seg.unlock();
}

state::~state() {
  if (line) {
    line->close();
    release_owner();
  }
}

uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
std::string field(const uint8_t *p, std::size_t n) {
  std::size_t l = 0;
  while (l < n && p[l]) ++l;
  return std::string(reinterpret_cast<const char *>(p), l);
}

k::nanos read_timeout(const state &s) { return std::chrono::milliseconds(10 * static_cast<int64_t>(s.timeout)); }

uint16_t done(state &s, int code) {
  s.last = code;
  return dr_public(code);
}

int send(state &s, const std::string &data) {
  if (!s.line->discard_input()) return 746;
  const std::vector<uint8_t> p = dr_packet(data);
  if (!s.line->write(p.data(), p.size())) return 713;
  return dr_line_check(*s.line);
}

// Reads packets until a status packet: its result; 723 when none comes.
int until_status(state &s) {
  std::vector<uint8_t> buf;
  for (int n = 0; n < 64; ++n) {
    if (dr_read_packet(*s.line, read_timeout(s), buf) != 0) return 723;
    if (buf.size() >= 4 && (buf[1] == 'S' || buf[1] == 'T')) return dr_status(buf[1], buf[2]);
  }
  return 723;
}

int command(state &s, const std::string &data) {
  if (const int e = send(s, data)) return e;
  return until_status(s);
}

bool pocket_ok(const state &s, char p) {
  if (p == 'N') return true;
  switch (u16(s.cfg + DR_CFG_CAJETIN)) {
    case 0: return p == '0';
    case 6: return p >= '0' && p <= '5';
    case 12: return (p >= '0' && p <= '5') || (p >= '8' && p <= '=');
    default: return false;
  }
}

void close_port(state &s) {
  if (s.line) s.line->close();
  s.line.reset();
  s.cfg = nullptr;
  release_owner();
}

int do_back(state &s) { return command(s, "R"); }
int do_reject(state &s, char pocket) {
  if (!pocket_ok(s, pocket)) return 708;
  return command(s, std::string("IR") + pocket);
}

}  // namespace

std::unique_ptr<dr_line> dr_serial_line() { return std::make_unique<serial_line>(); }
void dr_use_line(dr_line_maker m) { g_maker = m; }
void dr_use_clock(k::clock *c) { g_clock = c; }
k::clock &dr_clock() { return g_clock ? *g_clock : k::system_clock(); }

void dr_reset() {
  state &s = st();
  std::lock_guard lk(s.mu);
  close_port(s);
  s.last = 0;
  s.timeout = 0;
}

}  // namespace docread

using namespace docread;

extern "C" {

VEQ_API uint16_t OCROPEN(uint16_t *handle, const void *config) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (s.line) return done(s, 711);
  if (!config) return done(s, 708);
  const uint8_t *cfg = static_cast<const uint8_t *>(config);
  owner_seg &o = owner();
  if (o.ok) {
    std::vector<pid_t> dead;
    o.seg.sweep(dead);
    o.seg.lock();
    const int32_t pid = *o.pid();
    // A dead owner frees the reader.
    if (pid != 0 && (kill(pid, 0) != 0 && errno == ESRCH)) *o.pid() = 0;
    const bool taken = *o.pid() != 0;
    if (!taken) *o.pid() = static_cast<int32_t>(getpid());
    o.seg.unlock();
    if (taken) return done(s, 711);
  }
  s.cfg = cfg;
  s.timeout = u16(cfg + DR_CFG_TIMEOUT);
  s.line = g_maker ? g_maker() : dr_serial_line();
  int rc = s.line->open(field(cfg + DR_CFG_PORT, 6));
  if (rc == 0) {
    dr_settings set;
    set.dtr = true;
    set.cfg.baud = u16(cfg + DR_CFG_BAUD);
    set.cfg.fl = k::flow::xon_xoff;
    const char par = static_cast<char>(cfg[DR_CFG_PARITY]);
    const uint8_t bits = cfg[DR_CFG_DATA], stop = cfg[DR_CFG_STOP];
    if ((par != 'N' && par != 'O' && par != 'E') || (bits != 7 && bits != 8) || (stop != 1 && stop != 2)) {
      rc = 743;
    } else {
      set.cfg.par = par == 'N' ? k::parity::none : par == 'O' ? k::parity::odd : k::parity::even;
      set.cfg.data_bits = bits;
      set.cfg.stop_bits = stop;
      rc = s.line->configure(set);
    }
  }
  if (rc == 0) rc = command(s, "Z");
  if (rc != 0) {
    close_port(s);
    return done(s, rc);
  }
  if (handle) *handle = 1;
  return done(s, 0);
}

VEQ_API uint16_t OCRREAD(uint16_t, char *data, uint16_t *length, uint16_t kind, char pocket) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!s.line) return done(s, 710);
  const uint8_t *cfg = s.cfg;
  const uint16_t banda = u16(cfg + DR_CFG_BANDA);
  if (kind == 2 && cfg[DR_CFG_OCR] == 'N') return done(s, 709);
  if (kind >= 3) {
    if (banda == 0) return done(s, 709);
    const bool fits = (kind == 3 && (banda == 2 || banda == 4)) || (kind == 4 && (banda == 3 || banda == 4)) ||
                      (kind == 5 && banda == 4);
    if (!fits || pocket != 'N') return done(s, 709);
  }
  if (!pocket_ok(s, pocket)) return done(s, 708);
  if (data) data[0] = 0;
  if (length) *length = 0;
  static const char kLetters[] = {'C', 'D', 'F', 'G', 'J'};
  if (kind < 1 || kind > 5) return done(s, 708);
  if (const int rc = command(s, std::string(1, kLetters[kind - 1]))) return done(s, rc);
  if (kind == 1 || kind == 2) {
    const std::string font = field(cfg + (kind == 1 ? DR_CFG_OCR : DR_CFG_MICR), 5);
    char letter = kind == 1 ? 'C' : 'D';
    if (kind == 1) letter = font == "OCRA" ? 'A' : font == "OCRB" ? 'B' : font == "E13B" ? 'U' : letter;
    else letter = font == "CMC7" ? 'A' : font == "E13B" ? 'E' : letter;
    std::string second(1, letter);
    if (pocket != 'N') second += std::string("\x17I") + pocket;
    if (const int rc = send(s, second)) return done(s, rc);
  }
  std::vector<uint8_t> buf;
  int rc = 719;
  for (int attempt = 0; attempt < 6 && rc == 719; ++attempt) {
    rc = dr_read_packet(*s.line, read_timeout(s), buf);
    if (rc == 719) {
      const int64_t pause = s.timeout <= 200 ? (200 - s.timeout) * 10 : 2000;
      k::sleep_for(std::chrono::milliseconds(pause), dr_clock());
    }
  }
  if (rc == 719) return done(s, 0);  // no document read: nothing to return
  if (rc != 0) return done(s, rc);
  if (buf[1] == 'S' || buf[1] == 'T') return done(s, dr_status(buf[1], buf.size() > 4 ? buf[2] : ETX));
  // STX, letter, data, ETX, LRC.
  std::size_t n = buf.size() >= 4 ? buf.size() - 4 : 0;
  if (pocket != 'N') n = n >= 3 ? n - 3 : 0;
  if (n > DR_DATA_MAX) n = DR_DATA_MAX;
  if (data) {
    std::memcpy(data, buf.data() + 2, n);
    if (n < DR_DATA_MAX) data[n] = 0;
  }
  if (length) *length = static_cast<uint16_t>(n);
  return done(s, 0);
}

VEQ_API uint16_t OCRENDOSA(uint16_t, uint16_t back_out, char pocket) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!s.line) return done(s, 710);
  if (s.cfg[DR_CFG_TIMBRE] == 'N') return done(s, 709);
  if (!pocket_ok(s, pocket)) return done(s, 708);
  if (back_out) {
    if (const int rc = do_back(s)) return done(s, rc);
  }
  int rc = command(s, "E");
  if (rc == 0 && pocket != 'N') rc = do_reject(s, pocket);
  return done(s, rc);
}

VEQ_API uint16_t OCREJECT(uint16_t, char pocket) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!s.line) return done(s, 710);
  return done(s, do_reject(s, pocket));
}

VEQ_API uint16_t OCRBACK(uint16_t) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!s.line) return done(s, 710);
  return done(s, do_back(s));
}

VEQ_API uint16_t OCRSTATUS(uint16_t) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!s.line) return done(s, 710);
  return done(s, command(s, "S"));
}

VEQ_API uint16_t OCRRESET(uint16_t) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!s.line) return done(s, 710);
  return done(s, command(s, "Z"));
}

VEQ_API uint16_t OCRCLOSE(uint16_t) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!s.line) return done(s, 710);
  close_port(s);
  return done(s, 0);
}

VEQ_API uint16_t OCRERROR(char *text, uint16_t size) {
  state &s = st();
  std::lock_guard lk(s.mu);
  if (!text || size == 0) return static_cast<uint16_t>(s.last);
  text[0] = 0;
  std::string t;
  if (OSD_RESFILE *res = osd_res_open(nullptr, "DOCREAD")) {
    uint32_t len = 0;
    if (const void *p = osd_res_data(res, 5, static_cast<uint16_t>(s.last), &len))
      t.assign(static_cast<const char *>(p), len);
    osd_res_close(res);
  }
  if (const auto nul = t.find('\0'); nul != std::string::npos) t.erase(nul);
  if (t.empty()) t = "Error no codificado";
  const std::size_t n = std::min<std::size_t>(t.size(), size - 1u);
  std::memcpy(text, t.data(), n);
  text[n] = 0;
  return static_cast<uint16_t>(s.last);
}

}  // extern "C"

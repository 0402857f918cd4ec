// The s3270 processes: started with their script interface on a socket
// pair (standard input and output), one command at a time, every reply read
// with a time limit and checked before it is believed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "hl_int.h"

namespace veq::hllapi {

namespace {

bool all_digits(std::string_view s) {
  if (s.empty() || s.size() > 4) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    const std::size_t b = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > b) w.push_back(s.substr(b, i - b));
  }
  return w;
}

bool parse_status(std::string_view line, hl_status &st) {
  const auto w = words(line);
  if (w.size() < 12) return false;
  if (w[0].size() != 1 || (w[0][0] != 'U' && w[0][0] != 'L' && w[0][0] != 'E')) return false;
  if (w[3] != "N" && !(w[3].size() > 3 && w[3].substr(0, 2) == "C(" && w[3].back() == ')')) return false;
  if (w[6] != "24" || w[7] != "80" || !all_digits(w[8]) || !all_digits(w[9])) return false;
  st.keyboard = w[0][0];
  st.connected = w[3] != "N";
  st.row = std::atoi(std::string(w[8]).c_str());
  st.col = std::atoi(std::string(w[9]).c_str());
  return st.row < 24 && st.col < 80;
}

}  // namespace

std::size_t hl_reply_end(std::string_view buf) {
  std::size_t start = 0;
  while (start < buf.size()) {
    const std::size_t nl = buf.find('\n', start);
    if (nl == std::string_view::npos) return 0;
    const std::string_view line = buf.substr(start, nl - start);
    if (line == "ok" || line == "error") return nl + 1;
    start = nl + 1;
  }
  return 0;
}

bool hl_parse_reply(std::string_view text, hl_reply &r) {
  r = hl_reply{};
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return false;  // cut in a line
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (lines.size() < 2) return false;
  const std::string_view last = lines.back();
  if (last != "ok" && last != "error") return false;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (l == "data:") {
      r.data.emplace_back();
      continue;
    }
    if (l.substr(0, 6) != "data: ") return false;
    r.data.emplace_back(l.substr(6));
  }
  if (!parse_status(lines[lines.size() - 2], r.status)) return false;
  r.ok = last == "ok";
  return true;
}

int hl_reply_limit() {
  const char *v = std::getenv("VEQ_HLLAPI_REPLY");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 && n < 3600 ? n : 10;
}

hl_emulator::~hl_emulator() { stop(); }

bool hl_emulator::start() {
  stop();
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  veq::kernel::spawn_options o;
  o.program = "s3270";
  o.argv = {"s3270", "-model", "3279-2", "-codepage", "cp037", "-utf8", "-set", "unlockDelay=false"};
  o.env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  o.stdin_fd = sv[1];
  o.stdout_fd = sv[1];
  o.stderr_fd = null;
  const bool ok = veq::kernel::spawn(o, proc_) == veq::kernel::err::ok;
  ::close(sv[1]);
  if (null >= 0) ::close(null);
  if (!ok) {
    ::close(sv[0]);
    return false;
  }
  fd_ = sv[0];
  dead_ = false;
  owed_ = false;
  buf_.clear();
  return true;
}

void hl_emulator::stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (proc_.pid() > 0) {
    proc_.kill(SIGKILL);
    veq::kernel::exit_status st;
    proc_.wait(st, std::chrono::seconds(5));
  }
  proc_ = veq::kernel::child{};
  dead_ = true;
  owed_ = false;
}

int hl_emulator::send_line(const std::string &command) {
  if (fd_ < 0 || dead_) return HLLAPI_SYSTEM;
  const std::string line = command + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      dead_ = true;
      return HLLAPI_SYSTEM;
    }
    sent += static_cast<std::size_t>(n);
  }
  return HLLAPI_OK;
}

int hl_emulator::receive(hl_reply &r, int limit_ms) {
  r = hl_reply{};
  if (fd_ < 0 || dead_) return HLLAPI_SYSTEM;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  std::size_t end = 0;
  while ((end = hl_reply_end(buf_)) == 0) {
    if (buf_.size() > 256 * 1024) {
      dead_ = true;
      return HLLAPI_SYSTEM;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    const int k = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return HLLAPI_BUSY;
    char b[4096];
    const ssize_t n = ::read(fd_, b, sizeof b);
    if (n <= 0) {
      dead_ = true;
      return HLLAPI_SYSTEM;
    }
    buf_.append(b, static_cast<std::size_t>(n));
  }
  const bool good = hl_parse_reply(std::string_view(buf_).substr(0, end), r);
  buf_.erase(0, end);
  if (!good) {
    dead_ = true;
    return HLLAPI_SYSTEM;
  }
  return HLLAPI_OK;
}

int hl_emulator::run(const std::string &command, hl_reply &r, int limit) {
  r = hl_reply{};
  if (owed_) {
    const int rc = collect(r, limit * 1000);
    if (rc != HLLAPI_OK) {
      if (rc == HLLAPI_BUSY) dead_ = true;
      return HLLAPI_SYSTEM;
    }
  }
  if (send_line(command) != HLLAPI_OK) return HLLAPI_SYSTEM;
  const int rc = receive(r, limit * 1000);
  if (rc == HLLAPI_BUSY) dead_ = true;  // no answer in time: it hangs
  return rc == HLLAPI_OK ? HLLAPI_OK : HLLAPI_SYSTEM;
}

int hl_emulator::post(const std::string &command) {
  if (owed_) return HLLAPI_BUSY;
  if (send_line(command) != HLLAPI_OK) return HLLAPI_SYSTEM;
  owed_ = true;
  return HLLAPI_OK;
}

int hl_emulator::collect(hl_reply &r, int limit_ms) {
  if (!owed_) return dead_ ? HLLAPI_SYSTEM : HLLAPI_OK;
  const int rc = receive(r, limit_ms);
  if (rc != HLLAPI_BUSY) owed_ = false;
  return rc;
}

}  // namespace veq::hllapi

// Pipes of other hosts: node-form names, the node table, the shared secret
// and both sides of the gateway handshake (bytes in pipenet.h).
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kn_internal.h"
#include "kn_pipe.h"
#include "veq/kernel/pipenet.h"

namespace veq::kernel {

namespace {

constexpr uint8_t magic[4] = {'V', 'E', 'Q', 'G'};
constexpr uint8_t version = 1;
constexpr std::size_t hello_size = 40;
constexpr std::size_t request_size = 76;
constexpr std::size_t answer_size = 36;
constexpr std::size_t max_node = 63;
constexpr std::size_t max_rest = 255;
constexpr std::size_t min_secret = 16;
// Real time allowed for the TCP connect and for each step of the handshake.
constexpr nanos handshake_limit = std::chrono::seconds(10);

bool is_sep(char ch) { return ch == '\\' || ch == '/'; }

bool node_char(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '.' || ch == '_' || ch == '-';
}

bool same_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && detail::starts_with_nocase(a, b);
}


err random_bytes(uint8_t *p, std::size_t n) {
  while (n > 0) {
    ssize_t r = getrandom(p, n, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return detail::from_errno(errno);
    }
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return err::ok;
}

// Equal without an early exit, so the time taken tells nothing.
bool same_proof(const uint8_t *a, const uint8_t *b) {
  uint8_t d = 0;
  for (int i = 0; i < 32; ++i) d |= static_cast<uint8_t>(a[i] ^ b[i]);
  return d == 0;
}

err send_all(int fd, const uint8_t *p, std::size_t n, const deadline &dl) {
  while (n > 0) {
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      p += r;
      n -= static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == EAGAIN) {
      pollfd q{fd, POLLOUT, 0};
      if (poll(&q, 1, dl.next_poll_ms()) == 0 && dl.passed())
        return detail::fail(err::timeout, ETIMEDOUT);
      continue;
    }
    return detail::fail(err::closed, errno);
  }
  return err::ok;
}

err recv_all(int fd, uint8_t *p, std::size_t n, const deadline &dl) {
  while (n > 0) {
    ssize_t r = recv(fd, p, n, MSG_DONTWAIT);
    if (r > 0) {
      p += r;
      n -= static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0) return detail::fail(err::closed, ECONNRESET);
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, dl.next_poll_ms()) == 0 && dl.passed())
        return detail::fail(err::timeout, ETIMEDOUT);
      continue;
    }
    return detail::fail(err::closed, errno);
  }
  return err::ok;
}

void client_proof(std::string_view secret, const uint8_t *ng, const uint8_t *nc, uint32_t wait,
                  std::string_view rest, uint8_t out[32]) {
  static constexpr char label[] = "VEQG client";  // with its NUL
  std::vector<uint8_t> m(label, label + sizeof label);
  m.insert(m.end(), ng, ng + 32);
  m.insert(m.end(), nc, nc + 32);
  uint8_t w[4];
  detail::put_be32(w, wait);
  m.insert(m.end(), w, w + 4);
  m.push_back(static_cast<uint8_t>(rest.size() >> 8));
  m.push_back(static_cast<uint8_t>(rest.size()));
  m.insert(m.end(), rest.begin(), rest.end());
  hmac_sha256(secret, m.data(), m.size(), out);
}

void gateway_proof(std::string_view secret, const uint8_t *ng, const uint8_t *nc,
                   uint8_t status, std::string_view rest, uint8_t out[32]) {
  static constexpr char label[] = "VEQG gateway";
  std::vector<uint8_t> m(label, label + sizeof label);
  m.insert(m.end(), ng, ng + 32);
  m.insert(m.end(), nc, nc + 32);
  m.push_back(status);
  m.insert(m.end(), rest.begin(), rest.end());
  hmac_sha256(secret, m.data(), m.size(), out);
}

uint8_t status_of(err e) {
  switch (e) {
    case err::ok: return 0;
    case err::not_found: return 1;
    case err::busy: case err::timeout: return 2;
    case err::denied: return 3;
    case err::invalid: return 4;
    default: return 5;
  }
}

err err_of(uint8_t status) {
  switch (status) {
    case 0: return err::ok;
    case 1: return detail::fail(err::not_found, ENOENT);
    case 2: return detail::fail(err::busy, EAGAIN);
    case 3: return detail::fail(err::denied, EACCES);
    case 4: return detail::fail(err::invalid, EINVAL);
    default: return detail::fail(err::io, EPROTO);
  }
}

// A TCP connection to host:port within the deadline; unreachable when no
// address answers.
err tcp_connect(const std::string &host, uint16_t port, const deadline &dl, unique_fd &out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo *res = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res)
    return detail::fail(err::unreachable, EHOSTUNREACH);
  int last = ECONNREFUSED;
  for (addrinfo *a = res; a; a = a->ai_next) {
    unique_fd s(socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s) {
      last = errno;
      continue;
    }
    if (connect(s.get(), a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        last = errno;
        continue;
      }
      pollfd q{s.get(), POLLOUT, 0};
      int n;
      do {
        n = poll(&q, 1, dl.next_poll_ms());
      } while ((n < 0 && errno == EINTR) || (n == 0 && !dl.passed()));
      int soerr = ETIMEDOUT;
      socklen_t len = sizeof soerr;
      if (n > 0) getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &soerr, &len);
      if (soerr != 0) {
        last = soerr;
        continue;
      }
    }
    int one = 1;
    setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(s.get(), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    freeaddrinfo(res);
    out = std::move(s);
    return err::ok;
  }
  freeaddrinfo(res);
  return detail::fail(err::unreachable, last);
}

}  // namespace

err pipe_node_split(std::string_view name, std::string &node, std::string &rest) {
  std::string_view after;
  bool unc = false;
  if (detail::starts_with_nocase(name, "\\node\\")) {
    after = name.substr(6);
  } else if (detail::starts_with_nocase(name, "\\\\")) {
    after = name.substr(2);
    unc = true;
  } else {
    return detail::fail(err::not_found);
  }
  std::size_t sep = 0;
  while (sep < after.size() && !is_sep(after[sep])) ++sep;
  if (sep == after.size()) return detail::fail(err::invalid);  // no '\' after the node
  std::string_view n = after.substr(0, sep);
  std::string_view r = after.substr(sep + 1);
  if (unc) {
    if (!detail::starts_with_nocase(r, "PIPE\\")) return detail::fail(err::invalid);
    r = r.substr(5);
  }
  if (n.empty() || n.size() > max_node || r.empty() || r.size() > max_rest)
    return detail::fail(err::invalid);
  if (!std::all_of(n.begin(), n.end(), node_char)) return detail::fail(err::invalid);
  for (char ch : r)
    if (ch == '\0') return detail::fail(err::invalid);
  node.assign(n);
  rest.assign(r);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return err::ok;
}

err pipe_node_address(std::string_view node, std::string &host, uint16_t &port) {
  const char *table = std::getenv("VEQ_PIPED_NODES");
  if (!table) return detail::fail(err::unreachable);
  std::string_view t(table);
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t j = i;
    while (j < t.size() && t[j] != ',' && t[j] != ';' && t[j] != ' ' && t[j] != '\t' &&
           t[j] != '\n')
      ++j;
    std::string_view entry = t.substr(i, j - i);
    i = j + 1;
    auto eq = entry.find('=');
    if (eq == std::string_view::npos || !same_nocase(entry.substr(0, eq), node)) continue;
    std::string_view addr = entry.substr(eq + 1);
    auto colon = addr.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return detail::fail(err::invalid);
    std::string_view h = addr.substr(0, colon), p = addr.substr(colon + 1);
    if (h.front() == '[') {
      if (h.size() < 3 || h.back() != ']') return detail::fail(err::invalid);
      h = h.substr(1, h.size() - 2);
    }
    if (p.empty() || p.size() > 5 || !std::all_of(p.begin(), p.end(), [](char c) {
          return c >= '0' && c <= '9';
        }))
      return detail::fail(err::invalid);
    unsigned long v = std::strtoul(std::string(p).c_str(), nullptr, 10);
    if (v == 0 || v > 65535) return detail::fail(err::invalid);
    host.assign(h);
    port = static_cast<uint16_t>(v);
    return err::ok;
  }
  return detail::fail(err::unreachable);
}

err pipe_gateway_secret(std::string &secret) {
  std::string s;
  if (const char *file = std::getenv("VEQ_PIPED_SECRET_FILE"); file && *file) {
    unique_fd f(open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK));  // a FIFO must not block
    if (!f) return detail::from_errno(errno);
    struct stat st{};
    if (fstat(f.get(), &st) != 0) return detail::from_errno(errno);
    if (!S_ISREG(st.st_mode)) return detail::fail(err::invalid, EINVAL);
    if (st.st_mode & 077) return detail::fail(err::denied, EPERM);
    char buf[4096];
    for (;;) {
      ssize_t r = read(f.get(), buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return detail::from_errno(errno);
      if (r == 0) break;
      s.append(buf, static_cast<std::size_t>(r));
      if (s.size() > 65536) return detail::fail(err::invalid, EFBIG);
    }
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  } else if (const char *v = std::getenv("VEQ_PIPED_SECRET"); v && *v) {
    s = v;
  } else {
    return detail::fail(err::unreachable);
  }
  if (s.size() < min_secret) return detail::fail(err::invalid, EINVAL);
  secret = std::move(s);
  return err::ok;
}

err gateway_accept(int fd, std::string_view secret, gateway_request &req, nanos timeout) {
  deadline dl(timeout, system_clock());
  uint8_t hello[hello_size] = {};
  std::memcpy(hello, magic, 4);
  hello[4] = version;
  if (err e = random_bytes(req.ng, 32); e != err::ok) return e;
  std::memcpy(hello + 8, req.ng, 32);
  if (err e = send_all(fd, hello, sizeof hello, dl); e != err::ok) return e;

  uint8_t rq[request_size];
  if (err e = recv_all(fd, rq, sizeof rq, dl); e != err::ok) return e;
  if (std::memcmp(rq, magic, 4) != 0 || rq[4] != version) return detail::fail(err::invalid, EPROTO);
  const std::size_t len = static_cast<std::size_t>(rq[6]) << 8 | rq[7];
  if (len == 0 || len > max_rest) return detail::fail(err::invalid, EPROTO);
  const uint32_t wait = detail::get_be32(rq + 8);
  std::memcpy(req.nc, rq + 12, 32);
  std::string rest(len, '\0');
  if (err e = recv_all(fd, reinterpret_cast<uint8_t *>(rest.data()), len, dl); e != err::ok)
    return e;

  uint8_t want[32];
  client_proof(secret, req.ng, req.nc, wait, rest, want);
  if (!same_proof(want, rq + 44)) {
    uint8_t ans[answer_size] = {};
    ans[0] = status_of(err::denied);
    send_all(fd, ans, sizeof ans, dl);
    return detail::fail(err::denied, EACCES);
  }
  req.rest = std::move(rest);
  req.pipe = "\\PIPE\\" + req.rest;
  req.busy_wait = wait == 0xffffffffu ? forever : nanos(std::chrono::milliseconds(wait));
  return err::ok;
}

err gateway_answer(int fd, std::string_view secret, const gateway_request &req, err result) {
  deadline dl(handshake_limit, system_clock());
  uint8_t ans[answer_size] = {};
  ans[0] = status_of(result);
  gateway_proof(secret, req.ng, req.nc, ans[0], req.rest, ans + 4);
  return send_all(fd, ans, sizeof ans, dl);
}

namespace detail {

err gateway_connect(std::string_view name, unique_fd &out, nanos busy_timeout) {
  std::string node, rest, host, secret;
  uint16_t port = 0;
  if (err e = pipe_node_split(name, node, rest); e != err::ok)
    return e == err::not_found ? fail(err::invalid) : e;
  if (err e = pipe_node_address(node, host, port); e != err::ok) return e;
  if (err e = pipe_gateway_secret(secret); e != err::ok) return e;

  deadline dl(handshake_limit, system_clock());
  unique_fd s;
  if (err e = tcp_connect(host, port, dl, s); e != err::ok) return e;
  uint8_t hello[hello_size];
  if (err e = recv_all(s.get(), hello, sizeof hello, dl); e != err::ok) return e;
  if (std::memcmp(hello, magic, 4) != 0 || hello[4] != version) return fail(err::io, EPROTO);

  uint32_t wait = 0xffffffffu;
  if (busy_timeout != forever) {
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(busy_timeout, nanos(0)));
    wait = static_cast<uint32_t>(std::min<int64_t>(ms.count(), 0xfffffffe));
  }
  uint8_t rq[request_size] = {};
  std::memcpy(rq, magic, 4);
  rq[4] = version;
  rq[6] = static_cast<uint8_t>(rest.size() >> 8);
  rq[7] = static_cast<uint8_t>(rest.size());
  detail::put_be32(rq + 8, wait);
  if (err e = random_bytes(rq + 12, 32); e != err::ok) return e;
  client_proof(secret, hello + 8, rq + 12, wait, rest, rq + 44);
  std::vector<uint8_t> msg(sizeof rq + rest.size());
  std::memcpy(msg.data(), rq, sizeof rq);
  std::memcpy(msg.data() + sizeof rq, rest.data(), rest.size());
  if (err e = send_all(s.get(), msg.data(), msg.size(), dl); e != err::ok) return e;

  // The gateway answers once the pipe there is open: within the busy wait.
  deadline answer_dl(wait == 0xffffffffu
                         ? forever
                         : nanos(std::chrono::milliseconds(wait)) + handshake_limit,
                     system_clock());
  uint8_t ans[answer_size];
  if (err e = recv_all(s.get(), ans, sizeof ans, answer_dl); e != err::ok) return e;
  uint8_t want[32];
  gateway_proof(secret, hello + 8, rq + 12, ans[0], rest, want);
  if (!same_proof(want, ans + 4)) return fail(err::denied, EACCES);
  if (err e = err_of(ans[0]); e != err::ok) return e;
  out = std::move(s);
  return err::ok;
}

}  // namespace detail

}  // namespace veq::kernel

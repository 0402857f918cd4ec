// The APPC partner simulator (appcpeer_sim.h).
#include "appcpeer_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "veq/sna.h"
#include "veq/sna_appc.h"

namespace veq::sna {

namespace {

std::string hex(const std::string &s) {
  static const char *d = "0123456789ABCDEF";
  std::string o;
  for (unsigned char c : s) {
    o += d[c >> 4];
    o += d[c & 15];
  }
  return o;
}

std::string text_of(const std::string &ebcdic) {
  std::string s = ebcdic;
  const uint8_t *t = sna_e2a_table();
  for (auto &c : s) c = static_cast<char>(t[static_cast<uint8_t>(c)]);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The bytes a text of hexadecimal digit pairs names; empty when it is not
// one (odd length or another character).
std::string from_hex(const std::string &h) {
  std::string b;
  if (h.size() % 2 != 0) return b;
  for (size_t i = 0; i < h.size(); i += 2) {
    const auto v = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const int hi = v(h[i]), lo = v(h[i + 1]);
    if (hi < 0 || lo < 0) return {};
    b += static_cast<char>(hi << 4 | lo);
  }
  return b;
}

std::string to_ebcdic(const std::string &s) {
  std::string e = s;
  const uint8_t *t = sna_a2e_table();
  for (auto &c : e) c = static_cast<char>(t[static_cast<uint8_t>(c)]);
  return e;
}

appc_frame pf(appc_kind k, uint8_t flag = 0, std::string bytes = {}) {
  appc_frame f;
  f.kind = k;
  f.flag = flag;
  f.bytes = std::move(bytes);
  return f;
}

}  // namespace

appc_peer::appc_peer(std::string script) {
  std::istringstream in(script);
  std::vector<item> *cur = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream ls(line);
    std::string w;
    if (!(ls >> w) || w[0] == '#') continue;
    std::string rest;
    std::getline(ls >> std::ws, rest);
    if (w == "password") {
      password_ = rest;
    } else if (w == "allocate") {
      outgoing o;
      std::istringstream r(rest);
      std::string opt;
      if (!(r >> o.port >> o.tp) || o.port <= 0 || o.port > 65535) {
        ++errors_;
        continue;
      }
      while (r >> opt) {
        if (opt.rfind("user=", 0) == 0) o.user = opt.substr(5);
        else if (opt.rfind("password=", 0) == 0) o.password = opt.substr(9);
        else if (opt.rfind("lu=", 0) == 0) o.lu = opt.substr(3);
        else ++errors_;
      }
      outgoing_.push_back(o);
    } else if (w == "delay") {
      delay_ms_ = std::atoi(rest.c_str());
    } else if (w == "refuse") {
      std::istringstream r(rest);
      unsigned long p = 0, s = 0;
      if (r >> std::hex >> p >> s) {
        refuse_ = true;
        refuse_prim_ = static_cast<uint16_t>(p);
        refuse_sec_ = static_cast<uint32_t>(s);
      } else {
        ++errors_;
      }
    } else if (w == "answer") {
      answers_.emplace_back();
      cur = &answers_.back();
      repeat_last_ = rest == "*";
    } else if (cur && (w == "hex" || w == "parthex")) {
      const std::string bytes = from_hex(rest);
      if (bytes.empty()) ++errors_;
      else cur->push_back({w == "hex" ? "record" : "part", bytes});
    } else if (cur && (w == "record" || w == "part" || w == "ebcdic" || w == "turn" || w == "confirm" ||
                       w == "deallocate" || w == "rts" || w == "error" || w == "wait" || w == "drop")) {
      cur->push_back({w, rest});
    } else {
      ++errors_;
    }
  }
}

appc_peer::~appc_peer() { stop(); }

int appc_peer::start(int port) {
  lfd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lfd_ < 0) return -1;
  int one = 1;
  ::setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(lfd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(lfd_, 16) != 0) return -1;
  socklen_t l = sizeof a;
  ::getsockname(lfd_, reinterpret_cast<sockaddr *>(&a), &l);
  acceptor_ = std::thread([this] {
    while (!stop_) {
      const int fd = ::accept4(lfd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::lock_guard<std::mutex> g(m_);
      fds_.push_back(fd);
      ++live_;
      conns_.emplace_back([this, fd] { serve(fd); });
    }
  });
  {
    std::lock_guard<std::mutex> g(m_);
    for (const outgoing &o : outgoing_) {
      ++live_;
      conns_.emplace_back([this, o] { initiate(o); });
    }
  }
  return ntohs(a.sin_port);
}

void appc_peer::stop() {
  if (stop_.exchange(true)) return;
  if (lfd_ >= 0) ::shutdown(lfd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> g(m_);
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto &t : conns_)
    if (t.joinable()) t.join();
  for (int fd : fds_) ::close(fd);
  if (lfd_ >= 0) ::close(lfd_);
}

std::vector<std::string> appc_peer::record() {
  std::lock_guard<std::mutex> g(m_);
  return record_;
}

void appc_peer::drained() {
  std::unique_lock<std::mutex> g(m_);
  cv_.wait_for(g, std::chrono::seconds(10), [this] { return live_ == 0; });
}

void appc_peer::note(const std::string &line) {
  std::lock_guard<std::mutex> g(m_);
  record_.push_back(line);
  if (!log_.empty()) std::ofstream(log_, std::ios::app) << line << "\n";
}

void appc_peer::serve(int fd) {
  appc_frame a;
  bool go = read_appc(fd, a) && a.kind == appc_kind::attach;
  if (go) {
    char b[256];
    std::snprintf(b, sizeof b, "attach %s %s sync=%d type=%d security=%d user=%s", text_of(a.tp_name).c_str(),
                  text_of(a.mode_name).c_str(), a.sync_level, a.conv_type, a.security, text_of(a.user_id).c_str());
    note(b);
    if (delay_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
    appc_frame ans;
    ans.kind = appc_kind::answer;
    if (refuse_) {
      ans.primary = refuse_prim_;
      ans.secondary = refuse_sec_;
    } else if (!password_.empty() && (a.security != 2 || text_of(a.password) != password_)) {
      ans.primary = 0x0F08;  // the security check failed
      ans.secondary = 0x51600000;
    }
    write_appc(fd, ans);
    go = ans.primary == 0;
  }
  if (go) converse(fd, false);
  finish(fd);
}

void appc_peer::initiate(const outgoing &o) {
  // The local TP listens once its program waits for the allocation: try
  // for 10 s.
  int fd = -1;
  for (int i = 0; i < 1000 && !stop_ && fd < 0; ++i) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(o.port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) break;
    if (fd >= 0) ::close(fd);
    fd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) {
    note("allocate failed");
    std::lock_guard<std::mutex> g(m_);
    --live_;
    cv_.notify_all();
    return;
  }
  {
    std::lock_guard<std::mutex> g(m_);
    fds_.push_back(fd);
  }
  appc_frame at;
  at.kind = appc_kind::attach;
  at.tp_name = to_ebcdic(o.tp);
  at.mode_name = to_ebcdic("#INTER");
  at.user_id = to_ebcdic(o.user);
  at.password = to_ebcdic(o.password);
  at.lu_name = to_ebcdic(o.lu);
  at.security = o.password.empty() ? 0 : 2;
  at.conv_type = 1;
  appc_frame ans;
  if (write_appc(fd, at) && read_appc(fd, ans) && ans.kind == appc_kind::answer) {
    char b[64];
    std::snprintf(b, sizeof b, "answer %04X %08X", ans.primary, static_cast<unsigned>(ans.secondary));
    note(b);
    if (ans.primary == 0) converse(fd, true);  // the allocating side starts with the turn
  } else {
    note("allocate failed");
  }
  finish(fd);
}

void appc_peer::finish(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  std::lock_guard<std::mutex> g(m_);
  --live_;
  cv_.notify_all();
}

void appc_peer::converse(int fd, bool have_turn) {
  bool go = true;
  while (go) {
    appc_frame f;
    const bool own = have_turn;  // the turn an allocation starts with, not received
    have_turn = false;
    if (own) f.kind = appc_kind::turn;
    else if (!read_appc(fd, f)) break;
    char b[32];
    switch (f.kind) {
      case appc_kind::data: note("data " + std::to_string(f.flag) + " " + hex(f.bytes)); continue;
      case appc_kind::confirm:
        note("confirm");
        write_appc(fd, pf(appc_kind::confirmed));
        continue;
      case appc_kind::confirmed: note("confirmed"); continue;
      case appc_kind::request_to_send: note("rts"); continue;
      case appc_kind::send_error:
        std::snprintf(b, sizeof b, "error %d", f.flag);
        note(b);
        continue;
      case appc_kind::deallocate:
        std::snprintf(b, sizeof b, "deallocate %d", f.flag);
        note(b);
        if (f.flag == 1) write_appc(fd, pf(appc_kind::confirmed));
        go = false;
        continue;
      case appc_kind::turn: break;
      default: continue;
    }
    if (!own) note("turn");
    const std::vector<item> *ans = nullptr;
    {
      std::lock_guard<std::mutex> g(m_);
      if (next_ < answers_.size()) ans = &answers_[next_++];
      else if (repeat_last_ && !answers_.empty()) ans = &answers_.back();
    }
    if (!ans) {
      write_appc(fd, pf(appc_kind::turn));  // nothing to say: the turn goes back
      continue;
    }
    // Frames go out together up to a wait or an exchange.
    std::string out;
    auto add = [&](const appc_frame &x) { out += encode_appc(x); };
    auto flush = [&] {
      std::size_t off = 0;
      while (off < out.size()) {
        const ssize_t w = ::send(fd, out.data() + off, out.size() - off, MSG_NOSIGNAL);
        if (w <= 0) break;
        off += static_cast<std::size_t>(w);
      }
      out.clear();
    };
    for (const auto &it : *ans) {
      if (it.kind == "record") add(pf(appc_kind::data, 0, it.arg));
      else if (it.kind == "part") add(pf(appc_kind::data, 1, it.arg));
      else if (it.kind == "ebcdic") add(pf(appc_kind::data, 0, to_ebcdic(it.arg)));
      else if (it.kind == "turn") add(pf(appc_kind::turn));
      else if (it.kind == "rts") add(pf(appc_kind::request_to_send));
      else if (it.kind == "error") add(pf(appc_kind::send_error, it.arg == "1" ? 1 : 0));
      else if (it.kind == "wait") {
        flush();
        // A long wait ends early when the partner stops.
        for (int left = std::atoi(it.arg.c_str()); left > 0 && !stop_; left -= 10)
          std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
      } else if (it.kind == "confirm") {
        add(pf(appc_kind::confirm));
        flush();
        appc_frame r;
        if (read_appc(fd, r)) note(r.kind == appc_kind::confirmed ? "confirmed" : "error");
      } else if (it.kind == "deallocate") {
        const uint8_t t = it.arg == "confirm" ? 1 : it.arg == "abend" ? 2 : 0;
        add(pf(appc_kind::deallocate, t));
        flush();
        if (t == 1) {
          appc_frame r;
          if (read_appc(fd, r)) note(r.kind == appc_kind::confirmed ? "confirmed" : "error");
        }
        go = false;
        break;
      } else if (it.kind == "drop") {
        go = false;
        break;
      }
    }
    flush();
  }
}

}  // namespace veq::sna

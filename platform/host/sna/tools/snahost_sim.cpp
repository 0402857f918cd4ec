// The SNA host simulator (snahost_sim.h).
#include "snahost_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "veq/sna.h"
#include "veq/sna_link.h"

namespace veq::sna {

namespace {

std::string unhex(const std::string &h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoul(h.substr(i, 2), nullptr, 16));
  return out;
}

std::string hex(const std::string &b) {
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : b) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string to_ebcdic(const std::string &t) {
  std::string out = t;
  const uint8_t *tab = sna_a2e_table();
  for (auto &c : out) c = static_cast<char>(tab[static_cast<unsigned char>(c)]);
  return out;
}

void set_rh(uint8_t *rh, const std::string &h) {
  const std::string b = unhex(h);
  if (b.size() != 3) throw std::invalid_argument("rh");
  for (int i = 0; i < 3; ++i) rh[i] = static_cast<uint8_t>(b[static_cast<std::size_t>(i)]);
}

}  // namespace

host_sim::host_sim(std::string script) {
  std::istringstream in(script);
  answer *cur = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream ls(line);
    std::string w;
    if (!(ls >> w) || w[0] == '#') continue;
    std::string rest;
    std::getline(ls >> std::ws, rest);
    try {
      if (w == "uss") uss_ = rest;
      else if (w == "noactlu") noactlu_ = true;
      else if (w == "dropfirst") dropfirst_ = true;
      else if (w == "sense") sense_ = unhex(rest);
      else if (w == "chain") {
        answers_.emplace_back();
        cur = &answers_.back();
        repeat_last_ = rest == "*";
      } else if (cur && (w == "rsp-" || w == "norsp" || w == "exp" || w == "req" || w == "sscp" || w == "raw" || w == "drop" ||
                         w == "hold")) {
        item it;
        it.kind = w;
        it.arg = (w == "rsp-" || w == "exp" || w == "req" || w == "sscp" || w == "raw") ? unhex(rest) : "";
        cur->items.push_back(it);
      } else if (cur && (w == "unit" || w == "text" || w == "plain")) {
        item it;
        it.kind = "unit";
        std::istringstream rs(rest);
        std::string rh;
        rs >> rh;
        set_rh(it.rh, rh);
        std::string body;
        std::getline(rs, body);
        if (!body.empty() && body[0] == ' ') body.erase(0, 1);
        it.arg = w == "unit" ? unhex(body) : w == "text" ? to_ebcdic(body) : body;
        cur->items.push_back(it);
      } else {
        ++errors_;
      }
    } catch (const std::exception &) {
      ++errors_;
    }
  }
}

host_sim::~host_sim() { stop(); }

int host_sim::start(int port) {
  lfd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lfd_ < 0) return -1;
  int one = 1;
  setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(lfd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(lfd_, 16) != 0) return -1;
  socklen_t al = sizeof a;
  getsockname(lfd_, reinterpret_cast<sockaddr *>(&a), &al);
  acceptor_ = std::thread([this] {
    while (!stop_) {
      pollfd p{lfd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(lfd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> g(m_);
      fds_.push_back(fd);
      ++live_;
      conns_.emplace_back([this, fd] { serve(fd); });
    }
  });
  return ntohs(a.sin_port);
}

void host_sim::stop() {
  if (stop_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> g(m_);
    cv_.notify_all();
  }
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

std::vector<std::string> host_sim::record() {
  std::lock_guard<std::mutex> g(m_);
  return record_;
}

void host_sim::note(const std::string &line) {
  std::lock_guard<std::mutex> g(m_);
  record_.push_back(line);
  if (!log_.empty()) {
    std::ofstream out(log_, std::ios::app);
    out << line << '\n';
  }
}

void host_sim::serve(int fd) {
  uint16_t seq = 0;
  bool dropped = false;
  auto send = [&](uint8_t flow, const uint8_t *rh, const std::string &ru) {
    frame f;
    f.flow = flow;
    ++seq;
    f.th[4] = static_cast<uint8_t>(seq >> 8);
    f.th[5] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 3; ++i) f.rh[i] = rh[i];
    f.ru = ru;
    write_frame(fd, f);
  };
  auto request = [&](uint8_t flow, const std::string &ru) {
    const uint8_t rh[3] = {0x4B, 0x80, 0x00};  // FMD? no: DFC/SC request, FI, BCI, ECI, DR1
    uint8_t r[3] = {rh[0], rh[1], rh[2]};
    if (flow & 0x0C) r[0] = 0x0B;  // FMD category on the SSCP flow, FI
    send(flow, r, ru);
  };
  auto respond = [&](const frame &req, bool positive, const std::string &ru) {
    frame f;
    f.flow = req.flow;
    f.th[4] = req.th[4];
    f.th[5] = req.th[5];
    f.rh[0] = static_cast<uint8_t>(0x80 | (req.rh[0] & 0x68) | 0x03);
    f.rh[1] = static_cast<uint8_t>((req.rh[1] & 0xA0) | (positive ? 0 : 0x10));
    f.ru = ru;
    write_frame(fd, f);
  };
  bool bound = false;
  uint8_t awaiting = 0;  // the start request whose response moves the start on
  for (;;) {
    frame f;
    if (!read_frame(fd, f)) break;
    note(hex(std::string(1, static_cast<char>(f.flow))) + " " + hex(std::string(reinterpret_cast<char *>(f.th), 6)) + " " +
         hex(std::string(reinterpret_cast<char *>(f.rh), 3)) + " " + hex(f.ru));
    const uint8_t mt = message_type(f);
    const bool is_req = !(f.rh[0] & 0x80);
    const bool wants_rsp = is_req && (f.rh[1] & 0xA0) && !(f.rh[1] & 0x10);
    auto start_bind = [&] {
      awaiting = 0x31;
      request(LUA_FLAG_LU_EXP, unhex("3101030333B1B030"));  // BIND
    };
    if (f.flow == 0) {
      bool drop = false;
      {
        std::lock_guard<std::mutex> g(m_);
        drop = std::exchange(dropfirst_, false);
      }
      if (drop) break;
      awaiting = 0x0D;
      if (!noactlu_) request(LUA_FLAG_SSCP_NORM, unhex("0D0101"));
      continue;
    }
    if (!is_req) {
      // Responses drive the start: ACTLU, BIND, STSN, SDT.
      if (f.ru.empty() || static_cast<uint8_t>(f.ru[0]) != awaiting) continue;
      const uint8_t code = awaiting;
      awaiting = 0;
      if (code == 0x0D && !uss_.empty()) {
        const uint8_t rh[3] = {0x03, 0x80, 0x00};
        send(LUA_FLAG_SSCP_NORM, rh, to_ebcdic(uss_));
      } else if (code == 0x31) {
        awaiting = 0xA2;
        request(LUA_FLAG_LU_EXP, unhex("A220000000000000"));  // STSN
      } else if (code == 0xA2) {
        awaiting = 0xA0;
        request(LUA_FLAG_LU_EXP, unhex("A0"));  // SDT
      } else if (code == 0xA0) {
        bound = true;
      }
      continue;
    }
    if (f.flow == LUA_FLAG_SSCP_NORM && f.ru.size() >= 3 && f.ru.compare(0, 3, unhex("010681")) == 0) {
      if (!sense_.empty()) {
        respond(f, false, sense_);
      } else {
        respond(f, true, unhex("010681"));
        start_bind();
      }
      continue;
    }
    if (f.flow == LUA_FLAG_SSCP_NORM && f.ru.size() >= 3 && f.ru.compare(0, 3, unhex("010683")) == 0) {
      respond(f, true, unhex("010683"));
      if (bound) request(LUA_FLAG_LU_EXP, unhex("3201"));
      bound = false;
      continue;
    }
    if (f.flow == LUA_FLAG_SSCP_NORM && mt == 0x11) {
      if (wants_rsp) respond(f, true, "");
      if (!bound) start_bind();
      continue;
    }
    if (mt == 0xC2) {  // RSHUTD
      respond(f, true, f.ru.substr(0, 1));
      request(LUA_FLAG_LU_EXP, unhex("3201"));
      bound = false;
      continue;
    }
    if (mt != 0x01) {
      if (wants_rsp) respond(f, true, f.ru.substr(0, 1));
      continue;
    }
    // LU data: answer at the end of a chain.
    const bool end_of_chain = (f.rh[0] & 0x01) != 0;
    if (!end_of_chain) {
      if (wants_rsp) respond(f, true, "");
      continue;
    }
    const answer *a = nullptr;
    {
      std::lock_guard<std::mutex> g(m_);
      if (next_ < answers_.size()) a = &answers_[next_++];
      else if (repeat_last_ && !answers_.empty()) a = &answers_.back();
    }
    bool responded = false;
    if (a)
      for (const auto &it : a->items)
        if (it.kind == "rsp-" || it.kind == "norsp") responded = true;
    if (!responded && wants_rsp) respond(f, true, "");
    if (!a) continue;
    for (const auto &it : a->items) {
      if (it.kind == "rsp-") {
        if (wants_rsp || true) respond(f, false, it.arg);
      } else if (it.kind == "unit") {
        send(LUA_FLAG_LU_NORM, it.rh, it.arg);
      } else if (it.kind == "exp") {
        request(LUA_FLAG_LU_EXP, it.arg);
      } else if (it.kind == "req") {
        request(LUA_FLAG_LU_NORM, it.arg);
      } else if (it.kind == "sscp") {
        const uint8_t rh[3] = {0x03, 0x80, 0x00};
        send(LUA_FLAG_SSCP_NORM, rh, it.arg);
      } else if (it.kind == "raw") {
        [[maybe_unused]] auto w = ::send(fd, it.arg.data(), it.arg.size(), MSG_NOSIGNAL);
      } else if (it.kind == "drop") {
        dropped = true;
        break;
      } else if (it.kind == "hold") {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [&] { return released_ > 0 || stop_.load(); });
        if (released_ > 0) --released_;
      }
    }
    if (dropped) break;
  }
  ::shutdown(fd, SHUT_RDWR);
  std::lock_guard<std::mutex> g(m_);
  --live_;
  cv_.notify_all();
}

void host_sim::drained() {
  std::unique_lock<std::mutex> g(m_);
  cv_.wait_for(g, std::chrono::seconds(10), [this] { return live_ == 0; });
}

}  // namespace veq::sna

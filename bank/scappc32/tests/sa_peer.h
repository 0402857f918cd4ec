// A partner node played by a test: it accepts conversations on loopback,
// answers each attach and runs the case's script on the connection; a node
// table names it as partner LU HOSTP (link LINKP, NETB.HOSTLU).
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sa_int.h"
#include "veq/sna.h"
#include "veq/sna_appc.h"

inline veq::sna::appc_frame pf(veq::sna::appc_kind k, uint8_t flag = 0, std::string bytes = {}) {
  veq::sna::appc_frame f;
  f.kind = k;
  f.flag = flag;
  f.bytes = std::move(bytes);
  return f;
}

inline int sa_listen(int &port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) return -1;
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
  port = ntohs(a.sin_port);
  return fd;
}

class SaPeer : public ::testing::Test {
 protected:
  using script = std::function<void(int fd)>;
  // The partner answers the attach with `answer`/`sec` (0/0 accepts) and
  // runs `s`; every frame it reads through `in` is recorded.
  void start(script s, uint16_t answer = 0, uint32_t sec = 0, int tp_port = 0) {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());  // a case that starts again
    char t[] = "/tmp/scappc32p_XXXXXX";
    dir_ = ::mkdtemp(t);
    ::mkdir((dir_ + "/run").c_str(), 0700);
    ::setenv("VEQ_RUNDIR", (dir_ + "/run").c_str(), 1);
    int port = 0;
    lfd_ = sa_listen(port);
    ASSERT_GE(lfd_, 0);
    std::ofstream(dir_ + "/node.txt") << "link LINKP 127.0.0.1 " << port << "\nplu HOSTP LINKP NETB.HOSTLU\n"
                                      << "tp TELLER " << (tp_port ? tp_port : 1) << "\n";
    ::setenv("VEQ_SNANODE", (dir_ + "/node.txt").c_str(), 1);
    sna_node_reload();
    peer_ = std::thread([this, s, answer, sec] {
      const int fd = ::accept(lfd_, nullptr, nullptr);
      if (fd < 0) return;
      veq::sna::appc_frame a;
      if (veq::sna::read_appc(fd, a)) {
        {
          std::lock_guard<std::mutex> g(m_);
          attach_ = a;
        }
        veq::sna::appc_frame ans;
        ans.kind = veq::sna::appc_kind::answer;
        ans.primary = answer;
        ans.secondary = sec;
        veq::sna::write_appc(fd, ans);
        if (answer == 0) s(fd);
      }
      ::close(fd);
    });
  }
  // Reads one frame and records it.
  bool in(int fd, veq::sna::appc_frame &f) {
    if (!veq::sna::read_appc(fd, f)) return false;
    std::lock_guard<std::mutex> g(m_);
    got_.push_back(f);
    return true;
  }
  // Records every frame until the conversation ends.
  void drain(int fd) {
    veq::sna::appc_frame f;
    while (in(fd, f))
      if (f.kind == veq::sna::appc_kind::deallocate) break;
  }
  void join() {
    if (peer_.joinable()) peer_.join();
  }
  void TearDown() override {
    if (lfd_ >= 0) ::shutdown(lfd_, SHUT_RDWR);
    join();
    if (lfd_ >= 0) ::close(lfd_);
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  std::string dir_;
  int lfd_ = -1;
  std::thread peer_;
  std::mutex m_;
  veq::sna::appc_frame attach_;
  std::vector<veq::sna::appc_frame> got_;
};

inline std::string sa_ebcdic(const std::string &s, std::size_t n) {
  std::string e = s;
  e.resize(n, ' ');
  const uint8_t *t = sna_a2e_table();
  for (auto &c : e) c = static_cast<char>(t[static_cast<uint8_t>(c)]);
  return e;
}

// The SNA host simulator of the tests and samples (snahost): a host on
// loopback that speaks the link protocol of veq/sna_link.h, played from a
// script, and records every unit it received.
//
// Script lines ('#' starts a comment; RH six hex digits, byte 0 first):
//   uss TEXT           after ACTLU send TEXT as SSCP data (an LU 2 host);
//                      the session starts when the LU answers with SSCP data
//   noactlu            never activate the LU (RUI_INIT stays in progress)
//   dropfirst          close the first connection at its first frame
//   sense XXXXXXXX     answer INITSELF negatively with this sense
//   chain [*]          a new answer to the next data chain the LU ends
//                      ("*": the answer of every later chain)
//   rsp- SENSE         answer the chain's last request negatively
//   norsp              do not answer the chain's last request
//   unit RH HEX        a unit on the LU normal flow
//   text RH TEXT       the same with TEXT converted to EBCDIC
//   plain RH TEXT      the same with TEXT as it is (an application whose
//                      caller converts)
//   exp HEX            a request on the LU expedited flow (RH 4B8000)
//   req HEX            a request with FI on the LU normal flow (RH 4B8000)
//   sscp HEX           SSCP data (RH 038000)
//   raw HEX            raw bytes written to the connection as they are
//   drop               close the connection (a lost link)
//   hold               wait until the program calls release() before
//                      the chain's next items
// Without "rsp-" or "norsp" a chain's last request is answered positively
// when it asked for a definite response, before the chain's units. Every
// unit received becomes a record line: "FLOW TH RH RU" in hex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veq::sna {

class host_sim {
 public:
  explicit host_sim(std::string script);
  ~host_sim();
  // Listens on 127.0.0.1 (port 0: any); the port, -1 on failure.
  int start(int port = 0);
  void stop();
  std::vector<std::string> record();
  // Waits (10 s at most) until every connection was closed by its peer and
  // all it sent is recorded.
  void drained();
  // Record lines are also appended to this file.
  void set_log(std::string path) { log_ = std::move(path); }
  // Lets one "hold" item go on.
  void release() {
    {
      std::lock_guard<std::mutex> g(m_);
      ++released_;
    }
    cv_.notify_all();
  }
  // Script lines that were not understood.
  int errors() const { return errors_; }

  struct item {
    std::string kind, arg;
    uint8_t rh[3] = {};
  };
  struct answer {
    std::vector<item> items;
  };

 private:
  void serve(int fd);
  void note(const std::string &line);

  std::string uss_;
  std::string sense_;
  bool noactlu_ = false;
  bool dropfirst_ = false;
  std::vector<answer> answers_;
  bool repeat_last_ = false;
  std::size_t next_ = 0;
  int errors_ = 0;
  int lfd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> conns_;
  std::vector<int> fds_;
  int live_ = 0;
  int released_ = 0;
  std::condition_variable cv_;
  std::mutex m_;
  std::vector<std::string> record_;
  std::string log_;
};

}  // namespace veq::sna

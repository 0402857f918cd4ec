// The APPC partner of the tests and samples (appcpeer): a partner node on
// loopback that speaks the APPC frames of veq/sna_appc.h, played from a
// script, and records every frame it receives.
//
// Script lines ('#' starts a comment):
//   password TEXT     an attach must carry this password (security 2), else
//                     it is refused with 080F/6051 (as compared: 0x0F08,
//                     0x51600000)
//   delay MS          answer each attach MS milliseconds late
//   refuse PRIM SEC   refuse every attach with these codes (hex, as the
//                     session libraries compare them)
//   answer [*]        a new answer to the next turn the partner gets ("*":
//                     the answer of every later turn)
//   record TEXT       a complete data record, TEXT as it is
//   part TEXT         a record with more to follow
//   ebcdic TEXT       a complete record with TEXT in EBCDIC
//   hex HEX           a complete record of the bytes HEX names (digit pairs)
//   parthex HEX       the same, with more to follow
//   turn              pass the turn
//   confirm           ask for confirmation
//   deallocate [confirm|abend]  end the conversation (normally without a word)
//   rts               request to send
//   error [1]         send error (type 0, or 1)
//   wait MS           wait MS milliseconds before the next item
//   drop              close the connection
//   allocate PORT TP [user=U] [password=P] [lu=NET.LU]
//                     at start, allocate a conversation to the local TP
//                     that waits on PORT (tried for 10 s while it does not
//                     listen yet): an attach with security 2 when a
//                     password is given; the answer is recorded as
//                     "answer PRIM SEC" and, when accepted, the partner
//                     holds the turn and plays the next answer group
// A confirmation request from the node is answered with confirmed. Record
// lines: "attach TP MODE sync=N type=N security=N user=USER", "data N HEX"
// (N 1 when incomplete), "turn", "confirm", "confirmed", "deallocate N",
// "error N", "rts"; the password never appears.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veq::sna {

class appc_peer {
 public:
  explicit appc_peer(std::string script);
  ~appc_peer();
  // Listens on 127.0.0.1 (port 0: any); the port, -1 on failure.
  int start(int port = 0);
  void stop();
  std::vector<std::string> record();
  // Waits (10 s at most) until every conversation has ended.
  void drained();
  void set_log(std::string path) { log_ = std::move(path); }
  int errors() const { return errors_; }
  struct item {
    std::string kind, arg;
  };
  struct outgoing {
    int port = 0;
    std::string tp, user, password, lu;
  };

 private:
  void serve(int fd);
  void initiate(const outgoing &o);
  void converse(int fd, bool have_turn);
  void finish(int fd);
  void note(const std::string &line);
  std::string password_;
  bool refuse_ = false;
  int delay_ms_ = 0;
  uint16_t refuse_prim_ = 0;
  uint32_t refuse_sec_ = 0;
  std::vector<std::vector<item>> answers_;
  std::vector<outgoing> outgoing_;
  bool repeat_last_ = false;
  std::size_t next_ = 0;
  int errors_ = 0;
  int lfd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> conns_;
  std::vector<int> fds_;
  int live_ = 0;
  std::condition_variable cv_;
  std::mutex m_;
  std::vector<std::string> record_;
  std::string log_;
};

}  // namespace veq::sna

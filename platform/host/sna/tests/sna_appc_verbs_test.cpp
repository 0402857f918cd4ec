// The node stand-in's APPC conversation verbs against a partner node played
// by the test: attach, data records, the turn, confirmations, deallocation,
// incoming allocations and a dropped link.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "veq/sna.h"
#include "veq/sna_appc.h"

using namespace veq::sna;

namespace {

int listen_any(int &port) {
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

std::string ebcdic(const std::string &s, std::size_t n) {
  std::string e = s;
  e.resize(n, ' ');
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

// A partner node: accepts one conversation, answers its attach, then runs
// the case's script on the connection.
class SnaAppcVerbs : public ::testing::Test {
 protected:
  void start(std::function<void(int)> script, uint16_t answer = 0, uint32_t answer_sec = 0, int tp_port = 0) {
    char t[] = "/tmp/snaappc_XXXXXX";
    dir_ = ::mkdtemp(t);
    ::mkdir((dir_ + "/run").c_str(), 0700);
    ::setenv("VEQ_RUNDIR", (dir_ + "/run").c_str(), 1);
    int port = 0;
    lfd_ = listen_any(port);
    ASSERT_GE(lfd_, 0);
    std::ofstream(dir_ + "/node.txt") << "link LINKP 127.0.0.1 " << port << "\nplu HOSTP LINKP NETB.HOSTLU\n"
                                      << "tp TELLER " << (tp_port ? tp_port : 1) << "\n";
    ::setenv("VEQ_SNANODE", (dir_ + "/node.txt").c_str(), 1);
    sna_node_reload();
    peer_ = std::thread([this, script, answer, answer_sec] {
      const int fd = ::accept(lfd_, nullptr, nullptr);
      if (fd < 0) return;
      appc_frame a;
      if (read_appc(fd, a)) {
        attach_ = a;
        appc_frame ans;
        ans.kind = appc_kind::answer;
        ans.primary = answer;
        ans.secondary = answer_sec;
        write_appc(fd, ans);
        if (answer == 0) script(fd);
      }
      ::close(fd);
    });
  }
  void TearDown() override {
    if (lfd_ >= 0) ::shutdown(lfd_, SHUT_RDWR);
    if (peer_.joinable()) peer_.join();
    if (lfd_ >= 0) ::close(lfd_);
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  // TP_STARTED for TELLER on LOCAL1.
  void tp(appc_verb &v) {
    v = appc_verb{};
    v.opcode = APPC_TP_STARTED;
    std::memcpy(v.tp_name, ebcdic("TELLER", 64).data(), 64);
    std::memcpy(v.lu_alias, "LOCAL1  ", 8);
    APPC(&v);
    ASSERT_EQ(v.primary_rc, AP_OK);
  }
  uint32_t allocate(const uint8_t *tp_id, const char *alias = "HOSTP") {
    appc_verb v{};
    v.opcode = APPC_ALLOCATE;
    v.opext = 1;
    v.sync_level = 1;
    v.security = 2;
    std::memcpy(v.tp_id, tp_id, 8);
    std::memset(v.plu_alias, ' ', 8);
    std::memcpy(v.plu_alias, alias, std::strlen(alias));
    std::memcpy(v.mode_name, ebcdic("#INTER", 8).data(), 8);
    std::memcpy(v.tp_name, ebcdic("BANKTP", 64).data(), 64);
    std::memcpy(v.user_id, ebcdic("ANA", 10).data(), 10);
    std::memcpy(v.pwd, ebcdic("SECRET", 10).data(), 10);
    APPC(&v);
    last_ = v;
    return v.primary_rc == AP_OK ? v.conv_id : 0;
  }
  appc_verb verb(uint16_t op, uint32_t conv, uint8_t type = 0) {
    appc_verb v{};
    v.opcode = op;
    v.conv_id = conv;
    v.type = type;
    APPC(&v);
    return v;
  }
  // RECEIVE_AND_POST into `buf` and its completion.
  appc_verb receive(uint32_t conv, char *buf, uint16_t room) {
    veq::kernel::event_sem sem;
    appc_verb v{};
    v.opcode = APPC_RECEIVE_AND_POST;
    v.conv_id = conv;
    v.max_len = room;
    v.dptr = buf;
    v.sema = &sem;
    APPC(&v);
    if (v.primary_rc == AP_OK) {
      EXPECT_EQ(sem.wait(std::chrono::seconds(10)), veq::kernel::err::ok);
    }
    return v;
  }
  std::string dir_;
  int lfd_ = -1;
  std::thread peer_;
  appc_frame attach_;
  appc_verb last_{};
};

}  // namespace

TEST_F(SnaAppcVerbs, AllocateSendPassTheTurnReceiveAndDeallocate) {
  std::vector<appc_frame> got;
  start([&](int fd) {
    appc_frame f;
    while (read_appc(fd, f)) {
      got.push_back(f);
      if (f.kind == appc_kind::turn) {
        write_appc(fd, pf(appc_kind::data, 0, "ANSWER"));
        write_appc(fd, pf(appc_kind::turn));
      }
      if (f.kind == appc_kind::deallocate) break;
    }
  });
  appc_verb t{};
  tp(t);
  appc_verb p{};
  p.opcode = APPC_GET_TP_PROPERTIES;
  std::memcpy(p.tp_id, t.tp_id, 8);
  APPC(&p);
  EXPECT_EQ(p.primary_rc, AP_OK);
  EXPECT_EQ(std::string(p.lu_alias, 8), "LOCAL1  ");
  EXPECT_EQ(std::string(p.tp_name, 64), ebcdic("TELLER", 64));

  const uint32_t conv = allocate(t.tp_id);
  ASSERT_NE(conv, 0u) << std::hex << last_.primary_rc;
  EXPECT_EQ(attach_.tp_name, ebcdic("BANKTP", 64));
  EXPECT_EQ(attach_.mode_name, ebcdic("#INTER", 8));
  EXPECT_EQ(attach_.sync_level, 1);
  EXPECT_EQ(attach_.conv_type, 1);
  EXPECT_EQ(attach_.security, 2);
  EXPECT_EQ(attach_.user_id, ebcdic("ANA", 10));
  EXPECT_EQ(attach_.password, ebcdic("SECRET", 10));  // the partner checks it

  appc_verb s{};
  s.opcode = APPC_SEND_DATA;
  s.conv_id = conv;
  s.type = 3;  // the data and the turn
  char data[] = "HELLO";
  s.dptr = data;
  s.dlen = 5;
  APPC(&s);
  EXPECT_EQ(s.primary_rc, AP_OK);
  char buf[64] = {};
  appc_verb r = receive(conv, buf, sizeof buf);
  EXPECT_EQ(r.primary_rc, AP_OK);
  EXPECT_EQ(std::string(buf, r.dlen), "ANSWER");
  EXPECT_EQ(r.what_rcvd[1], AP_DATA_COMPLETE);
  // The turn comes with the record when it has arrived by then, else with
  // the next receive.
  if (r.what_rcvd[0] == 0) {
    r = receive(conv, buf, sizeof buf);
    EXPECT_EQ(r.dlen, 0);
  }
  EXPECT_EQ(r.what_rcvd[0], AP_WR_SEND);
  EXPECT_EQ(verb(APPC_DEALLOCATE, conv, 1).primary_rc, AP_OK);
  peer_.join();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, appc_kind::data);
  EXPECT_EQ(got[0].bytes, "HELLO");
  EXPECT_EQ(got[1].kind, appc_kind::turn);
  EXPECT_EQ(got[2].kind, appc_kind::deallocate);
  EXPECT_EQ(got[2].flag, 0);
  // The conversation is gone.
  EXPECT_EQ(verb(APPC_FLUSH, conv).secondary_rc, AP_BAD_CONV_ID);
  appc_verb e{};
  e.opcode = APPC_TP_ENDED;
  std::memcpy(e.tp_id, t.tp_id, 8);
  APPC(&e);
  EXPECT_EQ(e.primary_rc, AP_OK);
  APPC(&e);
  EXPECT_EQ(e.secondary_rc, AP_BAD_TP_ID);
}

TEST_F(SnaAppcVerbs, RefusedAndUnknownPartners) {
  start([](int) {}, 0x0300, 0x10086021);
  appc_verb t{};
  tp(t);
  EXPECT_EQ(allocate(t.tp_id), 0u);
  EXPECT_EQ(last_.primary_rc, 0x0300);
  EXPECT_EQ(last_.secondary_rc, 0x10086021u);
  EXPECT_EQ(allocate(t.tp_id, "NOBODY"), 0u);
  EXPECT_EQ(last_.secondary_rc, AP_UNKNOWN_PARTNER);
  uint8_t bad[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(allocate(bad), 0u);
  EXPECT_EQ(last_.secondary_rc, AP_BAD_TP_ID);
}

TEST_F(SnaAppcVerbs, RecordsLargerThanTheRoomComeInPieces) {
  start([](int fd) {
    write_appc(fd, pf(appc_kind::data, 0, "0123456789"));
    write_appc(fd, pf(appc_kind::deallocate, 1));
    appc_frame f;
    read_appc(fd, f);  // confirmed
    write_appc(fd, pf(appc_kind::deallocate, 0));
    read_appc(fd, f);
  });
  appc_verb t{};
  tp(t);
  const uint32_t conv = allocate(t.tp_id);
  ASSERT_NE(conv, 0u);
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  appc_verb r = receive(conv, buf, 4);
  EXPECT_EQ(r.dlen, 4);
  EXPECT_EQ(r.what_rcvd[1], AP_DATA_INCOMPLETE);
  EXPECT_EQ(std::string(buf, 8), "0123xxxx");  // never past the room
  r = receive(conv, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "4567");
  r = receive(conv, buf, 4);
  EXPECT_EQ(std::string(buf, r.dlen), "89");
  EXPECT_EQ(r.what_rcvd[1], AP_DATA_COMPLETE);
  // The deallocation comes with the record's end when it has arrived by
  // then (the partner sends it apart), else with the next receive.
  if (r.what_rcvd[0] == 0) {
    r = receive(conv, buf, 4);
    EXPECT_EQ(r.dlen, 0);
  }
  EXPECT_EQ(r.what_rcvd[0], AP_WR_CONFIRM_DEALLOCATE);
  EXPECT_EQ(verb(APPC_CONFIRMED, conv).primary_rc, AP_OK);
  r = receive(conv, buf, 4);
  EXPECT_EQ(r.primary_rc, AP_DEALLOC_NORMAL);
  verb(APPC_DEALLOCATE, conv, 1);
}

TEST_F(SnaAppcVerbs, PartnerClosingMidFrameFailsTheConversation) {
  start([](int fd) {
    const std::string f = encode_appc(pf(appc_kind::data, 0, "ABCDEFGH"));
    ::send(fd, f.data(), 7, MSG_NOSIGNAL);
  });
  appc_verb t{};
  tp(t);
  const uint32_t conv = allocate(t.tp_id);
  ASSERT_NE(conv, 0u);
  char buf[16];
  appc_verb r = receive(conv, buf, sizeof buf);
  EXPECT_EQ(r.primary_rc, AP_CONV_FAILURE_NO_RETRY);
  EXPECT_EQ(verb(APPC_SEND_DATA, conv).primary_rc, AP_CONV_FAILURE_NO_RETRY);
  verb(APPC_DEALLOCATE, conv, 1);
}

TEST_F(SnaAppcVerbs, ConfirmationRequestToSendAndSendError) {
  start([](int fd) {
    appc_frame f;
    read_appc(fd, f);  // data
    read_appc(fd, f);  // confirm
    write_appc(fd, pf(appc_kind::request_to_send));
    write_appc(fd, pf(appc_kind::confirmed));
    read_appc(fd, f);  // confirm
    write_appc(fd, pf(appc_kind::send_error, 0));
    read_appc(fd, f);  // send error from the node
    if (f.kind == appc_kind::send_error && f.flag == 1) write_appc(fd, pf(appc_kind::deallocate, 2));
    read_appc(fd, f);
  });
  appc_verb t{};
  tp(t);
  const uint32_t conv = allocate(t.tp_id);
  ASSERT_NE(conv, 0u);
  appc_verb s{};
  s.opcode = APPC_SEND_DATA;
  s.conv_id = conv;
  s.type = 2;  // with confirmation
  char d[] = "X";
  s.dptr = d;
  s.dlen = 1;
  APPC(&s);
  EXPECT_EQ(s.primary_rc, AP_OK);
  EXPECT_EQ(s.rts_rcvd, 1);
  EXPECT_EQ(verb(APPC_CONFIRM, conv).primary_rc, AP_PROG_ERROR_PURGING);
  EXPECT_EQ(verb(APPC_SEND_ERROR, conv, 1).primary_rc, AP_OK);
  char buf[4];
  EXPECT_EQ(receive(conv, buf, sizeof buf).primary_rc, AP_DEALLOC_ABEND_PROG);
  verb(APPC_DEALLOCATE, conv, 1);
}

TEST_F(SnaAppcVerbs, ReceiveAllocateTakesAnIncomingConversation) {
  int tport = 0;
  const int probe = listen_any(tport);
  ::close(probe);
  start([](int) {}, 0, 0, tport);
  std::thread client([&] {
    for (int i = 0; i < 500; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(tport));
      if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        appc_frame at;
        at.kind = appc_kind::attach;
        at.tp_name = ebcdic("TELLER", 64);
        at.user_id = ebcdic("JUAN", 10);
        at.lu_name = ebcdic("NETB.HOSTLU", 17);
        at.sync_level = 0;
        at.conv_type = 0;
        write_appc(fd, at);
        appc_frame ans;
        read_appc(fd, ans);
        write_appc(fd, pf(appc_kind::data, 0, "REQ"));
        appc_frame f;
        read_appc(fd, f);
        ::close(fd);
        return;
      }
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  appc_verb v{};
  v.opcode = APPC_RECEIVE_ALLOCATE;
  std::memcpy(v.tp_name, ebcdic("TELLER", 64).data(), 64);
  APPC(&v);
  ASSERT_EQ(v.primary_rc, AP_OK);
  EXPECT_EQ(v.sync_level, 0);
  EXPECT_EQ(v.opext, 0);
  EXPECT_EQ(std::string(v.fqplu_name, 17), ebcdic("NETB.HOSTLU", 17));
  appc_verb p{};
  p.opcode = APPC_GET_TP_PROPERTIES;
  std::memcpy(p.tp_id, v.tp_id, 8);
  APPC(&p);
  EXPECT_EQ(std::string(p.user_id, 10), ebcdic("JUAN", 10));  // the server TP's user from its attach
  char buf[8];
  appc_verb r = receive(v.conv_id, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, r.dlen), "REQ");
  verb(APPC_DEALLOCATE, v.conv_id, 1);
  client.join();
  // A TP the node table does not name.
  appc_verb u{};
  u.opcode = APPC_RECEIVE_ALLOCATE;
  std::memcpy(u.tp_name, ebcdic("OTHER", 64).data(), 64);
  APPC(&u);
  EXPECT_EQ(u.secondary_rc, AP_UNKNOWN_TP);
}

TEST_F(SnaAppcVerbs, DeactivatedLinkAbendsTheConversation) {
  start([](int fd) {
    appc_frame f;
    while (read_appc(fd, f)) {
    }
  });
  appc_verb t{};
  tp(t);
  const uint32_t conv = allocate(t.tp_id);
  ASSERT_NE(conv, 0u);
  uint8_t d[sna_deact_size] = {};
  d[0] = 0x2C;
  std::memcpy(d + 18, "LINKP", 5);
  APPC(d);
  EXPECT_EQ(d[5], 0);
  char buf[4];
  EXPECT_EQ(receive(conv, buf, sizeof buf).primary_rc, AP_DEALLOC_ABEND_SVC);
  verb(APPC_DEALLOCATE, conv, 1);
}

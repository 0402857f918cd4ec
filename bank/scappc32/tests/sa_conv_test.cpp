// SCAPPC32's conversations against a partner node: allocation items, data
// forms, the turn, confirmations, time-outs and deallocation as the
// partner sees it.
#include "appcpeer_sim.h"
#include "sa_peer.h"

using namespace veq::sna;
using Scappc32Conv = SaPeer;

namespace {
const char *kLocal = "LTP=TELLER,LLU=LOCAL1";
}

TEST_F(Scappc32Conv, AllocateSendsTheAttachAndDataAsGiven) {
  start([this](int fd) { drain(fd); });
  const std::string pwfile = dir_ + "/pw";
  std::ofstream(pwfile) << "SECRETO\n";
  uint32_t conv = 0;
  const std::string partner =
      "PLU=HOSTP,PTP=BANKTP,MODENAME=#INTER,SECURITY=PGM,USER=ANA,PASSWD=@" + pwfile + ",CONVMODE=FLUSH,TYPE=BASIC";
  ASSERT_EQ(CONV_allocate(&conv, kLocal, partner.c_str()), 0u);
  EXPECT_EQ(CONV_state(conv), SA_SEND);
  EXPECT_EQ(CONV_mode(conv), SA_FLUSH);
  EXPECT_EQ(CONV_type(conv), 0);
  EXPECT_STREQ(CONV_ptpName(conv), "BANKTP");
  uint8_t data[] = "!AB*CD";
  const uint32_t b = BUFFER_new(SA_EXTERNAL, data, 6, 0, 0);
  EXPECT_EQ(CONV_send(conv, b), 0u);
  HANDLE_delete(b);
  const uint32_t tp = CONV_ltp(conv);
  EXPECT_STREQ(TP_name(tp), "TELLER");
  EXPECT_STREQ(TP_luAlias(tp), "LOCAL1");
  EXPECT_EQ(std::string(HANDLE_trc(conv)).substr(0, 41), "{CONV basic flush send 00000001 PLU=HOSTP");
  HANDLE_delete(conv);  // in send state and flush mode: deallocate type 1
  join();
  EXPECT_EQ(attach_.tp_name, sa_ebcdic("BANKTP", 64));
  EXPECT_EQ(attach_.mode_name, sa_ebcdic("#INTER", 8));
  EXPECT_EQ(attach_.security, 2);
  EXPECT_EQ(attach_.user_id, sa_ebcdic("ANA", 10));
  EXPECT_EQ(attach_.password, sa_ebcdic("SECRETO", 10));
  ASSERT_EQ(got_.size(), 2u);
  EXPECT_EQ(got_[0].bytes, std::string("AB\0CD", 5));
  EXPECT_EQ(got_[1].kind, appc_kind::deallocate);
  EXPECT_EQ(got_[1].flag, 0);
  TP_ended(tp, 0);
  HANDLE_delete(tp);
}

TEST_F(Scappc32Conv, BadItemsAllocateNothing) {
  start([](int) {});
  const struct {
    const char *partner;
    uint32_t sec;
    const char *text;
  } rows[] = {
      {"PLU=HOSTP,PTP=X,SYNCLEVEL=ALL", 1, "Bad sync level"},
      {"PLU=HOSTP,PTP=X,TYPE=2", 2, "Bad conversation type"},
      {"PLU=HOSTP,PTP=X,SECURITY=3", 3, "Bad security option"},
      {"PLU=HOSTP,PTP=X,CONVMODE=4", 4, "Bad conversation mode"},
  };
  for (const auto &r : rows) {
    uint32_t conv = 77;
    const uint32_t e = CONV_allocate(&conv, kLocal, r.partner);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(conv, 0u);
    EXPECT_EQ(ERROR_primrc(e), 0x5F00);
    EXPECT_EQ(ERROR_secrc(e), r.sec);
    EXPECT_STREQ(ERROR_text(e), r.text);
    HANDLE_delete(e);
  }
  // A refused attach comes back with the partner's codes.
  ::shutdown(lfd_, SHUT_RDWR);
}

TEST_F(Scappc32Conv, TxnModePassesTheTurnAndReceivesTheAnswer) {
  start([this](int fd) {
    appc_frame f;
    in(fd, f);  // data
    in(fd, f);  // turn
    write_appc(fd, pf(appc_kind::data, 0, std::string("OK\0YES", 6)));
    write_appc(fd, pf(appc_kind::turn));
    drain(fd);
  });
  uint32_t conv = 0;
  ASSERT_EQ(CONV_allocate(&conv, kLocal, "PLU=HOSTP,PTP=BANKTP"), 0u);  // CONVMODE TXN by default
  const uint32_t b = BUFFER_new(SA_HEAP, "REQUEST", 0, 64, 0);
  ASSERT_EQ(CONV_send(conv, b), 0u);
  EXPECT_EQ(CONV_state(conv), SA_RECEIVE);
  uint8_t ind = 0;
  ASSERT_EQ(CONV_receive(conv, b, &ind, 10), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b)), BUFFER_length(b)), "OK\\YES");  // NUL as '\'
  if (!(ind & 4)) {
    ASSERT_EQ(CONV_receive(conv, b, &ind, 10), 0u);
  }
  EXPECT_NE(ind & 4, 0);
  EXPECT_EQ(CONV_state(conv), SA_SEND);
  HANDLE_delete(b);
  const uint32_t tp = CONV_ltp(conv);
  HANDLE_delete(conv);
  join();
  ASSERT_GE(got_.size(), 3u);
  EXPECT_EQ(got_[1].kind, appc_kind::turn);
  EXPECT_EQ(got_.back().kind, appc_kind::deallocate);
  EXPECT_EQ(got_.back().flag, 0);
  HANDLE_delete(tp);
}

TEST_F(Scappc32Conv, ConfirmedDeallocationWithAndWithoutData) {
  start([this](int fd) {
    appc_frame f;
    in(fd, f);  // data
    in(fd, f);  // turn
    write_appc(fd, pf(appc_kind::data, 0, "LAST"));
    write_appc(fd, pf(appc_kind::deallocate, 1));
    in(fd, f);  // confirmed
  });
  uint32_t conv = 0;
  ASSERT_EQ(CONV_allocate(&conv, kLocal, "PLU=HOSTP,PTP=BANKTP"), 0u);
  const uint32_t b = BUFFER_new(SA_HEAP, "Q", 0, 64, 0);
  ASSERT_EQ(CONV_send(conv, b), 0u);
  uint8_t ind = 0;
  uint32_t e = CONV_receive(conv, b, &ind, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b)), BUFFER_length(b)), "LAST");
  if (e == 0 && CONV_state(conv) != SA_RESET) {
    // The deallocation came after the record was taken.
    e = CONV_receive(conv, b, &ind, 10);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(ERROR_primrc(e), 0x0900);
    EXPECT_STREQ(ERROR_text(e), "Normal deallocation from peer");
    HANDLE_delete(e);
  } else {
    EXPECT_EQ(e, 0u);  // with the data: no error
  }
  EXPECT_EQ(CONV_state(conv), SA_RESET);
  join();
  EXPECT_EQ(got_.back().kind, appc_kind::confirmed);
  HANDLE_delete(b);
  HANDLE_delete(conv);
}

TEST_F(Scappc32Conv, TimeoutLeavesPendingPostAndRequestToSendPurgesIt) {
  start([this](int fd) { drain(fd); });
  uint32_t conv = 0;
  ASSERT_EQ(CONV_allocate(&conv, kLocal, "PLU=HOSTP,PTP=BANKTP,CONVMODE=FLUSH"), 0u);
  veq::kernel::manual_clock c;
  scappc32_set_clock(&c);
  const uint32_t b = BUFFER_new(SA_HEAP, nullptr, 0, 16, 0);
  uint8_t ind = 0;
  uint32_t e = CONV_receive(conv, b, &ind, 30);  // the partner never answers
  ASSERT_NE(e, 0u);
  EXPECT_EQ(ERROR_primrc(e), 0x6300);
  EXPECT_STREQ(ERROR_text(e), "Timeout in RECEIVE_AND_POST");
  HANDLE_delete(e);
  EXPECT_EQ(CONV_state(conv), SA_PENDING_POST);
  scappc32_set_clock(nullptr);
  EXPECT_EQ(CONV_requestToSend(conv), 0u);
  EXPECT_EQ(CONV_state(conv), SA_SEND);
  HANDLE_delete(b);
  const uint32_t tp = CONV_ltp(conv);
  HANDLE_delete(conv);
  join();
  // The partner saw the turn, the purge and the deallocation.
  ASSERT_EQ(got_.size(), 3u);
  EXPECT_EQ(got_[0].kind, appc_kind::turn);
  EXPECT_EQ(got_[1].kind, appc_kind::send_error);
  EXPECT_EQ(got_[2].kind, appc_kind::deallocate);
  HANDLE_delete(tp);
}

TEST_F(Scappc32Conv, DeallocationTypeByStateAndMode) {
  // In receive state a mapped conversation abends (type 5); the partner sees
  // an abend.
  start([this](int fd) { drain(fd); });
  uint32_t conv = 0;
  ASSERT_EQ(CONV_allocate(&conv, kLocal, "PLU=HOSTP,PTP=BANKTP,CONVMODE=FLUSH"), 0u);
  ASSERT_EQ(CONV_prepareToReceive(conv), 0u);
  const uint32_t tp = CONV_ltp(conv);
  HANDLE_delete(conv);
  join();
  ASSERT_EQ(got_.size(), 2u);
  EXPECT_EQ(got_[1].kind, appc_kind::deallocate);
  EXPECT_EQ(got_[1].flag, 2);
  HANDLE_delete(tp);
}

TEST_F(Scappc32Conv, OneTpStartedForTwoClients) {
  start([](int) {});
  uint32_t a = 0, b = 0;
  ASSERT_EQ(TP_client(&a, "TELLER", "LOCAL1"), 0u);
  ASSERT_EQ(TP_client(&b, "TELLER", "LOCAL1"), 0u);
  EXPECT_EQ(a, b);
  uint32_t c = 0;
  ASSERT_EQ(TP_client(&c, "OTHER", "LOCAL1"), 0u);
  EXPECT_NE(c, a);
  EXPECT_EQ(TP_type(a), 0);
  EXPECT_STREQ(TP_luName(a), "VEQNET.LOCAL1");
  const std::string d = HANDLE_trc(a);
  EXPECT_EQ(d.substr(0, 18), "{TP client TELLER ");
  EXPECT_NE(d.find(") LU=VEQNET.LOCAL1 (alias=LOCAL1)}"), std::string::npos) << d;
  TP_ended(a, 0);
  EXPECT_EQ(TP_state(a), 1);
  uint32_t again = 0;
  ASSERT_EQ(TP_client(&again, "TELLER", "LOCAL1"), 0u);  // an ended TP is not found again
  EXPECT_NE(again, a);
  HANDLE_delete(a);
  HANDLE_delete(again);
  HANDLE_delete(c);
  ::shutdown(lfd_, SHUT_RDWR);
}

TEST_F(Scappc32Conv, NoPartnerTpWaitsForAnIncomingConversationAndItsTpEnds) {
  int tport = 0;
  ::close(sa_listen(tport));
  start([](int) {}, 0, 0, tport);
  // The partner node allocates to TELLER once it waits, sends a record and
  // deallocates.
  appc_peer client("allocate " + std::to_string(tport) + " TELLER user=JUAN lu=NETB.HOSTLU\n"
                   "answer\nrecord HI\ndeallocate\n");
  ASSERT_EQ(client.errors(), 0);
  ASSERT_GT(client.start(0), 0);
  uint32_t conv = 0;
  ASSERT_EQ(CONV_allocate(&conv, "LTP=TELLER", "PLU=HOSTP"), 0u);
  EXPECT_EQ(CONV_state(conv), SA_RECEIVE);
  const uint32_t tp = CONV_ltp(conv);
  EXPECT_EQ(TP_type(tp), 1);
  EXPECT_STREQ(TP_userID(tp), "JUAN");
  const uint32_t b = BUFFER_new(SA_HEAP, nullptr, 0, 16, 0);
  uint8_t ind = 0;
  EXPECT_EQ(CONV_receive(conv, b, &ind, 10), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b)), BUFFER_length(b)), "HI");
  const uint32_t e = CONV_receive(conv, b, &ind, 10);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(ERROR_primrc(e), 0x0900);
  HANDLE_delete(e);
  // The conversation reset: its server TP has ended.
  EXPECT_EQ(CONV_state(conv), SA_RESET);
  EXPECT_EQ(TP_state(tp), 1);
  // A verb in reset state: 0x7E00 becomes 0x7700.
  const uint32_t w = CONV_flush(conv);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(ERROR_primrc(w), 0x7700);
  HANDLE_delete(w);
  HANDLE_delete(b);
  HANDLE_delete(conv);
  HANDLE_delete(tp);
  client.drained();
  EXPECT_EQ(client.record(), std::vector<std::string>{"answer 0000 00000000"});
}

TEST_F(Scappc32Conv, PartnerChecksThePasswordOfTheAttach) {
  appc_peer peer("password SECRETO\nanswer *\nturn\n");
  const int port = peer.start(0);
  ASSERT_GT(port, 0);
  start([](int) {});
  std::ofstream(dir_ + "/node.txt") << "link LINKQ 127.0.0.1 " << port << "\nplu HOSTQ LINKQ\n";
  sna_node_reload();
  const struct {
    const char *security;
    uint32_t primary;
  } cases[] = {
      {",SECURITY=PGM,USER=ANA,PASSWD=SECRETO", 0},
      {",SECURITY=PGM,USER=ANA,PASSWD=OTRO", 0x0F08},
      {"", 0x0F08},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.security);
    uint32_t conv = 0;
    const uint32_t e = CONV_allocate(&conv, kLocal, (std::string("PLU=HOSTQ,PTP=BANKTP") + c.security).c_str());
    if (c.primary == 0) {
      ASSERT_EQ(e, 0u);
      HANDLE_delete(conv);
    } else {
      ASSERT_NE(e, 0u);
      EXPECT_EQ(ERROR_primrc(e), c.primary);
      HANDLE_delete(e);
    }
  }
  peer.drained();
  // The partner's record shows the user, never the password.
  for (const auto &l : peer.record()) EXPECT_EQ(l.find("SECRETO"), std::string::npos) << l;
}

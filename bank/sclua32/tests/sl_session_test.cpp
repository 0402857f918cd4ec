// SCLUA32 against the host simulator: the start and end sequences unit by
// unit, data chains and their answers, responses and the codes of failures.
#include <cstring>

#include "sl_fixture.h"

using Sclua32Session = SlHost;

TEST_F(Sclua32Session, Lu0StartAndEndUnitByUnit) {
  start("");
  uint32_t sd = 0;
  ASSERT_EQ(open0(sd), 0);
  EXPECT_GE(sd, 1u);
  uint32_t sec = 0;
  ASSERT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  EXPECT_EQ(sd, 0u);
  host_->drained();
  // The first frame names the LU; ACTLU answered.
  ASSERT_FALSE(host_->record().empty());
  EXPECT_EQ(host_->record()[0], "00 000000000000 000000 " + std::string("4C55304120202020"));
  // INITSELF: X'010681', X'00', eight X'40', X'F3', length, name, three X'00'.
  auto init = units("010681");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].substr(0, 2), "04");
  EXPECT_NE(init[0].find(" 010681004040404040404040F305" + kCicsa + "000000"), std::string::npos) << init[0];
  // BIND answered with its request code, STSN with X'50' in its second byte, SDT.
  EXPECT_EQ(units("31").size(), 1u);
  auto stsn = units("A2");
  ASSERT_EQ(stsn.size(), 1u);
  EXPECT_NE(stsn[0].find(" A250"), std::string::npos) << stsn[0];
  EXPECT_EQ(units("A0").size(), 1u);
  auto term = units("010683");
  ASSERT_EQ(term.size(), 1u);
  EXPECT_NE(term[0].find(" 01068374F305" + kCicsa), std::string::npos) << term[0];
  EXPECT_EQ(units("3201").size(), 1u);  // UNBIND answered
}

TEST_F(Sclua32Session, Lu2SendsHostApplicationOnceAndEndsWithRshutd) {
  start("uss WELCOME\n");
  uint32_t sd = 0;
  ASSERT_EQ(open0(sd, "LU2A", "CICSA", 2), 0);
  auto sscp = units(kCicsa);
  ASSERT_EQ(sscp.size(), 1u);
  EXPECT_EQ(sscp[0].substr(0, 2), "04");
  EXPECT_TRUE(units("010681").empty());
  uint32_t sec = 0;
  ASSERT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  host_->drained();
  auto rshutd = units("C2");
  ASSERT_EQ(rshutd.size(), 1u);
  EXPECT_EQ(rshutd[0].substr(0, 2), "02");
  EXPECT_TRUE(units("010683").empty());
}

TEST_F(Sclua32Session, DataChainAndThreeUnitAnswer) {
  start("chain\ntext 000000 ONE\ntext 000000 TWO\ntext 018020 THREE\n");
  uint32_t sd = 0;
  ASSERT_EQ(open0(sd), 0);
  char req[] = "\xC8\xC5\xD3\xD3\xD6";  // HELLO
  uint32_t sec = 0;
  ASSERT_EQ(SC_SEND(sd, 1, req, 5, &sec), 0);
  auto sent = units("C8C5D3D3D6");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(" 0380A0 "), std::string::npos) << sent[0];  // ONLY of LU 0
  const char *want[] = {"ONE", "TWO", "THREE"};
  for (int i = 0; i < 3; ++i) {
    char buf[64];
    int32_t len = sizeof buf;
    ASSERT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), 0) << i;
    char text[64] = {};
    uint32_t csec = 0;
    ASSERT_EQ(SC_EB2ASC(buf, text, len, &csec), 0);
    EXPECT_STREQ(text, want[i]);
    if (i == 2) {
      EXPECT_EQ(sec & 0x01, 0x01u);            // end of chain
      EXPECT_EQ((sec >> 16) & 0x20, 0x20u);    // change of direction
    }
  }
  ASSERT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
}

TEST_F(Sclua32Session, NegativeResponsesAndExpeditedRequest) {
  start("chain\nrsp- 08190000\nchain\nrsp- 08010000\nchain\nnorsp\nexp C9000102\n");
  uint32_t sd = 0;
  ASSERT_EQ(open0(sd), 0);
  char req[] = "\xC1";
  struct {
    uint16_t prc;
    uint32_t sec;
  } rows[] = {{SC_ERR_NEGIMS, 0x08190000}, {SC_ERR_NEGVTAM, 0x08010000}, {SC_ERR_SEND_RCV_EXP, 0xC9000102}};
  for (const auto &row : rows) {
    uint32_t sec = 0;
    EXPECT_EQ(SC_SEND(sd, 1, req, 1, &sec), row.prc);
    EXPECT_EQ(sec, row.sec);
  }
  uint32_t sec = 0;
  SC_CLOSE(&sd, 1, &sec);
}

TEST_F(Sclua32Session, LostLinkFailsTheSession) {
  start("chain\nnorsp\ndrop\n");
  uint32_t sd = 0;
  ASSERT_EQ(open0(sd), 0);
  char req[] = "\xC1";
  uint32_t sec = 0;
  EXPECT_EQ(SC_SEND(sd, 1, req, 1, &sec), LUA_SESSION_FAILURE);
  char buf[64];
  int32_t len = sizeof buf;
  EXPECT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), SC_ERR_SESSION_CLOSE);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
}

TEST_F(Sclua32Session, ReceiveTimesOutOnTheInjectedClock) {
  start("");
  uint32_t sd = 0;
  ASSERT_EQ(open0(sd), 0);
  veq::kernel::manual_clock c;
  sclua32_set_clock(&c);
  char buf[64];
  int32_t len = sizeof buf;
  uint32_t sec = 0;
  EXPECT_EQ(SC_RECEIVE(sd, buf, &len, 60000, &sec), SC_ERR_TIMEOUT);
  EXPECT_EQ(len, 0);
  sclua32_set_clock(nullptr);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
}

TEST_F(Sclua32Session, HostThatNeverActivatesTimesOut) {
  start("noactlu\n");
  veq::kernel::manual_clock c;
  sclua32_set_clock(&c);
  uint32_t sd = 0;
  EXPECT_EQ(open0(sd), SC_ERR_TIMEOUT);
  EXPECT_EQ(sd, 0u);
  sclua32_set_clock(nullptr);
}

TEST_F(Sclua32Session, RefusedInitselfEndsTheOpen) {
  start("sense 08010000\n");
  uint32_t sd = 0, sid = 0, sec = 0;
  EXPECT_EQ(SC_OPEN(&sd, 0, "LU0A", "CICSA", 5000, &sid, &sec), SC_ERR_NEGVTAM);
  EXPECT_EQ(sec, 0x08010000u);
  EXPECT_EQ(sd, 0u);
}

TEST_F(Sclua32Session, UnknownCloseModeStillEndsTheSession) {
  start("");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  EXPECT_EQ(SC_CLOSE(&sd, 2, &sec), SC_ERR_CLOSE_MODE);
  EXPECT_EQ(sd, 0u);
  host_->drained();
  auto term = units("010683");
  ASSERT_EQ(term.size(), 1u);
  EXPECT_NE(term[0].find(" 01068354"), std::string::npos) << term[0];  // forced
  // The LU is free again: a new session opens.
  ASSERT_EQ(open0(sd), 0);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
}

TEST_F(Sclua32Session, ManualResponseModeBlocksUntilAnswered) {
  start("chain\nunit 038000 C1C2\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  char two[] = "2";
  void *list[] = {two};
  ASSERT_EQ(SC_SET(sd, 8, list), 0);
  char req[] = "\xC1";
  ASSERT_EQ(SC_SEND(sd, 1, req, 1, &sec), 0);
  char buf[64];
  int32_t len = sizeof buf;
  ASSERT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), 0);
  EXPECT_EQ(SC_SEND(sd, 1, req, 1, &sec), LUA_STATE_CHECK);
  EXPECT_EQ(sec, 0x200A0000u);
  len = sizeof buf;
  EXPECT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), LUA_STATE_CHECK);
  char nothing[] = "";
  ASSERT_EQ(SC_SEND(sd, 2, nothing, 0, &sec), 0);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
}

TEST_F(Sclua32Session, ArgumentChecks) {
  start("");
  uint32_t sd = 0, sid = 0, sec = 0;
  EXPECT_EQ(SC_OPEN(&sd, 0, "LU0ABCDEF", "CICSA", 5000, &sid, &sec), SC_ERR_LUNAME);
  EXPECT_NE(sd, 0u);  // a record made and not opened
  EXPECT_EQ(SC_OPEN(&sd, 0, "LU0A", "A23456789012345678901", 5000, &sid, &sec), SC_ERR_HOSTAPP);
  EXPECT_EQ(SC_OPEN(&sd, 0, "LU0A", "CICSA", 5000, &sid, nullptr), SC_ERR_SECRC);
  ASSERT_EQ(SC_OPEN(&sd, 0, "LU0A", "A2345678901234567890", 5000, &sid, &sec), 0);
  EXPECT_EQ(SC_OPEN(&sd, 0, "LU0A", "CICSA", 5000, &sid, &sec), SC_ERR_ALREADY_OPEN);
  EXPECT_EQ(units("010681").size(), 1u);  // no second INITSELF
  EXPECT_EQ(SC_SEND(sd, 1, nullptr, 0, &sec), SC_ERR_SECRC);
  EXPECT_EQ(SC_SEND(sd, 2, nullptr, 0, &sec), SC_ERR_SECRC);
  void *diag[1] = {nullptr};
  ASSERT_EQ(SC_CONTROL(sd, 3, diag), 0);
  ASSERT_NE(diag[0], nullptr);
  EXPECT_NE(std::strstr(static_cast<char *>(diag[0]), "SC_SEND"), nullptr);
  EXPECT_NE(std::strstr(static_cast<char *>(diag[0]), "** Erreur ** prc=6500  src=00000000"), nullptr);
  std::free(diag[0]);
  ASSERT_EQ(SC_CONTROL(sd, 3, diag), 0);
  EXPECT_EQ(diag[0], nullptr);
  char buf[8];
  int32_t len = 8;
  EXPECT_EQ(SC_RECEIVE(sd, buf, nullptr, 0, &sec), SC_ERR_SECRC);
  EXPECT_EQ(SC_RECEIVE(sd, nullptr, &len, 0, &sec), SC_ERR_SECRC);
  EXPECT_EQ(SC_RECEIVE(99, buf, &len, 0, &sec), SC_ERR_DESCRIPTOR);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), SC_ERR_DESCRIPTOR);
}

TEST_F(Sclua32Session, TwentyOneSessions) {
  start("");
  uint32_t sds[20] = {};
  for (auto &s : sds) ASSERT_EQ(SC_SESS_INIT(&s, 0), 0);
  uint32_t extra = 0;
  EXPECT_EQ(open0(extra), SC_ERR_OS2);
  uint32_t sec = 0;
  for (auto &s : sds) SC_CLOSE(&s, 0, &sec);
}

TEST_F(Sclua32Session, OptionsAndCommands) {
  start("chain\nunit 039000 C1\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  char opt1[] = "1028";  // FIRST with ECI (0x08) and DR1I (0x20)
  void *l1[] = {opt1};
  EXPECT_EQ(SC_SET(sd, 1, l1), 0);
  int32_t timer = 4000;
  void *l2[] = {&timer};
  EXPECT_EQ(SC_SET(sd, 2, l2), 0);
  uint8_t proc = 2;
  void *l4[] = {&proc};
  EXPECT_EQ(SC_SET(sd, 4, l4), 0);
  char bad[] = "7";
  void *l8[] = {bad};
  EXPECT_EQ(SC_SET(sd, 8, l8), 1);
  EXPECT_EQ(SC_SET(sd, 5, l8), 1);
  EXPECT_EQ(SC_CONTROL(sd, 11, nullptr), 1);
  char req[] = "\xC1";
  ASSERT_EQ(SC_SEND(sd, 1, req, 1, &sec), 0);
  // The next send goes back to ONLY.
  EXPECT_EQ(SC_CONTROL(sd, 1, nullptr), 0);  // RTR before the next read
  char buf[16];
  int32_t len = sizeof buf;
  ASSERT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), 0);
  // Commands 8 and 9: a length beyond the data is bounded by the text.
  char n[] = "500";
  char *d = static_cast<char *>(std::malloc(4));  // a sense of four bytes, a length far beyond
  std::memcpy(d, "\x08\x01\x00\x00", 4);
  void *l9[] = {n, d};
  EXPECT_EQ(SC_CONTROL(sd, 9, l9), 0);
  std::free(d);
  EXPECT_EQ(SC_CONTROL(sd, 10, nullptr), 0);
  EXPECT_EQ(SC_CONTROL(sd, 7, nullptr), 0);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  host_->drained();
  auto sent = units("C1");
  ASSERT_EQ(sent.size(), 2u);  // the data and SHUTC
  EXPECT_NE(sent[0].find(" 018000 "), std::string::npos) << sent[0];
  EXPECT_EQ(sent[1].substr(0, 2), "02");
  EXPECT_EQ(units("05").size(), 1u);     // RTR
  EXPECT_EQ(units("83").size(), 1u);     // CANCEL
  auto neg = units("08010000");  // the negative response carries the whole sense, no more
  ASSERT_EQ(neg.size(), 1u);
  EXPECT_EQ(neg[0].substr(neg[0].rfind(' ')), " 08010000");
  EXPECT_EQ(units("C2").size(), 1u);  // close procedure 2: RSHUTD
}

TEST_F(Sclua32Session, StartRetriesRuiInitOnceAfterALostLink) {
  start("dropfirst\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  host_->drained();
  EXPECT_EQ(units("4C55304120202020").size(), 2u);  // two first frames: the retry
}

TEST_F(Sclua32Session, ExceptionOnlyDataIsNeverAnswered) {
  start("chain\nunit 039000 C1\nchain\nunit 039000 C2\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  char two[] = "2";
  void *manual[] = {two};
  ASSERT_EQ(SC_SET(sd, 8, manual), 0);
  char req[] = "\xC1";
  char buf[16];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(SC_SEND(sd, 1, req, 1, &sec), 0);
    int32_t len = sizeof buf;
    ASSERT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), 0);  // nothing pending even in MANUAL mode
  }
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  host_->drained();
  for (const auto &l : host_->record()) EXPECT_NE(l.substr(0, 2) + l.substr(17, 2), "0183") << l;  // no LU response
}

TEST_F(Sclua32Session, VerboseFiveDumpsTheVerbs) {
  start("chain\nrsp- 08010000\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  char five[] = "5";
  void *l[] = {five};
  ASSERT_EQ(SC_CONTROL(sd, 6, l), 0);
  char req[] = "\xC1";
  EXPECT_EQ(SC_SEND(sd, 1, req, 1, &sec), SC_ERR_NEGVTAM);
  void *diag[1] = {nullptr};
  ASSERT_EQ(SC_CONTROL(sd, 3, diag), 0);
  ASSERT_NE(diag[0], nullptr);
  const std::string text = static_cast<char *>(diag[0]);
  std::free(diag[0]);
  EXPECT_NE(text.find("Retour Rui"), std::string::npos) << text;  // the last dump: the read of the response, done at once
  EXPECT_NE(text.find("Receive lun:"), std::string::npos) << text;
  EXPECT_NE(text.find("buffer:\r\n 0000   08 01 00 00  "), std::string::npos) << text;
  char one[] = "1";
  void *l1[] = {one};
  SC_CONTROL(sd, 6, l1);
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
}

TEST_F(Sclua32Session, DeactivatedLinkFailsTheNextReceive) {
  start("");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  uint8_t v[sna_deact_size] = {};
  v[0] = 0x2C;
  std::memcpy(v + 18, "LINKA", 5);
  APPC(v);
  EXPECT_EQ(v[5], 0);
  char buf[16];
  int32_t len = sizeof buf;
  EXPECT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), LUA_SESSION_FAILURE);
  char p[40], s[40];
  SC_ERR_MESS(LUA_SESSION_FAILURE, sec, p, s);
  EXPECT_STREQ(p, "LUA_SESSION_FAILURE          ");
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
}

TEST_F(Sclua32Session, FastPathPutsAnRtrBeforeTheSecondRead) {
  start("chain\nunit 019000 C1\nunit 039000 C2\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  char one[] = "1";
  void *l[] = {one};
  ASSERT_EQ(SC_SET(sd, 6, l), 0);
  char req[] = "\xC1";
  ASSERT_EQ(SC_SEND(sd, 1, req, 1, &sec), 0);
  char buf[16];
  int32_t len = sizeof buf;
  ASSERT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), 0);
  EXPECT_TRUE(units("05").empty());
  len = sizeof buf;
  ASSERT_EQ(SC_RECEIVE(sd, buf, &len, 5000, &sec), 0);
  EXPECT_EQ(static_cast<uint8_t>(buf[0]), 0xC2);
  EXPECT_EQ(SC_CLOSE(&sd, 1, &sec), 0);
  host_->drained();
  EXPECT_EQ(units("05").size(), 1u);  // one RTR, before the second read
}

namespace {
veq::sna::host_sim *g_held = nullptr;
// Lets the held host send its unit and waits (in real time) until the node
// has completed the read with it: the purge that follows finds nothing to
// purge.
void release_and_complete(lua_verb_record *read) {
  g_held->release();
  read->post_handle->wait(std::chrono::seconds(10));
}
}  // namespace

TEST_F(Sclua32Session, PurgedReadThatCompletedAnywayKeepsItsUnit) {
  start("chain\nhold\ntext 038020 LATE\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  char req[] = "\xC1";
  ASSERT_EQ(SC_SEND(sd, 1, req, 1, &sec), 0);
  veq::kernel::manual_clock c;
  sclua32_set_clock(&c);
  g_held = host_.get();
  sclua32_set_timeout_hook(release_and_complete);
  char buf[16];
  int32_t len = sizeof buf;
  EXPECT_EQ(SC_RECEIVE(sd, buf, &len, 1000, &sec), 0);
  sclua32_set_timeout_hook(nullptr);
  sclua32_set_clock(nullptr);
  ASSERT_EQ(len, 4);
  char text[8] = {};
  uint32_t csec = 0;
  SC_EB2ASC(buf, text, len, &csec);
  EXPECT_STREQ(text, "LATE");
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  host_->drained();
  // The unit asked for a definite response and got it.
  bool answered = false;
  for (const auto &l : host_->record())
    if (l.rfind("01 ", 0) == 0 && l.find(" 878000 ") != std::string::npos) answered = true;
  EXPECT_TRUE(answered) << ::testing::PrintToString(host_->record());
}

TEST_F(Sclua32Session, BidWhoseWaitFailedIsWaitedForAgainNotReissued) {
  start("chain\nnorsp\nhold\nexp C9000102\nchain *\n");
  uint32_t sd = 0, sec = 0;
  ASSERT_EQ(open0(sd), 0);
  char req[] = "\xC1";
  veq::kernel::manual_clock c;
  sclua32_set_clock(&c);
  EXPECT_EQ(SC_SEND(sd, 1, req, 1, &sec), SC_ERR_TIMEOUT);
  sclua32_set_clock(nullptr);
  host_->release();
  // A second bid would be refused by the node while the first is pending;
  // the pending one is waited for and brings the expedited request.
  EXPECT_EQ(SC_SEND(sd, 1, req, 1, &sec), SC_ERR_SEND_RCV_EXP);
  EXPECT_EQ(sec, 0xC9000102u);
  EXPECT_EQ(SC_CLOSE(&sd, 1, &sec), 0);
}

// HKR's receive service in a real server with the stand-in host library:
// the escaped segment and its indicators, the receive thread's chain and
// queue, time-outs, the ready-to-receive control and the answers to the
// library's codes.
#include "hkr_fixture.h"

using namespace hkrtest;

namespace hkr_recv_test {

class HkrReceive : public Hkr {
 protected:
  // Opens the session and sends one unit, which releases the next chain.
  void open_and_ask() {
    ASSERT_EQ(allocate(), 0);
    ASSERT_EQ(call("send", {Param{{"snd_segm", "Q"}, {"snd_segm_len", "1"}}}), 0);
  }
  int receive(std::vector<std::pair<std::string, std::string>> items = {}) {
    items.push_back({"rcv_timeout", items.empty() ? "1" : "1"});
    Param p{{}};
    p.fields = items;
    return call("receive", {p});
  }
  std::string segm() const { return field("retd", "rcv_segm"); }
};

TEST_F(HkrReceive, SegmentIsEscapedWithItsIndicators) {
  start(args(), "chain\nunit 018060 41001f\n");
  open_and_ask();
  ASSERT_EQ(receive(), 0);
  EXPECT_EQ(segm(), std::string("\x41\x1F\xFF\x1F\x1F", 5));
  const std::pair<const char *, const char *> want[] = {{"rcv_segm_len", "+5"}, {"rcv_bzero", "+1"},
                                                        {"rcv_segm_no", "+0"},  {"rcv_last_segm", "+1"},
                                                        {"rcv_cdi", "+1"},      {"rcv_ebi", "+1"},
                                                        {"rcv_dri", "+1"}};
  for (auto [item, value] : want) EXPECT_EQ(field("retd", item), value) << item;
}

TEST_F(HkrReceive, IndicatorBits) {
  struct Case {
    const char *rh;
    const char *last, *dri, *ebi, *cdi;
  } cases[] = {{"000000", "+0", "+0", "+0", "+0"}, {"010000", "+1", "+0", "+0", "+0"},
               {"002000", "+0", "+1", "+0", "+0"}, {"008000", "+0", "+1", "+0", "+0"},
               {"000040", "+0", "+0", "+1", "+0"}, {"000020", "+0", "+0", "+0", "+1"}};
  std::string script;
  for (const Case &c : cases) script += std::string("chain\nunit ") + c.rh + " 41\n";
  start(args(), script);
  ASSERT_EQ(allocate(), 0);
  for (const Case &c : cases) {
    ASSERT_EQ(call("send", {Param{{"snd_segm", "Q"}, {"snd_segm_len", "1"}}}), 0);
    ASSERT_EQ(receive(), 0) << c.rh;
    EXPECT_EQ(field("retd", "rcv_last_segm"), c.last) << c.rh;
    EXPECT_EQ(field("retd", "rcv_dri"), c.dri) << c.rh;
    EXPECT_EQ(field("retd", "rcv_ebi"), c.ebi) << c.rh;
    EXPECT_EQ(field("retd", "rcv_cdi"), c.cdi) << c.rh;
    EXPECT_EQ(field("retd", "rcv_bzero"), "+0");
    if (c.last[1] == '0') {
      ASSERT_EQ(receive(), 100) << "the chain's next unit does not come";
    }
  }
}

TEST_F(HkrReceive, ChainThroughTheReceiveThread) {
  start(args(), "chain\ntext 000000 one\ntext 000000 two\ntext 010000 three\n");
  open_and_ask();
  const char *texts[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(receive({{"rcv_asynchron", "1"}}), 0) << i;
    EXPECT_EQ(segm(), texts[i]);
    EXPECT_EQ(field("retd", "rcv_segm_no"), "+" + std::to_string(i));
    EXPECT_EQ(field("retd", "rcv_last_segm"), i == 2 ? "+1" : "+0");
  }
  EXPECT_EQ(callsOf("SC_RECEIVE").size(), 3u) << "the thread received the chain: no call per request";
  EXPECT_NE(trace().find("hkr_read: tid="), std::string::npos);
  // A fourth request starts a new receive.
  EXPECT_EQ(receive({{"rcv_asynchron", "1"}}), 100);
  EXPECT_EQ(callsOf("SC_RECEIVE").size(), 4u);
  EXPECT_EQ(field("retd", "lua_primrc"), "0x6300");
}

TEST_F(HkrReceive, QueuedSegmentsAfterTheThreadEnded) {
  start(args(), "delay SC_SEND 0\nchain\ntext 000000 a\ntext 000000 b\ntext 010000 c\n");
  open_and_ask();
  ASSERT_EQ(receive({{"rcv_asynchron", "1"}}), 0);
  EXPECT_EQ(segm(), "a");
  // The thread has the rest of the chain by now or soon; the next two
  // requests take it out of the queue, whatever the items ask.
  ASSERT_EQ(receive({{"rcv_asynchron", "0"}, {"rcv_max_len", "99"}}), 0);
  EXPECT_EQ(segm(), "b");
  ASSERT_EQ(receive(), 0);
  EXPECT_EQ(segm(), "c");
  EXPECT_EQ(field("retd", "rcv_segm_no"), "+2");
  for (const auto &c : callsOf("SC_RECEIVE")) EXPECT_EQ(c.find("size=99"), std::string::npos) << c;
  EXPECT_EQ(callsOf("SC_RECEIVE").size(), 3u);
}

TEST_F(HkrReceive, SynchronousTimeOutRestartsTheCount) {
  start(args(), "chain\ntext 000000 a\ntext 000000 b\nchain\ntext 010000 c\n");
  open_and_ask();
  ASSERT_EQ(receive(), 0);
  EXPECT_EQ(field("retd", "rcv_segm_no"), "+0");
  ASSERT_EQ(receive(), 0);
  EXPECT_EQ(field("retd", "rcv_segm_no"), "+1");
  ASSERT_EQ(receive(), 100);
  ASSERT_EQ(call("send", {Param{{"snd_segm", "Q"}, {"snd_segm_len", "1"}}}), 0);
  ASSERT_EQ(receive(), 0);
  EXPECT_EQ(segm(), "c");
  EXPECT_EQ(field("retd", "rcv_segm_no"), "+0");
  EXPECT_EQ(errors().find("SC_RECEIVE() FAILED"), std::string::npos) << "a time-out leaves no record";
}

TEST_F(HkrReceive, AsynchronousWithTimeOutZeroIsSynchronous) {
  start(args(), "chain\ntext 010000 x\n");
  open_and_ask();
  ASSERT_EQ(call("receive", {Param{{"rcv_asynchron", "1"}, {"rcv_timeout", "0"}}}), 0);
  EXPECT_EQ(segm(), "x");
  EXPECT_EQ(trace().find("tid="), std::string::npos);
  EXPECT_EQ(callsOf("SC_RECEIVE")[0], "SC_RECEIVE size=512 timeout=0");
}

TEST_F(HkrReceive, UnlimitedTimeOutWaitsForTheThread) {
  // The host takes longer than the five seconds a limited wait would add.
  start(args(), "delay SC_RECEIVE 5300\nchain\ntext 010000 late\n");
  open_and_ask();
  ASSERT_EQ(call("receive", {Param{{"rcv_asynchron", "1"}, {"rcv_timeout", "-1"}}}), 0);
  EXPECT_EQ(segm(), "late");
  EXPECT_EQ(callsOf("SC_RECEIVE")[0], "SC_RECEIVE size=512 timeout=-1");
}

TEST_F(HkrReceive, TimeOutsAndSizes) {
  start(args(conf("S", "TIMER_ALLOC = 1\nTIMER_REC = -1\n")));
  ASSERT_EQ(call("init", {"S"}), 0);
  ASSERT_EQ(allocate(), 0);
  struct Case {
    std::vector<std::pair<std::string, std::string>> items;
    int answer;
    std::string call;
  } cases[] = {
      {{}, 100, "SC_RECEIVE size=512 timeout=-1"},
      {{{"rcv_timeout", "-7"}}, 100, "SC_RECEIVE size=512 timeout=-1"},
      {{{"rcv_timeout", "2"}, {"rcv_max_len", "1000"}}, 100, "SC_RECEIVE size=1000 timeout=2000"},
      {{{"rcv_timeout", "2"}, {"rcv_max_len", "10"}}, 100, "SC_RECEIVE size=1000 timeout=2000"},
      {{{"rcv_max_len", "0"}}, 98, ""},
      {{{"rcv_max_len", "10485760"}}, 98, ""},
      {{{"rcv_max_len", "many"}}, 98, ""},
      {{{"rcv_timeout", "soon"}}, 98, ""},
  };
  for (const Case &c : cases) {
    clearCalls();
    Param p{{}};
    p.fields = c.items;
    if (p.fields.empty()) p.fields.push_back({"x", "y"});
    EXPECT_EQ(call("receive", {p}), c.answer) << c.call;
    const auto r = callsOf("SC_RECEIVE");
    if (c.call.empty()) {
      EXPECT_TRUE(r.empty());
    } else {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0], c.call);
    }
  }
  EXPECT_EQ(call("receive", {"text"}), 98);
}

TEST_F(HkrReceive, ReadyToReceiveComesBeforeTheNextReceive) {
  start(args(), "fail SC_RECEIVE 1400 00000420 1\nchain\ntext 010000 x\n");
  open_and_ask();
  clearCalls();
  EXPECT_EQ(receive({{"rcv_send_rtr", "1"}}), 102);
  EXPECT_EQ(receive(), 0);
  const std::vector<std::string> want{"SC_CONTROL 1 sd=1", "SC_RECEIVE size=512 timeout=1000",
                                      "SC_RECEIVE size=512 timeout=1000"};
  std::vector<std::string> got;
  for (const auto &l : calls())
    if (l.rfind("SC_CONTROL 1", 0) == 0 || l.rfind("SC_RECEIVE", 0) == 0) got.push_back(l);
  EXPECT_EQ(got, want);
  EXPECT_NE(trace().find("WARNING - SC_RECEIVE() FAILED, prc=1400, src=00000420"), std::string::npos);
}

TEST_F(HkrReceive, FailuresOfTheLibrary) {
  struct Case {
    std::string fail;
    int answer;
    bool record;
  } cases[] = {{"5100 0", 121, true},        {"5600 0", 120, true},        {"5400 0", 110, true},
               {"7700 0", 110, true},        {"5200 0", 102, false},       {"7e00 0", 102, false},
               {"5a00 08130000", 102, false}, {"5a00 08140000", 101, true}, {"6200 00000005", 101, true},
               {"1400 11000000", 121, true}, {"0200 81000000", 110, true}, {"4242 0", 101, true}};
  std::string script;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    script += "fail SC_RECEIVE " + cases[i].fail + " " + std::to_string(i + 1) + "\n";
  start(args(), script);
  ASSERT_EQ(allocate(), 0);
  for (const Case &c : cases) {
    std::remove((tmp_ + "/HKRT.err").c_str());
    EXPECT_EQ(receive(), c.answer) << c.fail;
    EXPECT_EQ(field("retd", "lua_primrc"), "0x" + c.fail.substr(0, 4)) << c.fail;
    EXPECT_EQ(errors().find("SC_RECEIVE() FAILED") != std::string::npos, c.record) << c.fail;
  }
}

TEST_F(HkrReceive, ConversionAndItsFailure) {
  start(args(), "chain\nunit 010000 c1f1\nchain\nunit 010000 c1\nfail SC_EB2ASC 6200 9 2\n");
  open_and_ask();
  ASSERT_EQ(receive({{"rcv_convert", "1"}}), 0);
  EXPECT_EQ(segm(), "A1");
  ASSERT_EQ(call("send", {Param{{"snd_segm", "Q"}, {"snd_segm_len", "1"}}}), 0);
  EXPECT_EQ(receive({{"rcv_convert", "1"}}), 101);
  EXPECT_NE(errors().find("RECEIVE: Conversion EBCDIC to ASCII failed!"), std::string::npos);
  EXPECT_EQ(field("retd", "lua_primrc"), "0x6200");
}

TEST_F(HkrReceive, ServerGoesOnAfterBadRequests) {
  start(args(), "chain\ntext 010000 ok\n");
  EXPECT_EQ(receive(), 110);
  ASSERT_EQ(allocate(), 0);
  EXPECT_EQ(call("receive"), 98);
  EXPECT_EQ(call("send", {Param{{"snd_segm", std::string(3000, '\x1F')}, {"snd_segm_len", "999999999"}}}), 0);
  EXPECT_EQ(callsOf("SC_SEND")[0].substr(0, 24), "SC_SEND type=1 len=1500 ");
  EXPECT_EQ(receive(), 0);
  EXPECT_EQ(segm(), "ok");
}

}  // namespace hkr_recv_test

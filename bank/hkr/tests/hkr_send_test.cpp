// HKR's session and send services in a real server with the stand-in host
// library: allocate with its items and failures, send's decoding, chain
// positions, time-out, conversion and failures, control and set.
#include "hkr_fixture.h"

using namespace hkrtest;

namespace hkr_send_test {

class HkrSend : public Hkr {};

TEST_F(HkrSend, AllocatePassesItsItems) {
  start(args());
  EXPECT_EQ(call("send", {Param{{"snd_segm", "A"}, {"snd_segm_len", "1"}}}), 110) << "no session";
  ASSERT_EQ(call("allocate", {Param{{"alloc_luname", "LU01"},
                                    {"alloc_hostname", "PLU=NET.CICS PASSWD=topsecret"},
                                    {"alloc_timeout", "-4"},
                                    {"alloc_lu_type", "2"},
                                    {"alloc_rsp_mode", "manual"}}}),
            0);
  EXPECT_EQ(callsOf("SC_OPEN")[0], "SC_OPEN lu=LU01 host=PLU=NET.CICS PASSWD=topsecret type=2 timeout=-1");
  EXPECT_EQ(callsOf("SC_SET 8")[0], "SC_SET 8 sd=1 2");
  const std::string t = trace();
  EXPECT_EQ(t.find("topsecret"), std::string::npos) << "the password never reaches the trace";
  EXPECT_NE(t.find("PASSWD=********"), std::string::npos);
  EXPECT_NE(t.find("open: ErrorID = "), std::string::npos);
  EXPECT_EQ(allocate(), 0) << "already open counts as success";
  EXPECT_NE(trace().find("open: Session already open!"), std::string::npos);
  EXPECT_EQ(call("deallocate"), 0);
  EXPECT_EQ(callsOf("SC_CLOSE")[0], "SC_CLOSE mode=0");
  EXPECT_EQ(call("send", {Param{{"snd_segm", "A"}, {"snd_segm_len", "1"}}}), 110) << "closed";
}

TEST_F(HkrSend, AllocateFailuresAndTheirRecords) {
  struct Case {
    std::string fail;
    int answer;
  } cases[] = {{"6300 0", 100},       {"5300 0", 102},        {"5a00 08210001", 110}, {"5a00 08200001", 102},
               {"5500 01060401", 140}, {"5500 08000000", 110}, {"5e00 0", 110},        {"0100 0", 101}};
  for (const Case &c : cases) {
    std::remove((tmp_ + "/HKRT.err").c_str());
    start(args(), "diag the host said no\nfail SC_OPEN " + c.fail + "\n");
    EXPECT_EQ(call("allocate", {Param{{"alloc_luname", "LU01"}, {"alloc_hostname", "H PASSWD=pw1"}}}), c.answer)
        << c.fail;
    char p[8];
    std::snprintf(p, sizeof p, "0x%.4s", c.fail.c_str());
    EXPECT_EQ(field("retd", "lua_primrc"), p) << c.fail;
    EXPECT_EQ(field("retd", "alloc_sid"), "81");
    EXPECT_NE(field("retd", "lua_txt_primrc"), "<none>");
    EXPECT_NE(field("retd", "lua_txt_secrc"), "<none>");
    const std::string e = errors();
    EXPECT_NE(e.find("SC_OPEN(LUNAME=LU01,HOSTNAME=H PASSWD=********,TIMEOUT=30000ms) FAILED"), std::string::npos)
        << e;
    EXPECT_EQ(e.find("pw1"), std::string::npos);
    EXPECT_NE(e.find("prc: "), std::string::npos);
    EXPECT_NE(e.find("the host said no\n"), std::string::npos) << "the library's diagnostic text";
    servers_.back()->stop(SIGKILL);
    upx_close("h1");
  }
}

TEST_F(HkrSend, ConfiguredNamesAndTheErrorIdentification) {
  start(args(conf("S", "LUNAME = LUCONF\nHOSTNAME =\nTIMER_ALLOC = 5\nTIMER_REC = 6\n")));
  ASSERT_EQ(call("init", {"S"}), 0);
  EXPECT_EQ(call("allocate", {Param{{"x", "y"}}}), 98) << "an empty host name";
  EXPECT_TRUE(callsOf("SC_OPEN").empty());
  EXPECT_EQ(call("allocate", {"not a buffer"}), 98);
  ASSERT_EQ(call("allocate", {Param{{"alloc_luname", "OTHER"}, {"alloc_hostname", "H"}}}), 0);
  EXPECT_EQ(callsOf("SC_OPEN")[0], "SC_OPEN lu=OTHER host=H type=0 timeout=5000");
  // The first allocate set the identification for good.
  ASSERT_EQ(call("receive", {"x"}), 98);
  const std::string e = errors();
  EXPECT_NE(e.find("=== h1 - LUCONF === "), std::string::npos) << e;
  EXPECT_EQ(e.find("OTHER"), std::string::npos);
}

TEST_F(HkrSend, SegmentsAreDecodedAndSentAsTheyAre) {
  start(args());
  ASSERT_EQ(allocate(), 0);
  struct Case {
    std::vector<std::pair<std::string, std::string>> items;
    int answer;
    std::string sent;  // the SC_SEND line, "" none
    std::vector<std::string> sets;
  } cases[] = {
      {{{"snd_segm", "\x1F\xFF" "A"}, {"snd_segm_len", "3"}}, 0, "SC_SEND type=1 len=2 data=0041", {}},
      {{{"snd_segm", "\x1F\xFF" "A"}, {"snd_segm_len", "3"}, {"snd_bzero", "0"}}, 0, "SC_SEND type=1 len=3 data=1fff41",
       {}},
      {{{"snd_segm", "AB"}, {"snd_segm_len", "900"}}, 0, "SC_SEND type=1 len=2 data=4142", {}},
      {{{"snd_segm", "AB"}, {"snd_segm_len", "1"}, {"snd_first_segm", "1"}, {"snd_last_segm", "0"}}, 0,
       "SC_SEND type=1 len=1 data=41", {"SC_SET 3 sd=1 1000"}},
      {{{"snd_segm", "AB"}, {"snd_segm_len", "2"}, {"snd_first_segm", "0"}, {"snd_last_segm", "0"}}, 0,
       "SC_SEND type=1 len=2 data=4142", {"SC_SET 3 sd=1 4000"}},
      {{{"snd_segm", "AB"}, {"snd_segm_len", "2"}, {"snd_first_segm", "0"}, {"snd_timeout", "4"}}, 0,
       "SC_SEND type=1 len=2 data=4142", {"SC_SET 2 sd=1 4000", "SC_SET 3 sd=1 2000"}},
      {{{"snd_segm", "A"}, {"snd_segm_len", "1"}, {"snd_mess_type", "rsp+"}}, 0, "SC_SEND type=2 len=1 data=41", {}},
      {{{"snd_segm", "A"}, {"snd_segm_len", "1"}, {"snd_mess_type", "RSP-"}}, 0, "SC_SEND type=4 len=1 data=41", {}},
      {{{"snd_segm", "A1"}, {"snd_segm_len", "2"}, {"snd_convert", "1"}}, 0, "SC_SEND type=1 len=2 data=c1f1", {}},
      {{{"snd_segm", "\x1F" "A"}, {"snd_segm_len", "2"}}, 0, "SC_SEND type=1 len=2 data=1f41", {}},
      {{{"snd_segm", "A"}}, 98, "", {}},
      {{{"snd_segm_len", "1"}}, 98, "", {}},
      {{{"snd_segm", "A"}, {"snd_segm_len", "x"}}, 98, "", {}},
      {{{"snd_segm", "A"}, {"snd_segm_len", "-3"}}, 98, "", {}},
      {{{"snd_segm", "A"}, {"snd_segm_len", "1"}, {"snd_timeout", "soon"}}, 98, "", {}},
  };
  for (const Case &c : cases) {
    clearCalls();
    Param p{{}};
    p.fields = c.items;
    EXPECT_EQ(call("send", {p}), c.answer) << c.sent;
    const auto sent = callsOf("SC_SEND");
    if (c.sent.empty()) {
      EXPECT_TRUE(sent.empty()) << sent[0];
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.sent;
    EXPECT_EQ(sent[0], c.sent);
    std::vector<std::string> sets;
    for (const auto &l : calls())
      if (l.rfind("SC_SET", 0) == 0) sets.push_back(l);
    EXPECT_EQ(sets, c.sets) << c.sent;
  }
  EXPECT_NE(errors().find("SEND: Data not coded correctly"), std::string::npos) << "the row of 0x1F 0x41";
}

TEST_F(HkrSend, BufferGrowsByBlocks) {
  start(args());
  ASSERT_EQ(allocate(), 0);
  const std::pair<std::size_t, int> cases[] = {{1000, 1024}, {900, 1024}, {1100, 1536}, {10, 1536}};
  for (auto [len, size] : cases) {
    const std::string text(len, 'a');
    ASSERT_EQ(call("send", {Param{{"snd_segm", text}, {"snd_segm_len", std::to_string(len)}}}), 0);
    const std::string t = trace();
    const std::string last = t.substr(t.rfind("hkr_write: buffer="));
    EXPECT_EQ(std::stoi(last.substr(18)), size) << len;
  }
}

TEST_F(HkrSend, SendFailures) {
  struct Case {
    std::string fail;
    int answer;
    bool record;
  } cases[] = {{"6300 0", 100, false},       {"7a01 0", 103, false},      {"7a00 0", 103, true},
               {"5500 0", 101, true},        {"7700 0", 110, true},       {"0200 81000000", 110, true},
               {"0200 00000908", 103, true}, {"1400 00000a20", 103, true}, {"1400 00000420", 101, true}};
  for (const Case &c : cases) {
    std::remove((tmp_ + "/HKRT.err").c_str());
    start(args(), "fail SC_SEND " + c.fail + "\n");
    ASSERT_EQ(allocate(), 0);
    EXPECT_EQ(call("send", {Param{{"snd_segm", "A"}, {"snd_segm_len", "1"}}}), c.answer) << c.fail;
    EXPECT_EQ(field("retd", "lua_primrc").substr(0, 6), "0x" + c.fail.substr(0, 4)) << c.fail;
    EXPECT_EQ(errors().find("SC_SEND() FAILED") != std::string::npos, c.record) << c.fail;
    EXPECT_EQ(trace().find("WARNING - SC_SEND() FAILED") != std::string::npos, !c.record) << c.fail;
    servers_.back()->stop(SIGKILL);
    upx_close("h1");
  }
  start(args(), "fail SC_ASC2EB 6200 5\n");
  ASSERT_EQ(allocate(), 0);
  EXPECT_EQ(call("send", {Param{{"snd_segm", "A"}, {"snd_segm_len", "1"}, {"snd_convert", "1"}}}), 101);
  EXPECT_NE(errors().find("SEND: Conversion ASCII to EBCDIC failed!"), std::string::npos);
  EXPECT_NE(trace().find("< hkr_write(ER101_FAIL)"), std::string::npos);
  EXPECT_TRUE(callsOf("SC_SEND").empty());
}

TEST_F(HkrSend, ControlAndSet) {
  start(args());
  EXPECT_EQ(call("control", {Param{{"cntrl_action", "4"}}}), 110);
  ASSERT_EQ(allocate(), 0);
  clearCalls();
  EXPECT_EQ(call("control", {Param{{"cntrl_action", "4"}}}), 0);
  EXPECT_EQ(call("control", {Param{{"cntrl_action", "4"}}}), 0);
  EXPECT_EQ(call("control", {Param{{"cntrl_action", "5"}}}), 0);
  EXPECT_EQ(call("control", {Param{{"cntrl_action", "7"}, {"cntrl_param1", "a"}, {"cntrl_param2", "b"}}}), 0);
  EXPECT_EQ(call("control", {Param{{"cntrl_action", "99"}}}), 98) << "the library's 1: invalid action";
  EXPECT_EQ(call("control", {Param{{"cntrl_param1", "a"}}}), 98);
  EXPECT_EQ(call("control", {Param{{"cntrl_action", "seven"}}}), 98);
  const std::vector<std::string> want{"SC_CONTROL 4 sd=1", "SC_CONTROL 5 sd=1", "SC_CONTROL 4 sd=1",
                                      "SC_CONTROL 7 sd=1 a,b", "SC_CONTROL 99 sd=1 "};
  EXPECT_EQ(callsOf("SC_CONTROL"), want);
  const std::string t = trace();
  EXPECT_NE(t.find("hkr_control: SC_TRACE ENABLED"), std::string::npos);
  EXPECT_NE(t.find("hkr_control: SC_TRACE DISABLED"), std::string::npos);
  EXPECT_NE(t.find("hkr_control: invalid action (99)"), std::string::npos);

  clearCalls();
  EXPECT_EQ(call("set", {Param{{"set_action", "6"}}}), 0);
  EXPECT_EQ(call("set", {Param{{"set_action", "6"}, {"set_param1", "x"}}}), 0);
  EXPECT_EQ(call("set", {Param{{"set_action", "1"}, {"set_param1", "p"}, {"set_param2", "q"}}}), 0);
  EXPECT_EQ(call("set", {"no buffer"}), 98);
  const std::vector<std::string> sets{"SC_SET 6 sd=1 x", "SC_SET 1 sd=1 p,q"};
  EXPECT_EQ(callsOf("SC_SET"), sets);
}

}  // namespace hkr_send_test

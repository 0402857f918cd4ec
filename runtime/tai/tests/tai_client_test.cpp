// Ambassador client: request blocks, their control block, and requests to
// a stand-in ambassador in another process (servers/testtam): answers,
// one connection per request, and broken answers.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"

namespace {

std::string runDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  return d ? d : ".";
}

// The test ambassador on a port of this process; its log lines.
class Tam {
 public:
  explicit Tam(const std::string &servers = "") {
    port_ = "\\t\\tam" + std::to_string(getpid());
    log_ = runDir() + "/tam" + std::to_string(getpid()) + ".log";
    std::remove(log_.c_str());
    p_ = popen((std::string("exec ") + TESTTAM + " '" + port_ + "' '" + log_ + "' " + servers).c_str(), "r");
    char line[64] = {};
    if (p_ && std::fgets(line, sizeof line, p_) && std::strncmp(line, "ready ", 6) == 0) pid_ = std::atoi(line + 6);
    setenv("TAM_PORT", port_.c_str(), 1);
  }
  ~Tam() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (p_) pclose(p_);
  }
  bool ok() const { return pid_ > 0; }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::ifstream in(log_);
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
  }

 private:
  std::string port_, log_;
  FILE *p_ = nullptr;
  int pid_ = 0;
};

// The process's block and connection.
struct Client {
  TAI_PB *pb = nullptr;
  Client() {
    comOpenDll();
    tai_pball(&pb);
    tai_init();
    tai_pbclr(pb);
  }
  ~Client() {
    tai_kill();
    tai_pbfree(pb);
  }
};

TEST(TaiBlock, ControlBlockWritesOnlySetFieldsAndReadsMissingAsEmpty) {
  comOpenDll();
  TLV_ADM *buf = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  TLV_ADM *msg = tlv_loa(buf, 0xD402, nullptr, nullptr);
  TAI_PB out = {};
  out.fu = 2;
  out.op = -7;
  std::strcpy(out.sn, "srv");
  char pn[] = "\\pipe\\x";
  out.pn = pn;
  ASSERT_EQ(tai_pcppb(&out, msg, nullptr), 0);
  TLV_ADM *cb = tlv_lor(msg, 0xD400, nullptr, nullptr);
  ASSERT_NE(cb, nullptr);
  std::vector<std::string> names;
  for (TLV_ITEMREF *r = tlv_sstart(cb); r; r = tlv_snext(cb)) names.push_back(tlv_dataFid(r->item));
  tlv_close(cb);
  EXPECT_EQ(names, (std::vector<std::string>{"fu", "sn", "pn", "op"}));

  TAI_PB in = {};
  std::strcpy(in.us, "old");
  in.rc = 9;
  in.pn = strdup("old pipe");  // replaced (and freed) by the read
  ASSERT_EQ(tai_gcppb(msg, &in, nullptr), 0);
  EXPECT_EQ(in.fu, 2);
  EXPECT_EQ(in.op, -7);
  EXPECT_STREQ(in.sn, "srv");
  ASSERT_NE(in.pn, nullptr);
  EXPECT_STREQ(in.pn, "\\pipe\\x");
  EXPECT_EQ(in.rc, 0);
  EXPECT_STREQ(in.us, "");
  std::free(in.pn);

  // No control block: 95, and nothing changes.
  tlv_dall(msg);
  EXPECT_EQ(tai_gcppb(msg, &in, nullptr), 95);
  tlv_lcl(msg);
  tlv_close(buf);
}

TEST(TaiBlock, ReadCutsLongTextsAndReadsLeadingDigits) {
  comOpenDll();
  TLV_ADM *buf = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  TLV_ADM *msg = tlv_loa(buf, 0xD402, nullptr, nullptr);
  TLV_ADM *cb = tlv_loa(msg, 0xD400, nullptr, nullptr);
  const std::string longText(80, 'c');
  tlv_witem(cb, TLV_TEXT, "cl", static_cast<int32_t>(longText.size() + 1), longText.c_str());
  tlv_witem(cb, TLV_NUMBER, "rc", 5, "49xy");
  tlv_witem(cb, TLV_NUMBER, "op", 5, "+256");
  tlv_lcl(cb);
  TAI_PB in = {};
  ASSERT_EQ(tai_gcppb(msg, &in, nullptr), 0);
  EXPECT_EQ(std::string(in.cl), std::string(14, 'c'));
  EXPECT_EQ(in.rc, 49);
  EXPECT_EQ(in.op, 256);
  tlv_lcl(msg);
  tlv_close(buf);
}

TEST(TaiBlock, BlockIsFilledOnceAndOtherBlocksAreRefused) {
  setenv("VEQ_DEBUG", std::string(40, 'd').c_str(), 1);
  Client c;
  ASSERT_NE(c.pb, nullptr);
  EXPECT_EQ(c.pb->pi, getpid());
  EXPECT_STRNE(c.pb->nd, "");
  EXPECT_STRNE(c.pb->us, "");
  EXPECT_EQ(std::string(c.pb->db), std::string(30, 'd'));
  TAI_PB *again = nullptr;
  EXPECT_EQ(tai_pball(&again), 0);
  EXPECT_EQ(again, c.pb);
  TAI_PB other = {};
  EXPECT_EQ(tai_func(TAI_LOAD, &other), 90);
}

TEST(TaiConnection, DefaultPortWithoutTamPort) {
  unsetenv("TAM_PORT");
  Client c;
  ASSERT_NE(tai_gdihcb(), nullptr);
  EXPECT_STREQ(tai_gdihcb()->port_name, "\\usr\\tmp\\kozport\\KOZ_TAM");
  EXPECT_EQ(tai_gdihcb()->minbufl, 512u);
  EXPECT_EQ(tai_gdihcb()->btype, 0xD402);
}

TEST(TaiConnection, NoAmbassadorGives44) {
  setenv("VEQ_DCTIMEOUT", "0,0", 1);  // one connect attempt
  setenv("TAM_PORT", ("\\t\\none" + std::to_string(getpid())).c_str(), 1);
  Client c;
  std::strcpy(c.pb->sn, "srv");
  EXPECT_EQ(tai_func(TAI_LOAD, c.pb), 44);
  EXPECT_EQ(c.pb->rc, 44);
}

std::vector<std::string> g_trace;
void trace(int when, const char *sn) { g_trace.push_back(std::to_string(when) + sn); }

TEST(TaiRequest, LoadAnswersPipeAndOptionsWithTheEnvironmentSent) {
  Tam tam("srv=\\\\t\\\\srvpipe:0x900");
  ASSERT_TRUE(tam.ok());
  Client c;
  tai_proc(1, trace);
  char a[] = "A=1", noeq[] = "NOEQ", b[] = "B=x=y";
  char *env[] = {a, noeq, b, nullptr};
  ASSERT_EQ(tai_penv(c.pb, env), 0);
  ASSERT_EQ(tai_parg(c.pb, "first"), 0);
  std::strcpy(c.pb->sn, "srv");
  c.pb->op = 1;
  ASSERT_EQ(tai_func(TAI_LOAD, c.pb), 0);
  ASSERT_NE(c.pb->pn, nullptr);
  EXPECT_STREQ(c.pb->pn, "\\t\\srvpipe");
  EXPECT_EQ(c.pb->op, 0x900);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"0srv", "1srv"}));
  // The pipe is closed between requests.
  EXPECT_FALSE(tai_gdihcb()->i_indic & DIH_I_CONNECTED);
  // The entry without '=' is not sent; the others keep what follows the first '='.
  const auto lines = tam.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("2 sn=srv op=1 env=2 p=1 ", 0), 0u) << lines[0];
  tai_proc(1, nullptr);
}

TEST(TaiRequest, EachRequestHasItsOwnConnection) {
  Tam tam("srv=\\\\t\\\\p");
  ASSERT_TRUE(tam.ok());
  Client c;
  std::strcpy(c.pb->sn, "nosuch");
  EXPECT_EQ(tai_func(TAI_LOAD, c.pb), 49);
  EXPECT_EQ(c.pb->rc, 49);
  tai_pbclr(c.pb);
  std::strcpy(c.pb->sn, "srv");
  EXPECT_EQ(tai_func(TAI_CLOSE, c.pb), 0);  // answered before the work
  EXPECT_EQ(tai_func(TAI_CLEND, c.pb), 0);
  EXPECT_EQ(tam.lines().size(), 3u);
}

TEST(TaiRequest, BrokenAnswersGiveTheirCodes) {
  Tam tam;
  ASSERT_TRUE(tam.ok());
  Client c;
  const struct {
    const char *sn;
    int rc;
  } cases[] = {
      {"tam-nocb", 95},   // no control block in the answer
      {"tam-wrong", 51},  // an answer of another message type
      {"tam-short", 44},  // the answer ends early: the ambassador left
  };
  for (const auto &k : cases) {
    tai_pbclr(c.pb);
    std::strcpy(c.pb->sn, k.sn);
    EXPECT_EQ(tai_func(TAI_LOAD, c.pb), k.rc) << k.sn;
    EXPECT_EQ(c.pb->rc, k.rc) << k.sn;
    EXPECT_FALSE(tai_gdihcb()->i_indic & DIH_I_CONNECTED) << k.sn;
  }
}

}  // namespace

// PRNSRV's dispatch and the work behind its services in one process, with
// a recording stand-in for a printer module: the client table, the busy
// flag, the release of each station, positioning by station, and the
// line buffer of a print.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pn_int.h"
#include "ups_int.h"
#include "upf_proc.h"
#include "veq/bind.h"

namespace pn_dispatch_test {

namespace pn = veq::prnsrv;

// What the stand-in module was asked, one entry a call.
std::vector<std::string> g_calls;
int g_status = 0;

int fOpen(int sd) {
  g_calls.push_back("open " + std::to_string(sd));
  pn::device().sub[sd].owner = pn::call().client;
  return 0;
}
int fClose(int sd) {
  g_calls.push_back("close " + std::to_string(sd));
  return 0;
}
int fRead(int, char *, int) { return -1; }
int fWrite(int sd, const char *d, int n) {
  g_calls.push_back("write " + std::to_string(sd) + " " + std::string(d, static_cast<std::size_t>(n)));
  return 0;
}
int fPos(int sd, int mode) {
  g_calls.push_back("pos " + std::to_string(sd) + " " + std::to_string(mode) + " " + std::to_string(pn::call().printline));
  return mode == pn::SP_EJECT ? g_status : 0;
}
int fPars(int, int, const void *) { return 0; }
int fStatus() { return g_status; }
int fSize() { return 16; }
int fAttr(int, char a) {
  g_calls.push_back(std::string("attr ") + a);
  return 0;
}
const pn::PrinterModule kFake = {fOpen, fClose, fRead, fWrite, fPos, fPars, fStatus, fStatus, fSize, fAttr};

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    pn::PRN_Reset();
    g_calls.clear();
    g_status = 0;
    pn::settings().flags = pn::PRN_INIT_OK;
    pn::IO_SetModule(&kFake);
    pn::device().bufsize = fSize();
    // A type-27 printer: document 0, hard copy 1, journal 2.
    pn::printer().type = 27;
    pn::printer().kind = 0;
    pn::printer().pos[pn::POS_DOC] = 0;
    pn::printer().pos[pn::POS_HCT] = 1;
    pn::printer().pos[pn::POS_JRNL] = 2;
  }
  void TearDown() override {
    pn::IO_SetModule(nullptr);
    veq::ups::client.pid = 0;
    pn::PRN_Reset();
  }
  int request(int32_t pid, std::vector<std::string> args) {
    veq::ups::client.pid = pid;
    args.insert(args.begin(), "PRNSRV");
    std::vector<char *> av;
    for (auto &a : args) av.push_back(a.data());
    av.push_back(nullptr);
    return pn::prn_func(static_cast<int>(args.size()), av.data(), 0, nullptr);
  }
};

TEST_F(Dispatch, SixtyFiveClientsAndTheBusyFlag) {
  for (int i = 0; i < 65; ++i) EXPECT_EQ(request(1000 + i, {"Abort"}), 1) << i;  // each one served
  const int32_t *t = pn::clients();
  for (int i = 0; i < pn::NCLIENTS; ++i) EXPECT_EQ(t[i], 1000 + i);
  EXPECT_EQ(request(1000, {"Abort"}), 1);  // entered once
  pn::prn_close_pid(1003);
  EXPECT_EQ(t[3], 0);
  EXPECT_EQ(request(1064, {"Abort"}), 1);
  EXPECT_EQ(t[3], 1064);  // the first free slot
  pn::busy() = true;
  EXPECT_EQ(request(1000, {"Close"}), 601);
  EXPECT_EQ(request(1000, {"Abort"}), 1);
  pn::busy() = false;
}

TEST_F(Dispatch, ReleaseOfEachStation) {
  const int32_t me = 42;
  for (int sd = 0; sd < 3; ++sd) pn::device().sub[sd].owner = me;
  // Outside a request the "rc" item cannot be packed: only the module's
  // calls are looked at.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> calls;
  };
  g_status = 21;  // no document: counts as released
  const Case cases[] = {
      {{"Release", "jrnl", "perforate", "cut"}, {"pos 2 16 0"}},
      {{"Release", "jrnl", "cut"}, {"pos 2 8 0"}},
      {{"Release", "jrnl"}, {}},
      {{"Release", "hct"}, {}},
      {{"Release", "hct", "cut"}, {"pos 1 8 0"}},
      {{"Release", "doc"}, {"pos 0 1 0"}},
      // Positioning: absolute on the document station, relative with
      // relpos and always on the journal.
      {{"Print", "doc", "nobuf", "5"}, {"pos 0 2 5", "pos 0 1 5"}},
      {{"Print", "doc", "nobuf", "relpos", "3", "noreldoc"}, {"pos 0 4 3"}},
      {{"Print", "jrnl", "nobuf", "7"}, {"pos 2 4 7"}},
  };
  for (const Case &c : cases) {
    g_calls.clear();
    request(me, c.args);
    EXPECT_EQ(g_calls, c.calls) << c.args[0] << " " << c.args[1] << " " << c.args.size();
  }
}

// The line buffer of a 16-byte queue: lines gathered up to 14 bytes, a CR
// after a lone LF, a line longer than the queue refused before anything of
// it goes out.
TEST_F(Dispatch, PrintFillsTheQueue) {
  pn::device().sub[2].owner = 42;
  g_calls.clear();
  request(42, {"Print", "jrnl", "abc\ndefg\r\nhi\n", "noreldoc"});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"write 2 abc\n\rdefg\r\n", "write 2 hi\n\r"}));
  g_calls.clear();
  EXPECT_EQ(request(42, {"Print", "jrnl", "ab\n" + std::string(17, 'x'), "noreldoc"}), 15);
  EXPECT_TRUE(g_calls.empty());
  request(42, {"Print", "jrnl", std::string(16, 'y'), "noreldoc"});
  EXPECT_EQ(g_calls, std::vector<std::string>{"write 2 " + std::string(16, 'y')});
}

// LoadForm sends the form's sets to its station; only the document station
// keeps the form's OCR and MSF set names, which a journal's form leaves.
TEST_F(Dispatch, OnlyTheDocumentStationKeepsOcrAndMsfNames) {
  auto *f = static_cast<pn::FormRecord *>(pn::LST_CreateObject("FormList", "F", sizeof(pn::FormRecord)));
  auto *g = static_cast<pn::FormRecord *>(pn::LST_CreateObject("FormList", "G", sizeof(pn::FormRecord)));
  ASSERT_TRUE(f && g && pn::LST_CreateObject("LayoutList", "L", pn::SET_SIZE));
  std::snprintf(f->names[pn::FR_LAYOUT], pn::NAME_LEN, "L");
  std::snprintf(f->names[pn::FR_OCR], pn::NAME_LEN, "O");
  std::snprintf(f->names[pn::FR_MSF], pn::NAME_LEN, "M");
  std::snprintf(g->names[pn::FR_LAYOUT], pn::NAME_LEN, "L");
  pn::device().sub[0].owner = pn::device().sub[2].owner = 42;
  request(42, {"LoadForm", "jrnl", "F"});
  EXPECT_EQ(pn::call().msfset, "");
  EXPECT_EQ(pn::call().loaded[2], "F");
  request(42, {"LoadForm", "doc", "F"});
  EXPECT_EQ(pn::call().msfset, "M");
  EXPECT_EQ(pn::call().ocrset, "O");
  EXPECT_EQ(pn::call().ocrlayout, "L");
  request(42, {"LoadForm", "jrnl", "G"});
  EXPECT_EQ(pn::call().msfset, "M");
  EXPECT_EQ(pn::call().ocrset, "O");
  request(42, {"LoadForm", "doc", "G"});
  EXPECT_EQ(pn::call().msfset, "");
}

// Event logging only marks each request's options with 128, which no
// service accepts: a print logs the invalid combination and still prints.
TEST_F(Dispatch, EventLoggingMarksTheOptions) {
  const std::string dir = upftest::scratch("pndisp");
  pn::settings().logname = dir + "/t.log";
  pn::settings().loglevel = 2;
  ASSERT_TRUE(pn::LOG_Open());
  pn::settings().flags |= pn::PRN_EVENTLOG;
  pn::device().sub[0].owner = 42;
  request(42, {"Print", "doc", "nobuf", "noreldoc"});
  EXPECT_EQ(pn::call().options & pn::OPT_EVENTLOG, pn::OPT_EVENTLOG);
  pn::settings().flags &= ~pn::PRN_EVENTLOG;
  request(42, {"Print", "doc", "nobuf", "noreldoc"});
  const std::string log = upftest::readFile(dir + "/t.log");
  const std::string line = "WARNING  prnsrv_print: invalid call/parameter combination\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;  // once: only with event logging
}

}  // namespace pn_dispatch_test

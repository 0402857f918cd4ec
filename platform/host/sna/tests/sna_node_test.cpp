// The node stand-in: node table, frames, the LUA verbs against the host
// simulator (bad input from the host included) and the link table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <fstream>
#include <memory>

#include "snahost_sim.h"
#include "veq/sna.h"
#include "veq/sna_link.h"

using namespace veq::sna;

namespace {

std::string temp_dir() {
  char t[] = "/tmp/snanode_XXXXXX";
  return ::mkdtemp(t);
}

struct verb {
  lua_verb_record v{};
  veq::kernel::event_sem sem;
  explicit verb(uint16_t op, uint32_t sid = 0) {
    v.verb = LUA_VERB_RUI;
    v.verb_length = 0x40;
    v.opcode = op;
    v.sid = sid;
    v.post_handle = &sem;
  }
  // Issues the verb and waits for it when it is in progress (a generous
  // bound: the machine may be loaded many times over; a verb that ends
  // ends the wait).
  uint16_t run() {
    RUI(&v);
    if (v.prim_rc == LUA_IN_PROGRESS) sem.wait(std::chrono::seconds(60));
    return v.prim_rc;
  }
};

class SnaNodeHost : public ::testing::Test {
 protected:
  // A case may start the host more than once: each start has a folder of
  // its own, and the one before it is removed.
  void start(const std::string &script) {
    prepare();
    startHost(script);
  }
  // The case's folder, its run folder and the node table's name.
  void prepare() {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    dir_ = temp_dir();
    // The link table is the run folder's: each case has its own.
    ::mkdir((dir_ + "/run").c_str(), 0700);
    ::setenv("VEQ_RUNDIR", (dir_ + "/run").c_str(), 1);
    ::setenv("VEQ_SNANODE", (dir_ + "/node.txt").c_str(), 1);
  }
  // The host simulator, and the node table with its port.
  void startHost(const std::string &script) {
    host_ = std::make_unique<host_sim>(script);
    const int port = host_->start(0);
    ASSERT_GT(port, 0);
    std::ofstream(dir_ + "/node.txt") << "link LINKA 127.0.0.1 " << port << "\nlu LUA1 LINKA\n";
    sna_node_reload();
  }
  uint32_t init() {
    verb i(LUA_OPCODE_RUI_INIT);
    std::memcpy(i.v.luname, "LUA1    ", 8);
    EXPECT_EQ(i.run(), LUA_OK);
    return i.v.sid;
  }
  // Sends one LU data unit that ends a chain (the host answers it).
  void send(uint32_t sid) {
    verb w(LUA_OPCODE_RUI_WRITE, sid);
    uint8_t d[] = {0xC1};
    w.v.flag1 = LUA_FLAG_LU_NORM;
    w.v.rh[0] = 0x03;
    w.v.rh[1] = 0x90;  // exception response only
    w.v.data_ptr = d;
    w.v.data_length = 1;
    ASSERT_EQ(w.run(), LUA_OK);
  }
  void term(uint32_t sid) {
    verb t(LUA_OPCODE_RUI_TERM, sid);
    t.run();
  }
  void TearDown() override {
    if (host_) host_->stop();
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  std::string dir_;
  std::unique_ptr<host_sim> host_;
};

}  // namespace

TEST(SnaNodeTable, MalformedLinesAreSkipped) {
  const std::string d = temp_dir();
  std::ofstream(d + "/n") << "# comment\nlink L1 127.0.0.1 7000\nlink TOOLONGNAME 127.0.0.1 1\nlink L2 host x\n"
                          << "link L3 host 70000\nlu LU1 L1\nlu LU2\nplu PARTNER L1\nwhat is this\n";
  ::setenv("VEQ_SNANODE", (d + "/n").c_str(), 1);
  sna_node_reload();
  EXPECT_EQ(sna_node_errors(), 5);
  // The good lines stay: LU1 reaches L1 (nobody listens there).
  lua_verb_record v{};
  veq::kernel::event_sem sem;
  v.verb = LUA_VERB_RUI;
  v.opcode = LUA_OPCODE_RUI_INIT;
  v.post_handle = &sem;
  std::memcpy(v.luname, "LU2     ", 8);
  RUI(&v);
  EXPECT_EQ(v.sec_rc, LUA_INVALID_LUNAME);
  std::system(("rm -rf " + d).c_str());
}

TEST(SnaNodeFrame, BadFramesAreRefused) {
  struct {
    std::string bytes;
    parse_result want;
  } rows[] = {
      {std::string("\x00\x00\x00\x0B\x01\0\0\0\0\0\x01\x03\x80\x00\xC1", 15), parse_result::ok},
      {std::string("\x00\x00\x00\x05\x01", 5), parse_result::bad},                  // shorter than the head
      {std::string("\x00\x01\x00\x0B\x01", 5), parse_result::bad},                  // longer than any unit
      {std::string("\x00\x00\x00\x0B\x03", 5), parse_result::bad},                  // unknown flow
      {std::string("\x00\x00\x00\x0B\x01\0\0", 7), parse_result::more},            // cut
  };
  for (const auto &r : rows) {
    frame f;
    std::size_t used = 0;
    EXPECT_EQ(parse_frame(reinterpret_cast<const uint8_t *>(r.bytes.data()), r.bytes.size(), f, used), r.want);
  }
  frame f;
  f.flow = 1;
  f.rh[0] = 0x0B;
  f.ru = "";
  EXPECT_EQ(message_type(f), 0);  // FI without a request code
  f.ru = "\x31";
  EXPECT_EQ(message_type(f), 0x31);
  f.rh[0] = 0x83;
  EXPECT_EQ(message_type(f), 0x02);
}

TEST_F(SnaNodeHost, UnknownLuAndBadSession) {
  start("");
  verb i(LUA_OPCODE_RUI_INIT);
  std::memcpy(i.v.luname, "NOSUCH  ", 8);
  EXPECT_EQ(i.run(), LUA_PARAMETER_CHECK);
  EXPECT_EQ(i.v.sec_rc, LUA_INVALID_LUNAME);
  verb r(LUA_OPCODE_RUI_READ, 4711);
  EXPECT_EQ(r.run(), LUA_PARAMETER_CHECK);
  EXPECT_EQ(r.v.sec_rc, LUA_BAD_SESSION_ID);
}

TEST_F(SnaNodeHost, ReadBidPurgeAndTruncation) {
  start("chain\nunit 038000 C1C2C3C4C5C6\n");
  const uint32_t sid = init();
  uint8_t buf[4];
  verb nw(LUA_OPCODE_RUI_READ, sid);
  nw.v.flag1 = LUA_FLAG_LU_NORM | LUA_FLAG_NOWAIT;
  nw.v.data_ptr = buf;
  nw.v.max_length = sizeof buf;
  EXPECT_EQ(nw.run(), LUA_UNSUCCESSFUL);
  EXPECT_EQ(nw.v.sec_rc, LUA_NO_DATA);
  // A waiting read is purged.
  verb r(LUA_OPCODE_RUI_READ, sid);
  r.v.flag1 = LUA_FLAG_LU_NORM;
  r.v.data_ptr = buf;
  r.v.max_length = sizeof buf;
  RUI(&r.v);
  ASSERT_EQ(r.v.prim_rc, LUA_IN_PROGRESS);
  verb p(LUA_OPCODE_RUI_PURGE, sid);
  p.v.data_ptr = &r.v;
  EXPECT_EQ(p.run(), LUA_OK);
  EXPECT_TRUE(r.sem.posted());
  EXPECT_EQ(r.v.prim_rc, LUA_CANCELLED);
  verb p2(LUA_OPCODE_RUI_PURGE, sid);
  p2.v.data_ptr = &r.v;
  EXPECT_EQ(p2.run(), LUA_UNSUCCESSFUL);
  EXPECT_EQ(p2.v.sec_rc, LUA_NO_READ_TO_PURGE);
  // A bid sees the unit; a read with a small buffer is filled, never passed.
  send(sid);
  verb b(LUA_OPCODE_RUI_BID, sid);
  b.v.verb_length = 0x4C;
  ASSERT_EQ(b.run(), LUA_OK);
  EXPECT_EQ(b.v.message_type, 0x01);
  EXPECT_EQ(b.v.data_length, 6);
  EXPECT_EQ(b.v.peek_data[0], 0xC1);
  uint8_t small[5] = {0, 0, 0, 0, 0xEE};
  verb t(LUA_OPCODE_RUI_READ, sid);
  t.v.flag1 = LUA_FLAG_LU_NORM;
  t.v.data_ptr = small;
  t.v.max_length = 4;
  EXPECT_EQ(t.run(), LUA_UNSUCCESSFUL);
  EXPECT_EQ(t.v.sec_rc, LUA_DATA_TRUNCATED);
  EXPECT_EQ(t.v.data_length, 4);
  EXPECT_EQ(small[3], 0xC4);
  EXPECT_EQ(small[4], 0xEE);
  term(sid);
}

TEST_F(SnaNodeHost, HostBadBytesFailTheSession) {
  struct {
    const char *raw;
  } rows[] = {
      {"FFFFFFFF01"},                    // lying length
      {"0000000B0300000000000103800041"},  // unknown flow
      {"0000000B01000000"},              // closes mid-frame
  };
  for (const auto &row : rows) {
    start(std::string("chain\nraw ") + row.raw + "\ndrop\n");
    const uint32_t sid = init();
    send(sid);
    uint8_t buf[16];
    verb r(LUA_OPCODE_RUI_READ, sid);
    r.v.flag1 = LUA_FLAG_LU_NORM;
    r.v.data_ptr = buf;
    r.v.max_length = sizeof buf;
    EXPECT_EQ(r.run(), LUA_SESSION_FAILURE) << row.raw;
    term(sid);
    host_->stop();
  }
}

TEST_F(SnaNodeHost, RequestWithoutCodeIsDropped) {
  start("chain\nunit 0B8000 \nunit 038000 C1\n");
  const uint32_t sid = init();
  send(sid);
  uint8_t buf[16];
  verb r(LUA_OPCODE_RUI_READ, sid);
  r.v.flag1 = LUA_FLAG_LU_NORM;
  r.v.data_ptr = buf;
  r.v.max_length = sizeof buf;
  ASSERT_EQ(r.run(), LUA_OK);
  EXPECT_EQ(r.v.message_type, 0x01);
  EXPECT_EQ(buf[0], 0xC1);
  term(sid);
}

namespace {
struct appc_codes {
  unsigned prim;
  unsigned long sec;
};
appc_codes deactivate(const char *name) {
  uint8_t v[sna_deact_size] = {};
  v[0] = 0x2C;
  std::memcpy(v + 18, name, std::strlen(name));
  APPC(v);
  return {static_cast<unsigned>((v[4] << 8) | v[5]),
          (static_cast<unsigned long>(v[6]) << 24) | (v[7] << 16) | (v[8] << 8) | v[9]};
}
}  // namespace

TEST_F(SnaNodeHost, LinkTableDisplayAndDeactivate) {
  start("");
  EXPECT_EQ(deactivate("LINKA").prim, 0x0001u);
  EXPECT_EQ(deactivate("LINKA").sec, 0x0000050Fu);
  const uint32_t sid = init();
  // DISPLAY lists it; a buffer too small for it answers 0002/000001B4.
  uint8_t buf[64] = {};
  uint8_t d[sna_display_size] = {};
  d[0] = 0x1B;
  d[14] = sizeof buf;
  uint8_t *a = buf;
  std::memcpy(d + 18, &a, sizeof a);
  d[34 + 5] = 1;
  APPC(d);
  EXPECT_EQ(d[5], 0);
  EXPECT_EQ(buf[4], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf + 12)), "LINKA");
  d[14] = 10;
  APPC(d);
  EXPECT_EQ(d[5], 2);
  EXPECT_EQ(d[9], 0xB4);
  // Deactivation closes the connection; a waiting read fails.
  uint8_t rb[16];
  verb r(LUA_OPCODE_RUI_READ, sid);
  r.v.flag1 = LUA_FLAG_LU_NORM;
  r.v.data_ptr = rb;
  r.v.max_length = sizeof rb;
  RUI(&r.v);
  ASSERT_EQ(r.v.prim_rc, LUA_IN_PROGRESS);
  EXPECT_EQ(deactivate("LINKA").prim, 0u);
  r.sem.wait(std::chrono::seconds(10));
  EXPECT_EQ(r.v.prim_rc, LUA_SESSION_FAILURE);
  EXPECT_EQ(deactivate("LINKA").sec, 0x0000050Fu);
  term(sid);
}

TEST(SnaNodeConvert, SubstituteAndBadRecords) {
  convert_record c{};
  c.opcode = 0x1A;
  c.direction = 3;
  ACSSVC(&c);
  EXPECT_EQ(c.prim_rc, SVC_PARAMETER_CHECK);
  c.direction = 0;
  c.length = 1;
  ACSSVC(&c);
  EXPECT_EQ(c.sec_rc, SVC_BAD_ADDRESS);
  uint8_t in[2] = {'A', 0xA5}, out[2];
  c.source = in;
  c.target = out;
  c.length = 2;
  ACSSVC(&c);
  EXPECT_EQ(c.prim_rc, 0);
  EXPECT_EQ(out[0], 0xC1);
  EXPECT_EQ(out[1], 0x7B);  // Ñ of the Spanish host
}

// A holder that cannot close its links (stopped) leaves them being dropped;
// once it has ended its entries are swept.
// The holder is forked before the host simulator's threads exist, so that
// it starts its own threads in a process that had only one; it begins once
// the host listens.
TEST_F(SnaNodeHost, LinkBeingDroppedAndHolderGone) {
  prepare();
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    char g = 0;
    if (::read(go[0], &g, 1) != 1) ::_exit(1);
    sna_node_reload();
    const uint32_t sid = init();
    char c = sid ? 'y' : 'n';
    [[maybe_unused]] auto w = ::write(ready[1], &c, 1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  // Whatever fails below, the child does not outlive the case: stopped, it
  // would hold the case's output open and the run would wait for it.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  startHost("");
  [[maybe_unused]] auto w = ::write(go[1], "g", 1);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // What the host received tells how far the holder's start came.
  ASSERT_EQ(c, 'y') << [&] {
    std::string units;
    for (const std::string &line : host_->record()) units += "\n  " + line;
    return "the host received:" + units;
  }();
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, WUNTRACED), child);
  EXPECT_EQ(deactivate("LINKA").prim, 0u);  // asked; the holder does not answer
  const appc_codes again = deactivate("LINKA");
  EXPECT_EQ(again.prim, 0x0002u);
  EXPECT_EQ(again.sec, 0x0000050Du);
  ::kill(child, SIGKILL);
  ::waitpid(child, &st, 0);
  reaper.pid = 0;
  const appc_codes gone = deactivate("LINKA");
  EXPECT_EQ(gone.prim, 0x0001u);
  EXPECT_EQ(gone.sec, 0x0000050Fu);
}
